/*
 * Turns an error report into a message, an icon, a help link and a choice of buttons. The
 * three-argument Show is the entry for reports: it sets the icon, then picks the wording by code
 * and hands over to the general Show, to ShowUp or to Plain. Those set the foot, buttons, message
 * and anchor afresh, so nothing from the previous report stays visible. The stored anchor is what
 * HelpUrl builds its address from when the link is clicked.
 */
#include "ui/MError.h"
#include "base/Failure.h"

#include "base/Bidi.h"
#include "base/Edition.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The anchor of the download page of a newer version; 2 is this platform's number.
QString UpdateAnchor() {
    // HelpUrl appends this to ".../player/help/", so the "../" climbs out of the help folder and
    // the address resolves to "/player/#p2".
    return QStringLiteral("../#p%1").arg(2);
}

} // namespace

MError::MError(QWidget* parent) : QFrame(parent) {
    hide();
    error = QIcon(QStringLiteral(":/img/error.svg")).pixmap(80, 80);
    warning = QIcon(QStringLiteral(":/img/errory.svg")).pixmap(80, 80);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* box = new QWidget(this);
    box->setMaximumSize(350, 210);
    // The Ignored policy keeps the size hints of the contents out of the layout, so a long message
    // wraps inside the box instead of widening the overlay.
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(box); // centred and given the room up to its cap by the layout

    icon = new QLabel(box);
    icon->setAlignment(Qt::AlignHCenter);
    message = new QLabel(box);
    message->setWordWrap(true);
    message->setStyleSheet(QStringLiteral("font-size: 14px"));
    message->setAlignment(Qt::AlignCenter);

    foot = new QFrame(box);
    foot->setObjectName(QStringLiteral("Foot"));
    btns = new QFrame(foot);
    btns->setObjectName(QStringLiteral("Btns"));
    btns->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(btns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    redownload = new QPushButton(tr("Redownload"), btns);
    retry = new QPushButton(tr("Retry"), btns);
    // Same caption as the button before it, but a separate object, so that each can be connected
    // to its own action; RETRY shows the first and RETRY_COURSE this one.
    retryCourse = new QPushButton(tr("Retry"), btns);
    exam = new QPushButton(tr("Go to Exam"), btns);
    support = new QPushButton(tr("Support"), btns);
    link = new QPushButton(btns);
    for (QPushButton* button : {redownload, retry, retryCourse, exam, support, link})
        row->addWidget(button);
    auto* footLayout = new QHBoxLayout(foot);
    footLayout->setContentsMargins(5, 0, 5, 0);
    footLayout->addWidget(btns);

    auto* column = new QVBoxLayout(box);
    column->setSpacing(15);
    column->setContentsMargins(8, 8, 8, 8);
    column->addStretch();
    column->addWidget(icon);
    column->addWidget(message);
    column->addWidget(foot);
    column->addStretch();

    // Only the link is handled here; the other buttons do nothing until their owner connects them.
    connect(link, &QPushButton::clicked, this, &MError::Link);
}

void MError::Show(const QString& text, const QString& anchor, int buttons, const QString& linkText) {
    // An earlier Plain may have hidden the foot, and the buttons inside it could not appear
    // without it.
    foot->show();
    message->setText(text);
    link->hide();
    // Each bit decides one button, and a missing bit hides it. For NotCourseMedium the mask is 4 |
    // 8 | 2 = 14, which shows Retry, Redownload and Support and hides both Go to Exam and the
    // second Retry.
    support->setVisible(buttons & SUPPORT);
    retry->setVisible(buttons & RETRY);
    redownload->setVisible(buttons & REDOWNLOAD);
    exam->setVisible(buttons & EXAM);
    retryCourse->setVisible(buttons & RETRY_COURSE);
    show();
    link->setText(linkText);
    // Without an anchor there is no page to open, so no link either.
    link->setVisible(!anchor.isEmpty());
    this->anchor = anchor;
}

void MError::ShowUp(const QString& text) {
    Show(text, UpdateAnchor(), 0, tr("App DL"));
}

void MError::Plain(const QString& text) {
    foot->hide();
    for (QPushButton* button : {redownload, retry, retryCourse, exam, support, link})
        button->hide();
    message->setText(text);
    // Drops the page of the previous report, so Anchor and HelpUrl no longer point to it.
    anchor.clear();
    show();
}

void MError::Show(int code, int value, const QString& text) {
    // Chosen before the switch because the helpers below never touch the icon. An available update
    // and being offline get the warning picture, every other code the error picture.
    icon->setPixmap(code == failure::UpdateAvailable || code == failure::Offline ? warning : error);
    const QString number = QString::number(value);
    switch (code) {
    case failure::None:
        // Only hides the overlay; the last message and anchor stay until the next report replaces
        // them.
        hide();
        return;
    case failure::UpdateAvailable:
        ShowUp(tr("App UpNew."));
        return;
    case failure::AudioDevice:
        Show(tr("App Aduio %1.").arg(bidi::Ltr(value)), QStringLiteral("settings#aud-err"), 0,
             tr("Err Help"));
        return;
    case failure::ExamLocked:
        Show(tr("App Exam."), QString(), EXAM, QString());
        return;
    case failure::ExamDamaged:
        Show(tr("Exam Damaged."), QString(), SUPPORT, QString());
        return;
    case failure::NotCourseMedium:
        Show(tr("Not Course Medium."), QString(), RETRY | REDOWNLOAD | SUPPORT, QString());
        return;
    case failure::FileOpen:
        Show(tr("File Open %1.").arg(bidi::Ltr(value)), QStringLiteral("errors#fopen"), RETRY,
             tr("Err Help"));
        return;
    case failure::FileRead:
        Show(tr("File Read %1.").arg(bidi::Ltr(value)), QStringLiteral("errors#fread"), RETRY,
             tr("Err Help"));
        return;
    case failure::FileWrite:
        Show(tr("File Write %1.").arg(bidi::Ltr(value)), QStringLiteral("errors#fwrite"), RETRY,
             tr("Err Help"));
        return;
    case failure::FileSpace:
        // One call for both places, so a drive name holding "%2" is not filled in again.
        Show(tr("File Space %1 < %2.").arg(bidi::Ltr(text), bidi::Ltr(number)),
             QStringLiteral("errors#fspace"), RETRY, tr("Err Help"));
        return;
    case failure::Offline:
        // The value goes into the anchor too, so value 7 opens "errors#net7".
        Show(tr("Lcn Offline %1.").arg(bidi::Ltr(value)), QStringLiteral("errors#net%1").arg(value),
             RETRY_COURSE, tr("Net Help"));
        return;
    case failure::EngineMissing:
        Show(tr("Engine Missing."), QString(), SUPPORT, QString());
        return;
    case failure::UpdateRequired:
        ShowUp(tr("App UpReq."));
        return;
    case failure::NoServer:
        Plain(tr("DL Unknown."));
        return;
    case failure::DownloadNeedsUpdate:
        ShowUp(tr("DL UpReq."));
        return;
    case failure::Incomplete:
        Plain(tr("DL Incomplete."));
        return;
    case failure::Limited:
        Show(tr("DL Limited."), QString(), SUPPORT, QString());
        return;
    default:
        break;
    }
    // Reached only by codes without a case of their own. Below DecoderSteps the report's own text
    // is preferred, and the two numbers stand in when it is empty.
    if (code < failure::DecoderSteps) {
        Plain(text.isEmpty() ? tr("Unknown Error %1-%2.").arg(bidi::Ltr(code), bidi::Ltr(number)) : text);
        return;
    }
    // Decoder failures carry a negative FFmpeg error number; it is shown without the sign.
    Show(tr("App Play %1.").arg(bidi::Ltr(QStringLiteral("%1-%2").arg(code).arg(-qint64(value)))), QString(),
         RETRY | REDOWNLOAD, QString());
}

QUrl MError::HelpUrl() const {
    return QUrl(QStringLiteral("https://") + Edition::Current().webHost + QStringLiteral("/player/help/") +
                anchor);
}

void MError::Link() {
    QDesktopServices::openUrl(HelpUrl());
}
