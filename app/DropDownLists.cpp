// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DropDownLists.h"

#include "forms/FirstEvents.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {
// Keeps the open list of one drop-down list as wide as its longest line, its scroll bar and its
// frame. Lines added to the list are measured as they come, so that filling a list of n lines
// measures n lines rather than every line again after each one; any other change (lines taken
// out or changed, a new model) measures them all again.
class ListWidth final : public QObject {
public:
    explicit ListWidth(QComboBox* list) : QObject(list), list_(list) {
        QAbstractItemModel* model = list->model();
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex& parent, int first, int last) {
                    if (parent.isValid()) return;
                    MeasureLines(first, last);
                });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { MeasureAll(); });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { MeasureAll(); });
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { MeasureAll(); });
        MeasureAll();
    }

private:
    void MeasureAll() {
        longestLine_ = std::max(0, list_->view()->sizeHintForColumn(0));
        Apply();
    }

    void MeasureLines(int first, int last) {
        QAbstractItemView* view = list_->view();
        view->ensurePolished();
        const QAbstractItemModel* model = list_->model();
        for (int row = first; row <= last; ++row) {
            longestLine_ = std::max(longestLine_,
                                    view->sizeHintForIndex(model->index(row, 0)).width());
        }
        Apply();
    }

    void Apply() {
        QAbstractItemView* view = list_->view();
        const int scrollBar = list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
        const int frame = 2 * view->frameWidth();
        view->setMinimumWidth(longestLine_ + scrollBar + frame);
    }

    QComboBox* list_;
    int longestLine_ = 0;
};

void FitNow(QComboBox* list) {
    list->setMaxVisibleItems(kDropDownRows);
    // Styles that open the list as a menu over the box show every line at once; this one
    // scrolls.
    list->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    list->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->view()->setTextElideMode(Qt::ElideNone);
    // The open list is a window of its own, which would take the program's font rather than
    // the window's; it shows its lines in the font of the box.
    list->view()->setFont(list->font());
    new ListWidth(list);
}
}  // namespace

void FitDropDownList(QComboBox* list) {
    // Only an open list shows any of it, and only a list on the screen opens.
    WhenFirstShown(list, [list] { FitNow(list); });
}
