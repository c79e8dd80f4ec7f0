#include "SideFixture.h"

#include "exams/MExam.h"
#include "library/MImage.h"
#include "library/MText.h"
#include "library/SCourses.h"
#include "library/WSide.h"
#include "ui/WMain.h"
#include "widgets/WDialog.h"
#include "widgets/WLogo.h"

#include <QApplication>
#include <QGridLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>
#include <QtTest>

Host::Host() : main(new WMain(this)), side(new WSide(this)) {
    // Laid out as the wide window lays them out.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    grid->addWidget(main, 0, 0);
    grid->addWidget(side, 0, 1);
    side->setFixedWidth(350);
    resize(900, 600);
    main->Init(new MImage(main), new MText(main), new MExam(nullptr, main));
}

void Host::Idle() {
    main->HideAll();
    main->Logo()->show();
}

bool Host::DbError(const QSqlError& error) {
    if (error.type() == QSqlError::NoError)
        return false;
    errors.append(error);
    return true;
}

QStringList Host::Names() const {
    QStringList names;
    const QLayout* box = side->courses->content->layout();
    for (int i = 0; box && i < box->count(); ++i)
        if (auto* entry = qobject_cast<WCourse*>(box->itemAt(i)->widget()))
            names.append(entry->name);
    return names;
}

WCourse* Host::Entry(const QString& name) const {
    for (WCourse* entry : side->courses->content->findChildren<WCourse*>())
        if (entry->name == name)
            return entry;
    return nullptr;
}

WDialog* Host::Dialog() const {
    QList<WDialog*> open;
    for (WDialog* dialog : side->findChildren<WDialog*>())
        if (dialog->isVisible())
            open.append(dialog);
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
    q.addBindValue(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"name", name}, {"desc", desc}}).toJson(QJsonDocument::Compact)));
    q.addBindValue(path);
    q.addBindValue(last);
    if (!q.exec())
        qFatal("courses insert: %s", qPrintable(q.lastError().text()));
}

int Count(const QString& sql) {
    QSqlQuery q(sql);
    return q.next() ? q.value(0).toInt() : -1;
}

QString DialogText(const WDialog* dialog) {
    const auto* label = qobject_cast<const QLabel*>(dialog->Body());
    return label ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : QString();
}

QStringList DialogButtons(const WDialog* dialog) {
    QStringList texts;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        texts.append(button->text());
    return texts;
}

void Press(WDialog* dialog, const QString& button) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == button) {
            b->click();
            return;
        }
    QFAIL(qPrintable("no button " + button));
}

QStringList WithPopup(const std::function<void()>& open, const std::function<void(QMenu*)>& act) {
    QStringList texts{"<no menu>"};
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll.stop();
        texts.clear();
        for (QAction* action : menu->actions())
            texts.append(action->text());
        if (act)
            act(menu);
        menu->close();
    });
    poll.start();
    open();
    return texts;
}

QStringList Choose(const std::function<void()>& open, const QString& text) {
    return WithPopup(open, [&](QMenu* menu) {
        for (QAction* action : menu->actions())
            if (action->text() == text) {
                action->trigger();
                return;
            }
    });
}
