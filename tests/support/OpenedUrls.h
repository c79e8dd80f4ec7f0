#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Stands in for the desktop's browser and mail program while it lives: every address the program
// hands the desktop for one of `schemes` is kept, in order, and nothing is opened. The schemes go
// back to the desktop when it goes.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    explicit OpenedUrls(const QStringList& schemes = {QStringLiteral("https")});
    ~OpenedUrls() override;

    // The addresses as text, in the order they came.
    QStringList Texts() const;

    QList<QUrl> urls;

public Q_SLOTS:
    void Open(const QUrl& url);

private:
    QStringList schemes;
};
