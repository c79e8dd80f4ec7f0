#pragma once

#include <QString>
#include <QTextLayout>
#include <QTextOption>

// Whether the characters of text[from, to) stand from left to right, direction marks aside, when
// text is laid out as one right-to-left line: a code or path inside a right-to-left message must
// show as written.
inline bool ReadsLeftToRight(const QString& text, int from, int to) {
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    QTextLayout layout(text);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    qreal last = -1;
    for (int k = from; k < to; ++k) {
        if (text.at(k).category() == QChar::Other_Format)
            continue; // the marks have no width
        int leading = k;
        int trailing = k;
        const qreal centre =
            (line.cursorToX(&leading, QTextLine::Leading) + line.cursorToX(&trailing, QTextLine::Trailing)) /
            2;
        if (centre <= last)
            return false;
        last = centre;
    }
    return true;
}
