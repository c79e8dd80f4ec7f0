/*
 * A button that widens into a volume slider while the pointer is over it. The slider's value is
 * the only record of the level: a click on the button moves it, and its change signal redraws the
 * icon from markup read once at construction.
 */
#include "ui/WGain.h"

#include "widgets/BButton.h"
#include "widgets/SVGIconEngine.h"
#include "widgets/WSlider.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLocale>

WGain::WGain(QWidget* parent) : QWidget(parent) {
    setFixedSize(42, 42);
    QFile file(QStringLiteral(":/img/volume.svg"));
    if (file.open(QIODevice::ReadOnly))
        svg = file.readAll();
    mute = new BButton(QStringLiteral("volume"), tr("Mute/Unmute"), 24, 42, 42, 14, this);
    slider = new WSlider(this);
    slider->setRange(0, 100);
    // Set before the signal is connected, so the button keeps its stock picture until the volume
    // first changes.
    slider->setValue(50);
    slider->setFixedHeight(28);
    slider->setAccessibleName(tr("Volume"));
    slider->SetValueText([](int value) { return QLocale().toString(value) + QLocale().percent(); });
    slider->hide();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mute);
    layout->addWidget(slider, 0, Qt::AlignVCenter);
    connect(mute, &QPushButton::clicked, this, &WGain::Toggle);
    connect(slider, &QSlider::valueChanged, this, &WGain::Change);
}

void WGain::Toggle() {
    // The earlier level is not remembered: from 30 one click gives 0 and the next gives 50.
    slider->setValue(slider->value() <= 0 ? 50 : 0);
}

QByteArray WGain::Icon(int value) const {
    // The small wave fades in over 0..50, the large one over 50..100; the renderer clamps the rest.
    QString text = QString::fromUtf8(svg);
    // At 75 the waves get 1.5 and 0.5. At 0 this step writes "opacity: 0;", which the next one
    // matches too, so both end at -1 and stay invisible.
    text.replace(QStringLiteral("opacity: 1;"), QStringLiteral("opacity: %1;").arg(value * 0.02));
    text.replace(QStringLiteral("opacity: 0;"), QStringLiteral("opacity: %1;").arg((value - 50) * 0.02));
    return text.toUtf8();
}

void WGain::Change(int value) {
    // The icon takes ownership of the engine.
    mute->setIcon(QIcon(new SVGIconEngine(Icon(value))));
}

void WGain::enterEvent(QEvent*) {
    setFixedWidth(170);
    slider->show();
}

void WGain::leaveEvent(QEvent*) {
    slider->hide();
    setFixedWidth(42);
    // Pending layout and paint events run before this returns; clicks and keys stay queued.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
