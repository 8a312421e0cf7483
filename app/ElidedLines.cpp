// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ElidedLines.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QToolTip>

namespace {
// The side of the rectangle that text is measured in, 1,048,576 pixels, so far beyond a label's
// width that the rectangle does not limit the result.
constexpr int kWideEnough = 1 << 20;

QStringList Lines(const QString& text) {
    // The pair comes first in the pattern so that it counts as one break: "a\r\nb" gives two
    // lines, not three with an empty one between. Empty text gives one empty line.
    static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\r|\n"));
    return text.split(kLineBreak);
}

// The width of the tabs that open `line` as they are drawn, and their number.
std::pair<int, qsizetype> LeadingTabs(const QFontMetrics& metrics, const QString& line) {
    qsizetype count = 0;
    while (count < line.size() && line[count] == QLatin1Char('\t')) ++count;
    if (count == 0) return {0, 0};
    // A visible character after the tabs gives the measured bounds an edge to reach; its own
    // advance is taken off again below.
    const QString mark = QStringLiteral("x");
    const int withTabs =
        metrics.boundingRect(QRect(0, 0, kWideEnough, kWideEnough), Qt::TextExpandTabs,
                             line.left(count) + mark)
            .width();
    return {withTabs - metrics.horizontalAdvance(mark), count};
}

QRect TextArea(const QLabel& label) {
    const int margin = label.margin();
    return label.contentsRect().adjusted(margin, margin, -margin, -margin);
}

// Draws and explains the label from outside, as an event filter. It is a child of the label, so it
// goes when the label does.
class LineEliding final : public QObject {
public:
    explicit LineEliding(QLabel* label) : QObject(label), label_(label) {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != label_) return false;
        if (event->type() == QEvent::Paint) {
            Paint();
            // Taking the event keeps QLabel from drawing its uncut text as well.
            return true;
        }
        // A tooltip set on the label itself goes first: the event is then left to QLabel.
        if (event->type() == QEvent::ToolTip && label_->toolTip().isEmpty()) {
            const auto* help = static_cast<QHelpEvent*>(event);
            if (HasElidedLine(*label_)) {
                QToolTip::showText(help->globalPos(), label_->text(), label_);
            } else {
                QToolTip::hideText();
            }
            return true;
        }
        return false;
    }

private:
    void Paint() {
        QPainter painter(label_);
        painter.setPen(label_->palette().color(label_->foregroundRole()));
        painter.setFont(label_->font());
        const Qt::Alignment vertical = label_->alignment() & Qt::AlignVertical_Mask;
        const Qt::Alignment horizontal = label_->alignment() & Qt::AlignHorizontal_Mask;
        // Tabs must expand here as they do in LeadingTabs, or the indent subtracted there would
        // not match the drawn one.
        painter.drawText(TextArea(*label_),
                         int(horizontal | vertical) | Qt::TextExpandTabs,
                         ElidedLines(*label_).join(QLatin1Char('\n')));
    }

    QLabel* label_;
};
}  // namespace

void ElideLinesInTheMiddle(QLabel* label) {
    label->setWordWrap(false);
    new LineEliding(label);
    label->update();
}

QStringList ElidedLines(const QLabel& label) {
    const QFontMetrics metrics(label.font());
    const int width = TextArea(label).width();
    QStringList rows;
    for (const QString& line : Lines(label.text())) {
        const auto [indent, tabs] = LeadingTabs(metrics, line);
        // Tabs are kept out of the cut text, and their width out of its room: in a 200 pixel label
        // with an 80 pixel indent, 120 remain. An indent wider than the label leaves 0, not a
        // negative width.
        rows << line.left(tabs) +
                    metrics.elidedText(line.mid(tabs), Qt::ElideMiddle, std::max(0, width - indent));
    }
    return rows;
}

bool HasElidedLine(const QLabel& label) {
    // Both lists have one entry for each line, in the same order, so they differ only where a line
    // was shortened.
    return ElidedLines(label) != Lines(label.text());
}
