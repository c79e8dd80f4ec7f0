#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QVBoxLayout;
class QWidget;

// The rows of a long page, kept in blocks of a few hundred inside the page's layout. Showing or
// hiding a row costs the same whether it is on the screen or far below, so a filter over
// thousands of rows would hold the window for all of them. So a filter settles the blocks that
// fill the screen at once and the rest from the event loop once the window has painted, a few
// milliseconds of them a turn: what it costs before the user sees the result grows with the
// screen, not with the page. Meanwhile a block still to come is folded to no height, so that
// nothing it showed before can be seen or scrolled to; folding costs the same for any block,
// where hiding one would cost what it holds.
//
// Lives on the GUI thread, a child of the page it fills; what is still to come goes with it.
class RowBlocks : public QObject {
    Q_OBJECT
public:
    // Filters one row: shows or hides it (and whatever it holds).
    using Filter = std::function<void(QWidget*)>;

    // Rows go into blocks placed in `box` before its last item (the page's closing stretch), laid
    // out as `box` lays out its own items. A block takes rows until their weight reaches `perBlock`.
    RowBlocks(QVBoxLayout* box, int perBlock);

    // The block the next row is made in: a new one when the last is full or rows are held.
    QWidget* Next();
    // Adds `row`, made in Next(), to the end of the page; it counts as `weight` rows.
    void Add(QWidget* row, int weight = 1);
    // Counts `weight` more rows for the block last added to (rows held inside another row).
    void Weigh(int weight) { filled += weight; }

    // Rows added from now on wait, hidden, out of the page's layout, until Reveal.
    void Hold();
    // Every held row joins the page at once, filtered as the page is; the page is laid out once.
    void Reveal();
    // Whether `row` has joined the page (it is not held).
    bool Revealed(const QWidget* row) const;

    // Filters every row of the page with `filter`, which held rows meet when they join it. The rows
    // in the first blocks, as many as fill the window (or as a turn's few milliseconds allow), are
    // filtered now; the others are folded and filtered from the event loop after the next paint.
    // A new filter drops the one still in progress.
    void Apply(Filter filter);
    // No block waits for the last filter.
    bool Settled() const { return pending.empty(); }

    // The page's rows in their order, held ones included.
    std::vector<QWidget*> Rows() const;

signals:
    // The last block waiting for a filter has been filtered.
    void Done();

private:
    struct Block {
        QWidget* widget;
        QVBoxLayout* box;
        bool held;
        bool folded = false; // waits for a filter, no height, its layout idle
    };

    QWidget* NewBlock(bool held);
    // Filters the rows of `block` and shows it while any of them shows; returns the height they
    // take.
    int FilterBlock(const Block& block);
    static void Fold(Block& block);
    static void Unfold(Block& block);
    void Later(unsigned serial);
    void Continue(unsigned serial);
    int ScreenHeight() const;

    QVBoxLayout* box;
    const int perBlock;
    std::vector<Block> blocks;
    int filled = 0; // weight of the rows in the last block
    bool holding = false;
    Filter filter;               // the last filter; none: every row shows
    std::vector<size_t> pending; // blocks waiting for `filter`, in page order
    unsigned serial = 0;         // of the last Apply, so that a dropped filter's turns do nothing
};
