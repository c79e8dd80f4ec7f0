#include "ui/MLoad.h"

#include "base/Edition.h"
#include "widgets/WLoad.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

MLoad::MLoad(QWidget* parent) : QFrame(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* box = new QWidget(this);
    box->setMaximumSize(350, 210);
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // Without an alignment the layout centres the capped box and gives it all the room up to its cap.
    layout->addWidget(box);

    auto* column = new QVBoxLayout(box);
    column->setSpacing(15);
    column->setContentsMargins(8, 8, 8, 8);
    spinner = new WLoad(box, 80, 9, 14, QColor(QStringLiteral("#440099")));
    message = new QLabel(box);
    message->setStyleSheet(QStringLiteral("font-size: 14px"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->hide();
    help = new QPushButton(tr("Network Help"), box);
    help->setCursor(Qt::PointingHandCursor);
    help->hide();
    column->addStretch();
    column->addWidget(spinner, 0, Qt::AlignCenter);
    column->addWidget(message);
    column->addWidget(help);
    column->addStretch();
    connect(help, &QPushButton::clicked, this, &MLoad::Help);
}

void MLoad::Show(double x, const QString& text) {
    hidden = false;
    spinner->Show(x);
    message->setText(text);
    message->setVisible(!text.isEmpty());
    help->setVisible(!text.isEmpty());
    show();
}

void MLoad::Stop() {
    hidden = true;
    spinner->Stop();
    hide();
}

void MLoad::Help() {
    QDesktopServices::openUrl(
        QUrl(QStringLiteral("https://") + Edition::Current().webHost + QStringLiteral("/player/")));
}
