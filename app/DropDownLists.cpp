#include "app/DropDownLists.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollBar>
#include <QStyle>

namespace {
// The width the open list needs for its longest line, its scroll bar and its frame.
void WidenToLongestLine(QComboBox* list) {
    QAbstractItemView* view = list->view();
    const int lines = view->sizeHintForColumn(0);
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    const int frame = 2 * view->frameWidth();
    view->setMinimumWidth(lines + scrollBar + frame);
}
}  // namespace

void FitDropDownList(QComboBox* list) {
    list->setMaxVisibleItems(kDropDownRows);
    // Styles that open the list as a menu over the box show every line at once; this one
    // scrolls.
    list->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    list->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->view()->setTextElideMode(Qt::ElideNone);
    // The open list is a window of its own, which would take the program's font rather than
    // the window's; it shows its lines in the font of the box.
    list->view()->setFont(list->font());
    QAbstractItemModel* model = list->model();
    const auto refit = [list] { WidenToLongestLine(list); };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, list, refit);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, list, refit);
    QObject::connect(model, &QAbstractItemModel::modelReset, list, refit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, list, refit);
    WidenToLongestLine(list);
}
