#pragma once

// Stands in for the main window as the course tree and the side panel see it: it answers their
// calls and records them. A test lays its pages out on it.

#include "library/ContentHost.h"
#include "library/LibraryHost.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>

#include <functional>
#include <memory>

class FakeHost : public QWidget, public ContentHost, public LibraryHost {
public:
    void Start(WContent* content) override { started.append(content); }
    void Remove(WMedia* media) override { removed.append(media); }
    QByteArray Lid() const override { return lid; }
    QByteArray Cid() const override { return cid; }
    QSqlQuery& DownloadQuery() override;
    void Queued(const QueuedFile& file) override { queued.append(file); }

    void Course(const QByteArray& entry, const QByteArray& course) override {
        opened.append({entry, course});
    }
    bool DbError(const QSqlError& error) override;
    void Idle() override;

    // The open course the tree asks about.
    QByteArray lid = QByteArray::fromHex("11aa22bb33cc44dd55ee66ff");
    QByteArray cid = QByteArray::fromHex("0102030405060708090a0b0c");
    // What a panel page of its own does to the player area when it takes the panel.
    std::function<void()> idle;

    QList<WContent*> started;
    QList<WMedia*> removed;
    QList<QueuedFile> queued;
    QList<QPair<QByteArray, QByteArray>> opened;
    QList<QSqlError> errors;
    std::unique_ptr<QSqlQuery> query; // the download queue's statement: made on first use
};
