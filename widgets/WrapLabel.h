#pragma once

#include <QLabel>

// A word-wrapped rich-text label that is cheap to lay out in long lists. QLabel lays its text out
// afresh for every size question: three or more times for its size hints (one of them a search
// for a pleasing width) and once for every height-for-width asked, and a scroll area asks several
// widths on its way to the final one. Here the hints ask nothing of the text, since in a list the
// width comes from the list and the height from heightForWidth, and heights are remembered for the
// last few widths until the text, the font or the style changes.
class WrapLabel : public QLabel {
public:
    explicit WrapLabel(QWidget* parent = nullptr);

    // Replaces the text (shadows QLabel::setText, which is not virtual) and forgets the heights.
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* e) override;

private:
    static constexpr int kKept = 8;
    void Forget() const;

    mutable int widths[kKept];
    mutable int heights[kKept];
    mutable int next = 0;
};
