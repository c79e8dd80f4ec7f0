#pragma once

#include <QList>
#include <QString>
#include <QTextBrowser>
#include <QTextFragment>

class WText;

// The text viewer: a text content as a scrolling page, its pictures in centred blocks of their own,
// scaled down to the page width.
//
// The page is HTML from the course description. It may show pictures of the course's data folder
// only, and its links open in the desktop only for web pages and mail.
class MText : public QTextBrowser {
    Q_OBJECT
public:
    explicit MText(QWidget* parent = nullptr);

    // The course's data folder, the only place the page may take pictures from.
    void SetDir(const QString& path) { dir = path; }
    const QString& Dir() const { return dir; }

    // Shows the content: its name as a centred heading over its text. The caller hides the other
    // pages first and shows the controls afterwards.
    void Show(const WText* text);
    void Show(const QString& title, const QString& html);

    // The shown page's pictures, in document order.
    const QList<QTextFragment>& Fragments() const { return pictures; }

    // Rescales the pictures to the width; also called without an event once a text is shown.
    void resizeEvent(QResizeEvent* e) override;

    // The file a picture of the page names, when it lies inside the folder; empty otherwise.
    QString LocalPicture(const QUrl& name) const;

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void Anchor(const QUrl& url);

    QString dir;
    QList<QTextFragment> pictures;
};
