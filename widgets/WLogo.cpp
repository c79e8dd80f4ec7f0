/*
 * Stacks the logo, the application's name and its version in a centred column on black. Name and
 * version are read once, in the constructor, so they must be set on the application before this
 * widget is created.
 */
#include "widgets/WLogo.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

WLogo::WLogo(QWidget* parent) : QWidget(parent) {
    // A plain QWidget subclass paints no style sheet background unless asked to.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background: #000"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* logo = new QLabel(this);
    logo->setPixmap(QIcon(QStringLiteral(":/skin/logo")).pixmap(110, 110));
    logo->setFixedSize(110, 110);
    auto* name = new QLabel(QCoreApplication::applicationName(), this);
    name->setFixedHeight(32);
    name->setStyleSheet(QStringLiteral("font-size: 32px; font-weight:bold; height: 5px"));
    auto* version = new QLabel(QStringLiteral("Version ") + QCoreApplication::applicationVersion(), this);
    version->setStyleSheet(QStringLiteral("font-size: 15px"));

    // This stretch and the one at the end share the spare height equally, which keeps the column
    // in the middle at any size.
    layout->addStretch();
    layout->addWidget(logo, 0, Qt::AlignCenter);
    layout->addSpacing(10);
    layout->addWidget(name, 0, Qt::AlignCenter);
    layout->addWidget(version, 0, Qt::AlignCenter);
    layout->addStretch();
}
