#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

class QLabel;
class SDownloads;
class WLoad;

// One row of the download list: a queued file with its delete button, title, percentage, running
// indicator and error mark. It also carries the queue's data of the file (GUI thread only).
class WDownload : public QWidget {
    Q_OBJECT
public:
    WDownload(SDownloads* queue, int id, const QByteArray& lid, const QByteArray& cid, const QByteArray& mid,
              int low, int size, const QString& name);

    // What a failure code means for the user; empty for the statuses that have no message.
    static QString Message(int code, int detail);

    // Shows the row running (the spinner turns, the error mark hides) or not.
    void Pause(bool stopped);
    // The percentage of the file on disk, as its integer part.
    void SetProgress(double progress);
    // Shows the error mark with `message` as its tooltip; an empty message keeps the tooltip the
    // mark had before, if any.
    void ShowError(const QString& message);
    void HideError();

    QLabel* Title() const { return title; }
    QLabel* Percent() const { return percent; }
    WLoad* Spinner() const { return spinner; }
    QLabel* ErrorMark() const { return mark; }

    const int id;
    const int size;
    const int low;
    int error = 0; // 0: never tried or reset; -1: interrupted; above 0: the last failure's code
    const QByteArray lid;
    const QByteArray cid;
    const QByteArray mid;
    const QString name;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Elides the name in the font the title is drawn with, which the style sheet sets only when
    // the label is polished, after the row was made.
    void ElideTitle();

    QLabel* title;
    QLabel* percent;
    WLoad* spinner = nullptr; // made on first use
    QLabel* mark = nullptr;   // made on the first error
};
