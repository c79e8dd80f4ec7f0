#include "widgets/WLogo.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int LogoMost = 110; // the logo's side where there is room
constexpr int LogoLeast = 32; // below this it is left out rather than shown as a speck
constexpr int LogoGap = 10;   // between the logo and the name

} // namespace

WLogo::WLogo(QWidget* parent)
    : QWidget(parent), icon(QStringLiteral(":/skin/logo")), logo(new QLabel(this)),
      name(new QLabel(QCoreApplication::applicationName(), this)),
      version(new QLabel(QStringLiteral("Version ") + QCoreApplication::applicationVersion(), this)) {
    // A plain QWidget subclass paints no style sheet background unless asked to.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background: #000"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    logo->setFixedSize(LogoMost, LogoMost);
    logo->setPixmap(icon.pixmap(LogoMost, LogoMost));
    name->setStyleSheet(QStringLiteral("font-size: 32px; font-weight:bold; height: 5px"));
    version->setStyleSheet(QStringLiteral("font-size: 15px"));

    layout->addStretch();
    layout->addWidget(logo, 0, Qt::AlignCenter);
    layout->addSpacing(LogoGap);
    layout->addWidget(name, 0, Qt::AlignCenter);
    layout->addWidget(version, 0, Qt::AlignCenter);
    layout->addStretch();
    FitLogo();
}

int WLogo::LogoSide() const {
    return logo->isHidden() ? 0 : logo->width();
}

void WLogo::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FitLogo();
}

bool WLogo::event(QEvent* e) {
    const bool done = QWidget::event(e);
    if (e->type() == QEvent::ContentsRectChange)
        FitLogo();
    return done;
}

void WLogo::FitLogo() {
    // The style sheets set the texts' fonts only when they are polished.
    name->ensurePolished();
    version->ensurePolished();
    const int room =
        contentsRect().height() - name->sizeHint().height() - version->sizeHint().height() - LogoGap;
    const int side = qMin(LogoMost, room);
    const bool shown = side >= LogoLeast;
    logo->setVisible(shown);
    if (!shown || side == logo->width())
        return;
    logo->setFixedSize(side, side);
    logo->setPixmap(icon.pixmap(side, side));
}
