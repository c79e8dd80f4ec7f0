#include "widgets/RowBlocks.h"

#include "widgets/AfterPaint.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace {

// How long a turn of the event loop may filter blocks after the paint, so that input waits no
// longer than for a frame or two.
constexpr qint64 TurnMs = 8;

// Stops a layout from laying itself out while rows are shown and hidden: each row shown inside a
// laid-out page would have Qt lay out the whole page again, so that the work would grow with the
// square of the page's length. Lays it out once, afterwards.
class LayoutHeld {
public:
    explicit LayoutHeld(QVBoxLayout* box) : box(box), was(box->isEnabled()) { box->setEnabled(false); }
    ~LayoutHeld() {
        box->setEnabled(was);
        box->invalidate();
    }
    LayoutHeld(const LayoutHeld&) = delete;
    LayoutHeld& operator=(const LayoutHeld&) = delete;

private:
    QVBoxLayout* box;
    bool was;
};

// A block of rows. Folded, it asks for no room at all, so that laying out the page does not ask
// its rows what they need, as a wrapped text's height would have it.
class BlockWidget : public QWidget {
public:
    using QWidget::QWidget;

    void Fold(bool on) {
        folded = on;
        setMaximumHeight(on ? 0 : QWIDGETSIZE_MAX);
        updateGeometry();
    }
    QSize sizeHint() const override { return folded ? QSize(0, 0) : QWidget::sizeHint(); }
    QSize minimumSizeHint() const override { return folded ? QSize(0, 0) : QWidget::minimumSizeHint(); }
    bool hasHeightForWidth() const override { return !folded && QWidget::hasHeightForWidth(); }

private:
    bool folded = false;
};

} // namespace

RowBlocks::RowBlocks(QVBoxLayout* box, int perBlock)
    : QObject(box->parentWidget()), box(box), perBlock(std::max(1, perBlock)) {}

QWidget* RowBlocks::Next() {
    if (blocks.empty() || filled >= perBlock || blocks.back().held != holding)
        return NewBlock(holding);
    return blocks.back().widget;
}

QWidget* RowBlocks::NewBlock(bool held) {
    auto* widget = new BlockWidget(box->parentWidget());
    auto* rows = new QVBoxLayout(widget);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(box->spacing());
    if (held)
        widget->hide();
    box->insertWidget(box->count() - 1, widget);
    blocks.push_back({widget, rows, held});
    filled = 0;
    return widget;
}

void RowBlocks::Add(QWidget* row, int weight) {
    Next();
    blocks.back().box->addWidget(row);
    filled += weight;
}

void RowBlocks::Hold() {
    holding = true;
}

void RowBlocks::Reveal() {
    holding = false;
    LayoutHeld held(box);
    for (Block& block : blocks) {
        if (!block.held)
            continue;
        block.held = false;
        if (filter)
            FilterBlock(block);
        else
            block.widget->show();
    }
}

bool RowBlocks::Revealed(const QWidget* row) const {
    for (const Block& block : blocks)
        if (row->parentWidget() == block.widget)
            return !block.held;
    return false;
}

void RowBlocks::Apply(Filter with) {
    filter = std::move(with);
    ++serial;
    pending.clear();
    // A page nobody sees has no screen to fill first.
    const bool onScreen = box->parentWidget()->window()->isVisible();
    const int screen = onScreen ? ScreenHeight() : INT_MAX;
    int height = 0;
    // A word few rows hold may leave the screen empty after many blocks: past a turn's time the
    // rest waits all the same, so that no search holds the window for the whole page.
    QElapsedTimer turn;
    turn.start();
    {
        LayoutHeld held(box);
        for (size_t n = 0; n < blocks.size(); ++n) {
            if (blocks[n].held)
                continue;
            if (height < screen && (!onScreen || turn.elapsed() < TurnMs)) {
                height += FilterBlock(blocks[n]);
                Unfold(blocks[n]);
                continue;
            }
            Fold(blocks[n]);
            pending.push_back(n);
        }
    }
    if (!pending.empty())
        Later(serial);
}

int RowBlocks::FilterBlock(const Block& block) {
    LayoutHeld held(block.box);
    int height = 0;
    bool any = false;
    for (int n = 0; n < block.box->count(); ++n) {
        QWidget* row = block.box->itemAt(n)->widget();
        if (!row)
            continue;
        filter(row);
        if (row->isHidden())
            continue;
        any = true;
        height += row->sizeHint().height() + block.box->spacing();
    }
    block.widget->setVisible(any);
    return height;
}

// A block's rows keep their places while it has no height: outside it, they are not painted.
void RowBlocks::Fold(Block& block) {
    if (block.folded)
        return;
    block.folded = true;
    block.box->setEnabled(false);
    static_cast<BlockWidget*>(block.widget)->Fold(true);
}

void RowBlocks::Unfold(Block& block) {
    if (!block.folded)
        return;
    block.folded = false;
    static_cast<BlockWidget*>(block.widget)->Fold(false);
    block.box->setEnabled(true);
    block.box->invalidate();
}

// The first turn waits for the paint of the window, so that the rows on the screen reach it
// before the rest holds the thread.
void RowBlocks::Later(unsigned turnOf) {
    QPointer<RowBlocks> self(this);
    AfterPaint::Then(box->parentWidget()->window(), [self, turnOf] {
        if (self)
            self->Continue(turnOf);
    });
}

void RowBlocks::Continue(unsigned turnOf) {
    if (turnOf != serial || pending.empty())
        return;
    QElapsedTimer turn;
    turn.start();
    {
        LayoutHeld held(box);
        size_t done = 0;
        while (done < pending.size() && (done == 0 || turn.elapsed() < TurnMs)) {
            Block& block = blocks[pending[done++]];
            FilterBlock(block);
            Unfold(block);
        }
        pending.erase(pending.begin(), pending.begin() + done);
    }
    if (pending.empty()) {
        emit Done();
        return;
    }
    QTimer::singleShot(0, this, [this, turnOf] { Continue(turnOf); });
}

int RowBlocks::ScreenHeight() const {
    // The page is no taller than its window, nor the window than its screen.
    const QWidget* top = box->parentWidget()->window();
    const QScreen* shown = top->screen();
    const int screenHeight = shown ? shown->availableGeometry().height() : 0;
    int height = top->height();
    if (height <= 0 || (screenHeight > 0 && screenHeight < height))
        height = screenHeight;
    return height > 0 ? height : INT_MAX;
}

std::vector<QWidget*> RowBlocks::Rows() const {
    std::vector<QWidget*> rows;
    for (const Block& block : blocks)
        for (int n = 0; n < block.box->count(); ++n)
            if (QWidget* row = block.box->itemAt(n)->widget())
                rows.push_back(row);
    return rows;
}
