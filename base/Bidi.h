#pragma once

#include <QChar>
#include <QString>

// Codes, paths, URLs and Latin names set into a translated message. After Arabic-script letters
// the bidirectional algorithm turns "601-22" into "22-601" and moves a path's leading or trailing
// slash to the other end; a left-to-right mark on each side anchors the value's digits and
// punctuation to itself. The marks are added here, not in the catalogues, so that no translation
// can lose them; they are invisible, so left-to-right messages look the same, and a name written
// in Arabic script keeps its own order between them.

namespace bidi {

// A value that already carries a mark at one end gets none there: one mark anchors as well as two.
inline QString Ltr(const QString& value) {
    const QChar mark(0x200E); // LEFT-TO-RIGHT MARK
    const QString before = value.startsWith(mark) ? QString() : QString(mark);
    const QString after = value.endsWith(mark) ? QString() : QString(mark);
    return before + value + after;
}

inline QString Ltr(qint64 number) {
    return Ltr(QString::number(number));
}

// Text from outside (an exam's questions and options) reads in the direction of its own first
// letter that has one, whatever the interface's language; text without any letter reads as the
// interface does.
inline Qt::LayoutDirection Of(const QString& text, Qt::LayoutDirection otherwise) {
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirL:
            return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL:
            return Qt::RightToLeft;
        default:
            break;
        }
    }
    return otherwise;
}

// The invisible mark that starts a paragraph reading in `direction`: without it a paragraph that
// opens with a number ("1. ...") would take its direction from the letters after it.
inline QChar Mark(Qt::LayoutDirection direction) {
    return direction == Qt::RightToLeft ? QChar(0x200F) : QChar(0x200E);
}

// The value of a rich text block's "dir" attribute.
inline QString Attribute(Qt::LayoutDirection direction) {
    return direction == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

} // namespace bidi
