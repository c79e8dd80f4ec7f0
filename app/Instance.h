#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One running player per library: the first start holds a lock in the data folder and listens on a
// local socket named after that folder; a later start hands its license file (or only a request to
// come forward) to it and ends, so two processes never open the same database. A lock or socket
// left by a crashed instance is taken over. GUI thread only.
class Instance : public QObject {
    Q_OBJECT
public:
    Instance();
    ~Instance() override;

    // True when this process is the one: it holds the lock and listens (or no lock can be made in
    // the data folder at all, which the database's own error then explains).
    bool Claim();
    // Hands `license` (may be empty) to the running instance; true once it acknowledged.
    bool HandOver(const QString& license) const;
    // Lets go of the lock and the socket, for a new instance about to start.
    void Release();
    // The socket's name for the data folder `folder`.
    static QString Name(const QString& folder);

Q_SIGNALS:
    // Another start asked this instance to come forward and, when `license` is not empty, to import it.
    void Asked(const QString& license);

private:
    void Read();

    QString folder;
    std::unique_ptr<QLockFile> lock;
    QLocalServer* server = nullptr;
};
