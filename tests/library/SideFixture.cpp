/*
 * Puts a player view and a side panel together in one host window for tests, and fills the library
 * tables behind them. The constructor builds and wires both widgets; the lookups then read the
 * live widget tree, so they give the panel's state at the moment of the call. The two insert
 * helpers run on Qt's default database connection, which must be open before them, and abort the
 * program when a row is refused.
 */
#include "SideFixture.h"

#include "exams/MExam.h"
#include "library/MImage.h"
#include "library/MText.h"
#include "library/SCourses.h"
#include "library/WSide.h"
#include "ui/WMain.h"
#include "widgets/WDialog.h"
#include "widgets/WLogo.h"

#include <QGridLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <QVariant>
#include <QtTest>

PanelHost::PanelHost() : main(new WMain(this)), side(new WSide(this)) {
    // Laid out as the wide window lays them out.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    grid->addWidget(main, 0, 0);
    grid->addWidget(side, 0, 1);
    side->setFixedWidth(350);
    resize(900, 600);
    main->Init(new MImage(main), new MText(main), new MExam(nullptr, main));
    // Captures the host itself, so it may be called only while the host lives.
    idle = [this] {
        main->HideAll();
        main->Logo()->show();
    };
}

bool PanelHost::ShowHome() {
    side->Home();
    show();
    return QTest::qWaitForWindowExposed(this);
}

QStringList PanelHost::Names() const {
    QStringList names;
    for (const WCourse* entry : side->courses->Entries())
        names.append(entry->name);
    return names;
}

// Takes the first entry under the list's content whose stored name is equal, case included; null
// when there is none.
WCourse* PanelHost::Entry(const QString& name) const {
    for (WCourse* entry : side->courses->content->findChildren<WCourse*>())
        if (entry->name == name)
            return entry;
    return nullptr;
}

WDialog* PanelHost::Dialog() const {
    QList<WDialog*> open;
    for (WDialog* dialog : side->findChildren<WDialog*>())
        if (dialog->isVisible())
            open.append(dialog);
    // Several open dialogs give a warning and null, so the caller's check fails instead of one
    // dialog being picked by chance.
    if (open.size() > 1)
        qWarning("%d dialogs open at once", int(open.size()));
    return open.size() == 1 ? open.first() : nullptr;
}

void AddEntry(const QByteArray& lid) {
    QSqlQuery q;
    q.prepare("INSERT INTO licenses (lid, user, info) VALUES (?, ?, ?)");
    q.addBindValue(lid);
    q.addBindValue(QByteArray("{}"));
    q.addBindValue(QString("{}"));
    if (!q.exec())
        qFatal("licenses insert: %s", qPrintable(q.lastError().text()));
}

void AddCourse(const QByteArray& lid, const QByteArray& cid, const QString& name, const QString& desc,
               const QString& path, const QVariant& last) {
    QSqlQuery q;
    q.prepare("INSERT INTO courses (lid, cid, data, info, path, sync, star, last) VALUES (?, ?, '[]', ?, ?, "
              "0, 0, ?)");
    q.addBindValue(lid);
    q.addBindValue(cid);
    // Made by the JSON writer and not by joining strings, so a name with quotes or backslashes
    // still gives a valid object.
    q.addBindValue(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"name", name}, {"desc", desc}}).toJson(QJsonDocument::Compact)));
    q.addBindValue(path);
    // The default, an invalid QVariant, is bound as NULL.
    q.addBindValue(last);
    if (!q.exec())
        qFatal("courses insert: %s", qPrintable(q.lastError().text()));
}
