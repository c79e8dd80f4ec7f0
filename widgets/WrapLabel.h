#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QTextDocument>

// A word-wrapped rich-text label that is cheap to lay out in long lists. QLabel lays its text out
// afresh for every size question, twice for each height it is asked (it puts its own width back
// afterwards), and a scroll area asks several widths on its way to the final one. Here the size
// hints ask nothing of the text, since in a list the width comes from the list and the height from
// heightForWidth; heights come from a document of the label's own that keeps its last layout, so
// a width a little narrower than the last one that breaks no line anew costs nothing, and the last
// few answers are remembered while the text, the font and the margins stay as they were.
class WrapLabel : public QLabel {
public:
    explicit WrapLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

private:
    static constexpr int kKept = 8;
    void Forget() const;
    // The height of the text alone laid out `textWidth` wide, from the kept layout when possible.
    int TextHeight(int textWidth) const;
    void Prepare() const;

    // What the heights depend on beside the width; setters QLabel does not announce change it.
    struct Shape {
        QString text;
        QFont font;
        int margin, indent, frame;
        Qt::Alignment alignment;
        Qt::LayoutDirection direction;
        QMargins contents;
        bool operator==(const Shape& o) const {
            return text == o.text && font == o.font && margin == o.margin && indent == o.indent &&
                   frame == o.frame && alignment == o.alignment && direction == o.direction &&
                   contents == o.contents;
        }
    };
    Shape Current() const;

    mutable Shape shape;
    mutable QTextDocument doc; // the text as the label lays it out, for measuring only
    mutable bool docReady = false;
    mutable int laidWidth = -1; // the width of the kept layout
    mutable qreal slack = 0;    // the room the fullest line of that layout had left
    mutable int laidHeight = 0;
    mutable int widths[kKept];
    mutable int heights[kKept];
    mutable int next = 0;
};
