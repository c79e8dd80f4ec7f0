/*
 * A rate label that makes room for a slider while the pointer is over it. Moving the slider only
 * signals a step; the label does not follow by itself, its text comes from outside through
 * WMain::ShowRate.
 */
#include "ui/WRate.h"

#include "base/Configs.h"
#include "widgets/WSlider.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

WRate::WRate(QWidget* parent) : QWidget(parent) {
    setFixedSize(36, 40);
    slider = new WSlider(this);
    // By the class's formula the steps run from 0.5 to 4.0, and step 5 is 1.0, which the label's
    // first text must match.
    slider->setRange(0, 35);
    slider->setValue(5);
    slider->setAccessibleName(tr("Playback Speed"));
    slider->SetValueText([](int step) { return Text(Configs::RateOf(step)); });
    slider->hide();
    label = new QLabel(QStringLiteral("1.0x"), this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedSize(36, 16);
    label->setStyleSheet(QStringLiteral("background: #DDD; color: #111; border-radius: 3px; font-size: 12px; "
                                        "padding: 2px 3px; font-weight: bold"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 14);
    layout->addWidget(slider);
    layout->addWidget(label, 0, Qt::AlignRight);
}

QString WRate::Text(double rate) {
    // asprintf writes a decimal point in every locale.
    return QString::asprintf("%01.1fx", rate);
}

void WRate::enterEvent(QEvent*) {
    setFixedWidth(170);
    slider->show();
}

void WRate::leaveEvent(QEvent*) {
    slider->hide();
    setFixedWidth(36);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
