#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;

// One running player per library: the first start holds a lock in the data folder and listens on a
// local socket named after that folder; a later start hands its license file (or only a request to
// come forward) to it and ends, so two processes never open the same database. A lock or socket
// left by a crashed instance is taken over. The socket lives in a folder only this user can enter
// (the session's runtime folder), and each side refuses a peer that runs as another user: a
// hand-over carries a file path and makes the library import it. GUI thread only.
class Instance : public QObject {
    Q_OBJECT
public:
    // `folder` is the library's data folder, the one the database is opened in.
    explicit Instance(const QString& folder);
    ~Instance() override;

    // True when this process is the one: it holds the lock and listens (or no lock can be made in
    // the data folder at all, which the database's own error then explains).
    bool Claim();
    // Hands `license` (may be empty) to the running instance; true once it acknowledged.
    bool HandOver(const QString& license) const;
    // Lets go of the lock and the socket, for a new instance about to start.
    void Release();
    // From now on a hand-over is passed on as `Asked` at once; those that came before (while the
    // language was chosen or the window was being built) are passed on now, in the order they came.
    void Accept();
    // The socket's full path for the data folder `folder`; empty when no folder that only this
    // user can enter is at hand.
    static QString SocketPath(const QString& folder);

Q_SIGNALS:
    // Another start asked this instance to come forward and, when `license` is not empty, to import it.
    void Asked(const QString& license);

private:
    void Read();
    void Take(const QString& license);

    const QString folder;
    std::unique_ptr<QLockFile> lock;
    QLocalServer* server = nullptr;
    // Hand-overs acknowledged before `Accept`, oldest first.
    QStringList waiting;
    bool accepting = false;
};
