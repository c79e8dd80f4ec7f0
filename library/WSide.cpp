/*
 * Switches one panel between sibling pages held in a single layout, by hiding some and showing
 * others. Button signals from the list and the adding page lead into the switching methods, and
 * Home is the common way back, reading the library afresh on each call. ShowCourse leaves the list
 * disabled, and Home enables it again. Imports end in Home too, or in a note when the panel is
 * busy.
 */
#include "library/WSide.h"

#include "base/Configs.h"
#include "library/LibraryHost.h"
#include "library/License.h"
#include "library/SCourse.h"
#include "library/SCourses.h"
#include "library/SImport.h"
#include "widgets/BButton.h"
#include "widgets/WDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <QVariant>

WSide::WSide(QWidget* parent)
    : QFrame(parent), layout(new QVBoxLayout(this)), courses(new SCourses(this)), course(new SCourse(this)),
      adder(new SImport(this)), downloads(Empty(tr("Scheduled Downloads"))), settings(Empty(tr("Settings"))) {
    setObjectName(QStringLiteral("side"));
    // With both directions ignored, the size hints of the pages don't decide how large the panel
    // is.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setMinimumHeight(0);
    // The window itself stays left to right (its title bar and player view never mirror); the
    // panel's pages read in the interface language's direction.
    setLayoutDirection(CONFS && !CONFS->ltr ? Qt::RightToLeft : Qt::LeftToRight);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A hidden widget takes no room in a box layout, so the pages can share one and the shown page
    // gets the space.
    for (QWidget* page : {static_cast<QWidget*>(courses), static_cast<QWidget*>(course),
                          static_cast<QWidget*>(adder), downloads, settings})
        layout->addWidget(page);

    connect(courses->download, &QPushButton::clicked, this, &WSide::Download);
    connect(courses->setting, &QPushButton::clicked, this, &WSide::Setting);
    connect(courses->add, &QPushButton::clicked, this, &WSide::Add);
    connect(adder->download, &QPushButton::clicked, this, &WSide::Download);
    connect(adder->setting, &QPushButton::clicked, this, &WSide::Setting);
    connect(adder->back, &QPushButton::clicked, this, &WSide::Home);
    // The signal drops the result of Import, which has already told the user about a failure by
    // then.
    connect(adder, &SImport::Chosen, this, &WSide::Import);
}

// Runs in the constructor's initialiser list, so it only parents the page and wires its back
// button; adding it to the layout is left to the caller.
QWidget* WSide::Empty(const QString& title) {
    auto* page = new WPane(this);
    page->SetTitle(title);
    connect(page->back, &QPushButton::clicked, this, &WSide::Home);
    return page;
}

// `slot` refers to the member itself, so the switching methods use the new page from then on.
// Passing the installed page again changes nothing, which also keeps its back button from being
// connected twice.
void WSide::Replace(QWidget*& slot, QWidget* page) {
    if (!page || page == slot)
        return;
    // Asks whether the old page would show if the panel did, so the answer holds even while the
    // panel itself is hidden.
    const bool shown = slot && slot->isVisibleTo(this);
    page->setParent(this); // hides it
    if (slot) {
        delete layout->replaceWidget(slot, page); // the layout item of the old page is ours
        // Deletion waits for the event loop, so a swap set off by a signal of the old page doesn't
        // destroy it in the middle of its own call.
        slot->deleteLater();
    } else {
        layout->addWidget(page);
    }
    page->setVisible(shown);
    if (auto* pane = qobject_cast<WPane*>(page))
        connect(pane->back, &QPushButton::clicked, this, &WSide::Home);
    slot = page;
}

void WSide::SetDownloads(QWidget* page) {
    Replace(downloads, page);
}

void WSide::SetSettings(QWidget* page) {
    Replace(settings, page);
}

void WSide::Home() {
    for (QWidget* page : {static_cast<QWidget*>(course), settings, downloads, static_cast<QWidget*>(adder)})
        if (page)
            page->hide();
    courses->hide();
    courses->CloseSearch();

    // Courses never opened have no `last` and sort after every opened one.
    QSqlQuery query;
    query.setForwardOnly(true);
    // The inner join leaves out courses whose `lid` has no row in licenses.
    query.exec(QStringLiteral("SELECT c.lid, c.cid, c.path, c.info FROM courses AS c JOIN licenses AS l "
                              "ON c.lid = l.lid ORDER BY c.last DESC"));
    LibraryHost* host = LibraryHost::Of(this);
    const bool failed = host ? host->DbError(query.lastError()) : query.lastError().isValid();
    std::vector<CourseRow> rows;
    while (!failed && query.next())
        rows.push_back({query.value(0).toByteArray(), query.value(1).toByteArray(), query.value(2).toString(),
                        query.value(3).toString().toUtf8()});
    // Counted before the move, after which the content of `rows` can't be relied on.
    const size_t count = rows.size();
    courses->Fill(std::move(rows));

    if (count > 0) {
        courses->show();
        // Pending events, painting among them, run while the list may still be disabled from
        // ShowCourse; user input stays queued until later.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        courses->setEnabled(true);
        return;
    }
    adder->Prepare(true);
    adder->show();
}

void WSide::Idle() {
    if (LibraryHost* host = LibraryHost::Of(this))
        host->Idle();
}

void WSide::Download() {
    Idle();
    courses->hide();
    adder->hide();
    if (downloads)
        downloads->show();
}

void WSide::Setting() {
    Idle();
    courses->hide();
    adder->hide();
    if (downloads)
        downloads->hide();
    if (settings)
        settings->show();
}

void WSide::Add() {
    courses->hide();
    adder->Prepare(false);
    adder->show();
}

void WSide::ShowCourse(const QDir& dir, const QJsonObject& info, const QJsonArray& data,
                       const QJsonObject& user) {
    courses->setEnabled(false);
    // The list shows itself disabled before the course is built; the learner's input waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    courses->hide();
    adder->hide();
    settings->hide();
    course->Course(dir, info, data, user);
}

bool WSide::Import(const QString& path) {
    const QString error = License::Import(path);
    // An empty string means success. The text is escaped so that a character such as < shows as
    // itself and isn't read as markup.
    if (!error.isEmpty()) {
        (new WDialog(this))->Button(tr("OK"))->Message(error.toHtmlEscaped());
        return false;
    }
    Imported();
    return true;
}

// Both conditions must hold for a rebuild: with the course page hidden but the panel disabled, the
// user still gets the note. isHidden looks at the page's own state, so a panel out of sight
// doesn't make an open course count as closed.
void WSide::Imported() {
    // Rebuilding the list now would take the panel from the course that is open or opening.
    if (course->isHidden() && isEnabled())
        Home();
    else
        (new WDialog(this))->Button(tr("OK"))->Message(tr("Import Later."));
}
