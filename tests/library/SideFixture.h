#pragma once

#include "support/Dialogs.h"
#include "support/FakeHost.h"
#include "support/SqlProbes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

class WCourse;
class WDialog;
class WMain;
class WSide;

// The player view beside the side panel in the stand-in for the window, laid out as the wide
// window lays them out; a panel page of its own that takes the panel brings back the view's logo.
class PanelHost : public FakeHost {
public:
    PanelHost();

    WMain* main;
    WSide* side;

    // Shows the panel's first page in the window, exposed on the screen; false when it is not.
    bool ShowHome();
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
