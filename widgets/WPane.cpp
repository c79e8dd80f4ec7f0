#include "widgets/WPane.h"

#include "base/Configs.h"
#include "widgets/BButton.h"
#include "widgets/WLoad.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScroller>
#include <QScrollerProperties>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The page's scroll area. QScrollArea's own size hint is its content's, and for a long list of
// wrapped texts working that out lays every text out again at widths the list never takes. The
// hint is of no use here: the side panel ignores its pages' hints and gives them its own size.
class PageScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override { return QAbstractScrollArea::sizeHint(); }
};

// What the scroll area holds. A widget with a layout adds to its hint the height its layout needs
// at the hint's own width, which lays every wrapped text out once more at a width it never gets;
// the scroll area asks the heights it needs for the width it gives.
class PageBox : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QWidget::sizeHint(); }
};

} // namespace

WPane::WPane(QWidget* parent)
    : QWidget(parent), layout(new QVBoxLayout(this)), head(new QFrame(this)), headBox(new QVBoxLayout(head)),
      row(new QWidget(head)), rowBox(new QHBoxLayout(row)),
      back(new BButton(CONFS && !CONFS->ltr ? QStringLiteral("a1r") : QStringLiteral("a1l"),
                       tr("Back to Courses"), 18, 30, 0, 0, row)),
      title(new QLabel(row)), scroll(new PageScroll(this)), holder(new PageBox),
      content(new PageBox(holder)) {
    hide();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    head->setObjectName(QStringLiteral("SHead"));
    headBox->setContentsMargins(10, 14, 10, 16);
    rowBox->setContentsMargins(0, 0, 0, 0);
    rowBox->setSpacing(0);
    rowBox->addWidget(back);
    rowBox->addSpacing(3);
    title->setContentsMargins(0, 0, 0, 0);
    title->setTextFormat(Qt::PlainText);
    rowBox->addWidget(title);
    rowBox->addStretch();
    headBox->addWidget(row);
    layout->addWidget(head);

    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    auto* holderBox = new QVBoxLayout(holder);
    holderBox->setContentsMargins(0, 0, 0, 0);
    holderBox->setSpacing(0);
    holderBox->addWidget(content);
    scroll->setWidget(holder);
    QScroller::grabGesture(scroll, QScroller::LeftMouseButtonGesture);
    QScrollerProperties properties = QScroller::scroller(scroll)->scrollerProperties();
    const QVariant off = QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff);
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, off);
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, off);
    QScroller::scroller(scroll)->setScrollerProperties(properties);
    layout->addWidget(scroll);
}

void WPane::SetTitle(const QString& text, const QString& full) {
    title->setText(text);
    setAccessibleName(full.isEmpty() ? text : full);
}

QWidget* WPane::Renew() {
    // The old content stays where it is until it is released: taking it out of the scroll area
    // would restyle every widget of a large tree once more on its way out.
    content->hide();
    holder->layout()->removeWidget(content);
    content->deleteLater();
    content = new PageBox(holder);
    holder->layout()->addWidget(content);
    return content;
}

WSPane::WSPane(QWidget* parent)
    : WPane(parent), search(new QWidget(head)), edit(new QLineEdit(search)),
      close(new BButton(QStringLiteral("close"), tr("Close Search"), 18, 30, 0, 0, search)),
      find(new BButton(QStringLiteral("search"), tr("Search"), 18, 30, 0, 0, row)), timer(new QTimer(this)),
      load(new WLoad(this, 50, 8, 22, QColor(QStringLiteral("#61D")))) {
    search->setObjectName(QStringLiteral("search"));
    search->hide();
    auto* box = new QHBoxLayout(search);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(edit);
    box->addWidget(close);
    headBox->addWidget(search);

    edit->setPlaceholderText(tr("Search"));
    edit->setAccessibleName(tr("Search"));
    QKeyEvent direction(QEvent::KeyPress, Qt::Key_Direction_R, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &direction);

    rowBox->addWidget(find);

    timer->setSingleShot(true);
    load->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout->addWidget(load, 1);

    connect(find, &QPushButton::clicked, this, [this] {
        edit->setFocus(Qt::OtherFocusReason);
        search->show();
        row->hide();
    });
    connect(edit, &QLineEdit::textEdited, this, [this] {
        FoldPage(true);
        load->Show(0);
        timer->start(1500);
    });
    connect(timer, &QTimer::timeout, this, [this] {
        Search(edit->text().toLower());
        load->Stop();
        FoldPage(false);
    });
    connect(close, &QPushButton::clicked, this, [this] {
        Search(QString());
        CloseSearch();
    });
}

// The page is folded to no height rather than hidden: hiding or showing it would touch every row
// of a long page, at each key pressed and again for the result.
void WSPane::FoldPage(bool folded) {
    scroll->setMaximumHeight(folded ? 0 : QWIDGETSIZE_MAX);
}

bool WSPane::Waiting() const {
    return scroll->maximumHeight() == 0;
}

void WSPane::CloseSearch() {
    edit->clear();
    row->show();
    search->hide();
}
