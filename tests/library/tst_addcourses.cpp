/*
 * Drives the side panel from a license file on disk to the rows in the database, the entries in
 * the list and the dialogs a person would see. The scratch library is opened before each test or
 * data row and closed after it, which is what lets the tests compare absolute row counts. Tests
 * that need courses beforehand insert them before the panel shows its first page. Names go in
 * capitalised and are expected back in lower case.
 */
#include "SideFixture.h"
#include "support/Gui.h"
#include "support/ScratchLibrary.h"

#include "app/Main.h"
#include "base/Configs.h"
#include "base/Database.h"
#include "library/Icon.h"
#include "library/Metrics.h"
#include "library/SCourse.h"
#include "library/SCourses.h"
#include "library/SImport.h"
#include "library/WSide.h"
#include "widgets/BButton.h"
#include "widgets/WDialog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Hex text of 24 digits, as the license file carries it; fromHex turns it into the 12 bytes stored
// in the tables.
const char kLid[] = "0a0b0c0d0e0f101112131415";

// One element of the courses array in a license file. The description is derived from the name, so
// two courses never share one unless their names match.
QJsonObject Course(const QString& cid, const QString& name) {
    return {{"cid", cid}, {"info", QJsonObject{{"name", name}, {"desc", "<p>About " + name + "</p>"}}}};
}

// Makes a complete license around the given courses. The failing rows spoil just one part of it,
// the course array or the identifier, so the rest cannot be the cause of the refusal.
QByteArray LicenseJson(const QJsonArray& courses, const QString& lid = kLid) {
    return QJsonDocument(QJsonObject{{"lid", lid},
                                     {"info", QJsonObject{{"name", "Entry"}}},
                                     {"user", QJsonObject{{"confs", 0}}},
                                     {"courses", courses}})
        .toJson();
}

const QJsonArray kTwo{Course("aaaaaaaaaaaaaaaaaaaaaaaa", "Algebra"),
                      Course("bbbbbbbbbbbbbbbbbbbbbbbb", "Biology")};

} // namespace

// The page for adding courses and the import of license files through the side panel.
class TestAddCourses : public QObject {
    Q_OBJECT

    ScratchLibrary library;

    // Writes into the scratch library's folder and replaces an earlier file of the same name. The
    // file is closed when the function returns, so the bytes are on disk before an import reads
    // them.
    QString Write(const QByteArray& bytes, const QString& name = "entry.license") {
        const QString path = library.Path() + "/" + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(bytes);
        return path;
    }

private Q_SLOTS:
    void initTestCase() { gui::Start(gui::English | gui::Pages); }

    // Qt Test calls this before every data row, not once per function, so rows cannot see each
    // other's courses.
    void init() { QVERIFY2(library.Open(), qPrintable(library.Error())); }

    // Runs after the test function has returned, so its local PanelHost is already destroyed when
    // the library closes.
    void cleanup() { library.Close(); }

    void emptyLibraryShowsTheAddingPage() {
        PanelHost host;
        QVERIFY(host.ShowHome());
        SImport* page = host.side->adder;
        QVERIFY(page->isVisible());
        QVERIFY(host.side->courses->isHidden());
        QCOMPARE(page->title->text(), QString("Add Courses"));
        // There is no course list to go back to while the library is empty; reachedFromTheList
        // covers the opposite case.
        QVERIFY(page->back->isHidden());
        QVERIFY(page->greeting->isVisible());
        QCOMPARE(page->greeting->text(), QString("Your library has no courses yet."));
        QCOMPARE(page->intro->text(),
                 QString("Courses come with a license file from their publisher. Open the "
                         "file to add its courses to your library."));
        QVERIFY(page->open->isVisible());
        QCOMPARE(page->open->text(), QString("Open License File"));
        QCOMPARE(page->hint->text(), QString("You can also drop a license file onto this window."));
        QVERIFY(!page->picture->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(page->download->toolTip(), QString("Scheduled Downloads"));
        QCOMPARE(page->setting->toolTip(), QString("Settings"));
    }

    // With nothing in the library the other pages stay reachable and lead back here.
    void otherPagesFromTheEmptyLibrary_data() {
        QTest::addColumn<bool>("downloads");
        QTest::newRow("downloads") << true;
        QTest::newRow("settings") << false;
    }

    void otherPagesFromTheEmptyLibrary() {
        QFETCH(bool, downloads);
        PanelHost host;
        QVERIFY(host.ShowHome());
        SImport* page = host.side->adder;
        (downloads ? page->download : page->setting)->click();
        // The data row decides both the button and the page expected: true takes downloads, false
        // takes settings.
        QWidget* shown = downloads ? host.side->downloads : host.side->settings;
        QVERIFY(shown->isVisible());
        QVERIFY(page->isHidden());
        // The cast reaches the back button that both pages have from WPane, so one test body
        // serves the two rows.
        qobject_cast<WPane*>(shown)->back->click();
        QVERIFY(page->isVisible());
        QVERIFY(shown->isHidden());
    }

    void reachedFromTheList() {
        // With a course already in the tables, the panel opens on the list, and the adding page
        // then has a back button and no greeting.
        AddEntry(QByteArray::fromHex(kLid));
        AddCourse(QByteArray::fromHex(kLid), QByteArray(12, 'c'), "alpha", {}, {}, 1);
        PanelHost host;
        QVERIFY(host.ShowHome());
        host.side->courses->add->click();
        SImport* page = host.side->adder;
        QVERIFY(page->isVisible());
        QVERIFY(host.side->courses->isHidden());
        QVERIFY(page->back->isVisible());
        // The greeting says that the library is empty, which would be untrue here.
        QVERIFY(page->greeting->isHidden());
        page->back->click();
        QVERIFY(page->isHidden());
        QVERIFY(host.side->courses->isVisible());
        QCOMPARE(host.Names(), QStringList{"alpha"});
    }

    void openButton_data() {
        QTest::addColumn<QString>("file"); // "none" for a cancelled choice
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("message");
        QTest::newRow("cancelled") << "none" << QStringList{} << "";
        QTest::newRow("license") << "good" << QStringList{"algebra", "biology"} << "";
        QTest::newRow("not a license") << "bad" << QStringList{} << "This file is not a course license.";
    }

    void openButton() {
        QFETCH(QString, file);
        QFETCH(QStringList, listed);
        QFETCH(QString, message);
        // Stays empty for the "none" row, which is what the chooser returns when a person cancels.
        QString path;
        if (file == "good")
            path = Write(LicenseJson(kTwo));
        else if (file == "bad")
            path = Write("<html>not json</html>");
        PanelHost host;
        QVERIFY(host.ShowHome());
        SImport* page = host.side->adder;
        QWidget* owner = nullptr;
        // Replaces the file chooser, so no dialog waits for a person. It must be set before the
        // click, and it records its parent to prove that the button really called it.
        page->chooseFile = [&](QWidget* parent) {
            owner = parent;
            return path;
        };
        QTest::mouseClick(page->open, Qt::LeftButton);
        QCOMPARE(owner, page);
        QCOMPARE(host.Names(), listed);
        // Exactly one of the two pages may show: the list after a successful import, the adding
        // page after a cancelled or failed one.
        QCOMPARE(host.side->courses->isVisible(), !listed.isEmpty());
        QCOMPARE(page->isVisible(), listed.isEmpty());
        WDialog* dialog = host.Dialog();
        // Cancelling is not an error, so that row expects no dialog, although nothing was imported
        // either.
        QCOMPARE(dialog != nullptr, !message.isEmpty());
        if (dialog) {
            QCOMPARE(DialogText(dialog), message);
            QCOMPARE(DialogButtons(dialog), QStringList{"OK"});
        }
        QCOMPARE(Count("SELECT COUNT(*) FROM courses"), listed.size());
    }

    void import_data() {
        QTest::addColumn<QByteArray>("bytes"); // empty: no such file
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("listed");
        const QStringList none;
        QTest::newRow("license") << LicenseJson(kTwo) << true << "" << QStringList{"algebra", "biology"};
        // The names are deliberately out of alphabetical order: a list sorted by name would give
        // anatomy, music, zoology and fail.
        QTest::newRow("listed in the file's order")
            << LicenseJson({Course("cccccccccccccccccccccccc", "Zoology"),
                            Course("dddddddddddddddddddddddd", "Anatomy"),
                            Course("eeeeeeeeeeeeeeeeeeeeeeee", "Music")})
            << true << "" << QStringList{"zoology", "anatomy", "music"};
        QTest::newRow("not json") << QByteArray("\x89PNG\r\n") << false
                                  << "This file is not a course license." << none;
        QTest::newRow("no courses") << LicenseJson({}) << false
                                    << "This course license is damaged or incomplete." << none;
        // The identifier is not hexadecimal, while the two courses beside it are well formed, so
        // an import that ignored it would show up in the row counts.
        QTest::newRow("bad identifier")
            << LicenseJson(kTwo, "xyz") << false << "This course license is damaged or incomplete." << none;
        // The expected text stops after the colon, since what follows depends on the failure and
        // is not compared.
        QTest::newRow("missing file")
            << QByteArray() << false << "The license file could not be opened: " << none;
    }

    void import() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(QStringList, listed);
        // No file is written for empty bytes, so the path names one that does not exist.
        const QString path = bytes.isEmpty() ? library.Path() + "/missing.license" : Write(bytes);
        PanelHost host;
        QVERIFY(host.ShowHome());
        QCOMPARE(host.side->Import(path), ok);
        QCOMPARE(host.Names(), listed);
        QCOMPARE(host.side->courses->isVisible(), ok);
        QCOMPARE(host.side->adder->isVisible(), !ok);
        // One file makes one license row however many courses it holds: the three-course row
        // expects 1 here and 3 in the next check. A refused file must leave both tables empty.
        QCOMPARE(Count("SELECT COUNT(*) FROM licenses"), ok ? 1 : 0);
        QCOMPARE(Count("SELECT COUNT(*) FROM courses"), listed.size());
        WDialog* dialog = host.Dialog();
        QCOMPARE(dialog != nullptr, !ok);
        if (dialog) {
            // Compares the beginning only, which lets the missing-file row leave out the reason;
            // the other messages are complete.
            QVERIFY2(DialogText(dialog).startsWith(message), qPrintable(DialogText(dialog)));
            // The dialog belongs to the panel and not to the adding page, which a successful
            // import hides.
            QCOMPARE(dialog->parent(), host.side);
        }
    }

    // The same file again adds nothing twice and keeps the list as it was.
    void importTwice() {
        const QString path = Write(LicenseJson(kTwo));
        PanelHost host;
        // The host is never shown here. The names come from the layout, so they can be read
        // without a window on the screen.
        host.side->Home();
        QVERIFY(host.side->Import(path));
        // Importing known courses counts as success, so the second call returns true as well and
        // opens no dialog.
        QVERIFY(host.side->Import(path));
        QCOMPARE(host.Names(), (QStringList{"algebra", "biology"}));
        // Still 2 and not 4: the second import may not insert the same courses again.
        QCOMPARE(Count("SELECT COUNT(*) FROM courses"), 2);
        QCOMPARE(host.Dialog(), nullptr);
    }

    // A course that is open (or opening) keeps the panel; the new courses wait for the list.
    void importWhileACourseIsBusy_data() {
        QTest::addColumn<bool>("opening");
        QTest::newRow("course open") << false;
        QTest::newRow("course opening") << true;
    }

    void importWhileACourseIsBusy() {
        QFETCH(bool, opening);
        // This license differs from the one in the imported file, so the existing course and the
        // two new ones stay separate rows.
        AddEntry(QByteArray::fromHex("ffffffffffffffffffffffff"));
        AddCourse(QByteArray::fromHex("ffffffffffffffffffffffff"), QByteArray(12, 'z'), "zoology", {}, {}, 1);
        PanelHost host;
        QVERIFY(host.ShowHome());
        if (opening) {
            // A disabled panel stands for a course that is still opening; no course page is shown
            // yet in that case.
            host.side->setEnabled(false);
        } else {
            // Swapping the pages by hand gives the state of an open course without needing real
            // course files.
            host.side->courses->hide();
            host.side->course->show();
        }
        QVERIFY(host.side->Import(Write(LicenseJson(kTwo))));
        // The rows are written at once, 1 existing and 2 new, even though the list is not rebuilt.
        QCOMPARE(Count("SELECT COUNT(*) FROM courses"), 3);
        QCOMPARE(host.Names(), QStringList{"zoology"});
        // The import must not switch pages: the course page stays visible in the first row and
        // stays hidden in the second.
        QCOMPARE(host.side->course->isHidden(), opening);
        WDialog* dialog = host.Dialog();
        QVERIFY(dialog);
        QCOMPARE(DialogText(dialog),
                 QString("The courses were added to your library. They will appear in the "
                         "course list when you close the open course."));
        Press(dialog, "OK");
        // Ends the simulated opening before the panel goes home; in the other row the panel is
        // enabled already.
        host.side->setEnabled(true);
        host.side->Home();
        // Going home reads the library again, so the list grows from 1 entry to 3. The order is
        // not checked here.
        QCOMPARE(host.Names().size(), 3);
        QVERIFY(host.Names().contains("algebra"));
    }
};

// The test class is declared in this source file, so the moc output has to be included here, after
// the class.
QTEST_MAIN(TestAddCourses)
#include "tst_addcourses.moc"
