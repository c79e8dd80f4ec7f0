#include "ui/MLoad.h"

#include "base/Edition.h"
#include "widgets/WLoad.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int BoxWidth = 350; // the most the centred box takes
constexpr int BoxMargin = 8;  // on each side of the box's column
constexpr int MessageWidth = BoxWidth - 2 * BoxMargin;

} // namespace

MLoad::MLoad(QWidget* parent) : QFrame(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* box = new QWidget(this);
    box->setMaximumSize(BoxWidth, 210);
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // Without an alignment the layout centres the capped box and gives it all the room up to its cap.
    layout->addWidget(box);

    auto* column = new QVBoxLayout(box);
    column->setSpacing(15);
    column->setContentsMargins(BoxMargin, BoxMargin, BoxMargin, BoxMargin);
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
    // An address has no place to wrap, so a long one would run out of the box; it is shortened in
    // the middle, where its host and file name stay readable, and shown whole in the tooltip.
    static const QRegularExpression address(QStringLiteral("[a-z][a-z0-9+.-]*://[^\\s\\x{200E}]+"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch found = address.match(text);
    QString shown = text;
    message->setToolTip(QString());
    if (found.hasMatch()) {
        message->ensurePolished();
        const QString whole = found.captured();
        const QString elided = message->fontMetrics().elidedText(whole, Qt::ElideMiddle, MessageWidth);
        if (elided != whole) {
            shown.replace(found.capturedStart(), found.capturedLength(), elided);
            message->setToolTip(whole);
        }
    }
    message->setText(shown);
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
