/*
 * Builds and updates one row of the download queue. The constructor lays out the delete button,
 * title and percentage, while the spinner is added by the first Pause and the error mark by the
 * first ShowError. Pause also hides the mark, so a row that is to end up stopped with an error
 * needs ShowError after Pause. Message turns a failure code into the text that ShowError can take.
 */
#include "downloads/WDownload.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>

#include "base/Bidi.h"
#include "downloads/SDownloader.h"
#include "downloads/SDownloads.h"
#include "widgets/BButton.h"
#include "widgets/RichText.h"
#include "widgets/WLoad.h"

namespace {

constexpr int TitleWidth = 200; // pixels a title may take before it is elided
constexpr int Refused = 499;    // the server refused the file

} // namespace

WDownload::WDownload(SDownloads* queue, int id, const QByteArray& lid, const QByteArray& cid,
                     const QByteArray& mid, int low, int size, const QString& name)
    : QWidget(nullptr), id(id), size(size), low(low), lid(lid), cid(cid), mid(mid), name(name),
      title(new QLabel(this)), percent(new QLabel(this)) {
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    auto* remove = new BButton(QStringLiteral("close"), tr("Delete"), 10, 14, 14, 0, this);
    remove->setAccessibleDescription(name);
    // The row passes itself to the queue. With the queue as context object, the connection ends
    // when either the button or the queue is destroyed.
    connect(remove, &QPushButton::clicked, queue, [queue, this] { queue->Delete(this); });
    // The row reads as its whole title, its percentage as the description.
    setAccessibleName(name);
    box->addWidget(remove);
    title->setTextFormat(Qt::PlainText);
    ElideTitle();
    title->setToolTip(RichText::PlainTip(name));
    title->installEventFilter(this);
    box->addWidget(title);
    box->addStretch();
    box->addWidget(percent);
}

bool WDownload::eventFilter(QObject* watched, QEvent* event) {
    // The font can change after construction, and the width of the text with it, so the title is
    // cut again.
    if (watched == title && event->type() == QEvent::FontChange)
        ElideTitle();
    return QWidget::eventFilter(watched, event);
}

void WDownload::ElideTitle() {
    // Cuts from the full name, not from the label's text, so a smaller font can bring back letters
    // cut earlier.
    title->setText(title->fontMetrics().elidedText(name, Qt::ElideRight, TitleWidth));
}

QString WDownload::Message(int code, int detail) {
    switch (code) {
    case SDownloader::NoSpace:
        return tr("File Space.");
    case SDownloader::OpenFailed:
        return tr("File Open %1.").arg(bidi::Ltr(detail));
    case SDownloader::WriteFailed:
        return tr("File Write %1.").arg(bidi::Ltr(detail));
    case Refused:
        return tr("DL Limited.");
    default:
        return QString();
    }
}

void WDownload::Pause(bool stopped) {
    HideError();
    if (!spinner) {
        spinner = new WLoad(this, 14, 3, 0, QColor(QStringLiteral("#FFF")));
        // After the percentage; before the error mark, which is made later still.
        static_cast<QHBoxLayout*>(layout())->insertWidget(layout()->indexOf(percent) + 1, spinner);
    }
    if (stopped) {
        spinner->Stop();
    } else {
        spinner->Show(0);
        spinner->show();
    }
}

void WDownload::SetProgress(double progress) {
    // The cast drops the fraction: 0.999 gives 99%, and 100% appears only once progress reaches 1.
    percent->setText(QString::number(static_cast<int>(progress * 100)) + QLatin1Char('%'));
    setAccessibleDescription(percent->text());
}

void WDownload::ShowError(const QString& message) {
    if (!mark) {
        mark = new QLabel(this);
        mark->setPixmap(QIcon(QStringLiteral(":/img/error.svg")).pixmap(16, 16));
        mark->setContentsMargins(0, 0, 0, 2);
        layout()->addWidget(mark);
    }
    if (!message.isEmpty())
        mark->setToolTip(message);
    mark->show();
}

void WDownload::HideError() {
    if (mark)
        mark->hide();
}
