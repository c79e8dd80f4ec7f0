#include "widgets/WrapLabel.h"

#include <QAbstractTextDocumentLayout>
#include <QStyle>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

WrapLabel::WrapLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    doc.setUndoRedoEnabled(false);
    Forget();
}

QSize WrapLabel::sizeHint() const {
    return minimumSizeHint();
}

QSize WrapLabel::minimumSizeHint() const {
    // Whatever holds the label gives it its width, and its height follows from heightForWidth.
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

// The same sums as QLabel's: margins, the indent a frame brings, the contents margins.
int WrapLabel::heightForWidth(int width) const {
    if (text().isEmpty())
        return QLabel::heightForWidth(width); // no text: no height of its own
    const Shape now = Current();
    if (!(now == shape)) {
        Forget();
        shape = now;
    }
    for (int i = 0; i < kKept; ++i)
        if (widths[i] == width)
            return heights[i];
    int hextra = 2 * margin();
    int vextra = hextra;
    int indentation = indent();
    if (indentation < 0 && frameWidth())
        indentation = fontMetrics().horizontalAdvance(QLatin1Char('x')) - margin() * 2;
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    if (indentation > 0) {
        if (align & (Qt::AlignLeft | Qt::AlignRight))
            hextra += indentation;
        if (align & (Qt::AlignTop | Qt::AlignBottom))
            vextra += indentation;
    }
    const QMargins m = contentsMargins();
    const int textWidth = std::max(width - hextra - m.left() - m.right(), 0);
    const int height = std::max(TextHeight(textWidth) + vextra + m.top() + m.bottom(), minimumHeight());
    widths[next] = width;
    heights[next] = height;
    next = (next + 1) % kKept;
    return height;
}

WrapLabel::Shape WrapLabel::Current() const {
    return {text(),       font(),      margin(),          indent(),
            frameWidth(), alignment(), layoutDirection(), contentsMargins()};
}

void WrapLabel::Prepare() const {
    if (docReady)
        return;
    docReady = true;
    doc.setDefaultFont(font());
    doc.setHtml(text());
    QTextOption option = doc.defaultTextOption();
    option.setAlignment(alignment());
    option.setWrapMode(QTextOption::WordWrap);
    doc.setDefaultTextOption(option);
    QTextFrameFormat frame = doc.rootFrame()->frameFormat();
    frame.setMargin(0);
    doc.rootFrame()->setFrameFormat(frame);
    laidWidth = -1;
}

int WrapLabel::TextHeight(int textWidth) const {
    Prepare();
    // Greedy line breaking: narrower by less than every line's room left, each line still holds
    // what it held, and the next word still does not fit. Frames and tables share room otherwise.
    if (laidWidth >= 0 && textWidth <= laidWidth && laidWidth - textWidth + 1 <= slack)
        return laidHeight;
    doc.setTextWidth(textWidth);
    laidWidth = textWidth;
    laidHeight = qCeil(doc.size().height());
    slack = doc.rootFrame()->childFrames().isEmpty() ? qreal(textWidth) : 0;
    for (QTextBlock block = doc.begin(); block.isValid() && slack > 0; block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i)
            slack = std::min(slack, layout->lineAt(i).width() - layout->lineAt(i).naturalTextWidth());
    }
    return laidHeight;
}

void WrapLabel::Forget() const {
    for (int i = 0; i < kKept; ++i)
        widths[i] = -1;
    next = 0;
    docReady = false;
    laidWidth = -1;
}
