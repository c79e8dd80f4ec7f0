#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class QLocalServer;
class QLocalSocket;

// One running player per library: the first start holds a lock in the data folder and listens on a
// local socket named after that folder; a later start hands its license file (or only a request to
// come forward) to it and ends, so two processes never open the same database. A lock or socket
// left by a crashed instance is taken over. The socket lives in a folder only this user can enter
// (the session's runtime folder, else the library's data folder), and each side refuses a peer that
// runs as another user: a hand-over carries a file path and makes the library import it. The
// instance holds a few connections at a time, each for a few seconds. GUI thread only.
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
    // From now on hand-overs are passed on as `Asked`, those that come together in one go; those
    // that came before (while the language was chosen or the window was being built) are passed
    // on now, together, in the order they came.
    void Accept();
    // The socket's full path for the data folder `folder`: in the session's runtime folder, else in
    // the data folder itself; empty when neither is a folder that only this user can enter.
    static QString SocketPath(const QString& folder);

    // A connection that has not said its line this long after it came is closed: a start that
    // hands over says it at once, and one that says nothing would hold its place for good.
    static constexpr int IdleMs = 3000;
    // Connections held at once; one more is closed as it comes.
    static constexpr int MaxConnections = 8;
    // Hand-overs that come within this long of the first are passed on together, so that the
    // files a file manager opens at once are answered at once (one dialog for those that fail).
    static constexpr int GatherMs = 250;
    // Hand-overs held for the window at most; one more is not acknowledged, and its start says so.
    static constexpr int MaxWaiting = 64;

Q_SIGNALS:
    // Other starts asked this instance to come forward and to import each license that is not
    // empty, oldest first.
    void Asked(const QStringList& licenses);

private:
    class Address;

    void Read();
    // Takes the line `socket` has sent, if it has; whether it had one (or must go unanswered).
    bool Answer(QLocalSocket* socket);
    static void Drop(QLocalSocket* socket);
    void Take(const QString& license);
    void Pass();

    const QString folder;
    std::unique_ptr<QLockFile> lock;
    // Where the server listens, for as long as it does.
    std::unique_ptr<Address> address;
    QLocalServer* server = nullptr;
    // Hand-overs acknowledged and not passed on yet, oldest first.
    QStringList waiting;
    QTimer gathering;
    bool accepting = false;
    // Connections open now, the one just closed until its object goes.
    int connections = 0;
};
