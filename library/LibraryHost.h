#pragma once

#include <QByteArray>

class QSqlError;
class QWidget;

// What the side panel and the course list ask of the window that holds them. The main window
// implements it; the panel finds it as its own top-level window, so a panel shown anywhere else
// builds its pages but opens nothing.
class LibraryHost {
public:
    // Open a course of the library (the host ignores the request while another one opens).
    virtual void Course(const QByteArray& lid, const QByteArray& cid) = 0;
    // Shows the database error dialog and returns true, unless `error` is none.
    virtual bool DbError(const QSqlError& error) = 0;
    // A panel page of its own took the panel: the player area falls back to its logo, unless what it
    // shows may not be left (a running exam).
    virtual void Idle() = 0;

    // The host of `widget`'s window, or none.
    static LibraryHost* Of(const QWidget* widget);

protected:
    LibraryHost() = default;
    LibraryHost(const LibraryHost&) = default;
    LibraryHost& operator=(const LibraryHost&) = default;
    virtual ~LibraryHost() = default;
};
