/*
 * Builds the title strip: the application button on the left, a stretch, then the window buttons
 * on the right. Only the application button acts by itself, opening the home page; the others are
 * handed out through getters. Pinned swaps two pictures loaded once at construction.
 */
#include "ui/WHead.h"

#include "base/Edition.h"
#include "widgets/BButton.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPushButton>
#include <QUrl>

WHead::WHead(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("HEAD"));
    // The selector matches the object name set above, which keeps the gradient on this frame and
    // off its child buttons.
    setStyleSheet(QStringLiteral("#HEAD {background: QLinearGradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 "
                                 "rgba(0, 0, 0, 0.8), stop: 1 rgba(0, 0, 0, 0));}"));
    setFixedHeight(70);
    pinIcon = QIcon(QStringLiteral(":/img/pin.svg"));
    pinOnIcon = QIcon(QStringLiteral(":/img/pin_on.svg"));

    app = new QPushButton(QCoreApplication::applicationName(), this);
    app->setFlat(true);
    app->setIcon(QIcon(QStringLiteral(":/skin/icon")));
    app->setIconSize(QSize(32, 32));
    // Neither a click nor Tab moves the focus here, whereas Tab does reach the BButtons.
    app->setFocusPolicy(Qt::NoFocus);
    app->setCursor(Qt::PointingHandCursor);
    app->setStyleSheet(QStringLiteral("color: #FFF; font-weight: bold; font-size: 16px; margin-right:5px;"));
    connect(app, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(HomeUrl()); });

    pin = new BButton(QStringLiteral("pin"), tr("Always on Top"), 16, 26, 26, 0, this);
    min = new BButton(QStringLiteral("min"), tr("Minimize"), 16, 26, 26, 0, this);
    max = new BButton(QStringLiteral("max"), tr("Maximize"), 16, 26, 26, 0, this);
    norm = new BButton(QStringLiteral("norm"), tr("Normalize"), 16, 26, 26, 0, this);
    full = new BButton(QStringLiteral("full"), tr("Full Screen"), 16, 26, 26, 0, this);
    quit = new BButton(QStringLiteral("close"), tr("Exit"), 16, 26, 26, 0, this);
    // A hidden widget takes no room in the row, so there is no gap beside Maximize until this one
    // is shown.
    norm->hide();

    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    // Of the 70 pixels of height, 15 above and 23 below leave 32, the height of the application
    // icon.
    layout->setContentsMargins(18, 15, 15, 23);
    layout->addWidget(app);
    layout->addStretch();
    for (BButton* button : {pin, min, max, norm, full, quit})
        layout->addWidget(button);
}

void WHead::Pinned(bool pinned) {
    pin->setIcon(pinned ? pinOnIcon : pinIcon);
}

QUrl WHead::HomeUrl() {
    // The cut goes by count, not by content, so the host must carry a four-character prefix.
    return QUrl(QStringLiteral("https://") + Edition::Current().webHost.mid(4) + QStringLiteral("/"));
}
