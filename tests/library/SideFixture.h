#pragma once

#include "library/LibraryHost.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>

class QMenu;
class WCourse;
class WDialog;
class WMain;
class WSide;

// Stands in for the main window: a player view beside the side panel, recording what the panel
// asks of it.
class Host : public QWidget, public LibraryHost {
public:
    Host();

    void Course(const QByteArray& lid, const QByteArray& cid) override { opened.append({lid, cid}); }
    bool DbError(const QSqlError& error) override;
    void Idle() override;

    WMain* main;
    WSide* side;
    QList<QPair<QByteArray, QByteArray>> opened;
    QList<QSqlError> errors;

    // The entries of the list in layout order, by lower-cased name.
    QStringList Names() const;
    WCourse* Entry(const QString& name) const;
    // The dialog the panel (or one of its entries) has open, or null; several are an error.
    WDialog* Dialog() const;
};

// Rows of the library, written straight into the tables.
void AddEntry(const QByteArray& lid);
void AddCourse(const QByteArray& lid, const QByteArray& cid, const QString& name, const QString& desc = {},
               const QString& path = {}, const QVariant& last = {});
int Count(const QString& sql);

// The text a dialog shows, as the reader sees it, and its buttons' labels.
QString DialogText(const WDialog* dialog);
QStringList DialogButtons(const WDialog* dialog);
void Press(WDialog* dialog, const QString& button);

// Runs `open`, which is expected to run a popup menu; while the menu is up, records its entries'
// texts, lets `act` work on it, then closes it. Returns the texts, or {"<no menu>"}.
QStringList WithPopup(const std::function<void()>& open, const std::function<void(QMenu*)>& act = {});
// Triggers the entry `text` of the menu that `open` runs; returns the menu's texts.
QStringList Choose(const std::function<void()>& open, const QString& text);
