/*
 * Drives the player's main window end to end against a shared World fixture, which supplies the
 * simulated server, the library database, the English catalogue and a sample medium. A typical
 * test builds a Win, opens a course by its two ids, acts through sliders, buttons and key events,
 * then checks widgets, the CONFS settings, database rows and the requests the simulator saw.
 * World, CONFS and the database outlive a single test, so tests that change them put back what
 * later ones rely on. Results that depend on the event loop are awaited with QTRY macros under
 * scaled timeouts.
 */
#include "WinWorld.h"
#include "app/Main.h"
#include "app/Win.h"
#include "base/Configs.h"
#include "base/Database.h"
#include "base/Edition.h"
#include "base/Network.h"
#include "base/Restart.h"
#include "library/License.h"
#include "library/MImage.h"
#include "library/SCourse.h"
#include "library/SCourses.h"
#include "library/SImport.h"
#include "library/WContent.h"
#include "library/WSide.h"
#include "platform/PowerAssertion.h"
#include "playback/Decoder.h"
#include "settings/SSettings.h"
#include "tools/tarnel-remote/Simulator.h"
#include "ui/MError.h"
#include "ui/WFoot.h"
#include "ui/WGain.h"
#include "ui/WHead.h"
#include "ui/WMain.h"
#include "ui/WRate.h"
#include "widgets/BButton.h"
#include "widgets/LTime.h"
#include "widgets/WDialog.h"
#include "widgets/WLogo.h"
#include "widgets/WPane.h"
#include "widgets/WSlider.h"

#include "support/OpenedUrls.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTranslator>
#include <QtTest>

#include <memory>

using namespace wintest;

namespace {

// Puts a language's catalogue in place of the English one for one test, as the start-up does:
// a key the catalogue lacks must not be found in another language's.
class Language {
public:
    // Qt asks the most recently installed translator first and then falls back to older ones, so
    // English left installed would fill the gaps of the other catalogue and hide a missing key.
    Language(World& world, const QString& lang) : world(world) {
        QCoreApplication::removeTranslator(world.english);
        translator = Main::Translate(lang);
    }
    ~Language() {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        QCoreApplication::installTranslator(world.english);
        // The direction is itself a translated text, so it has to be read again once English is
        // back. When no catalogue has the key, translate returns the key "direction", which
        // differs from "ltr" and so counts as right to left.
        CONFS->ltr = QCoreApplication::translate("Main", "direction") == QLatin1String("ltr");
    }
    // A copy would delete the same translator a second time and reinstall English twice.
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;

private:
    World& world;
    // Owned here: obtained from Main::Translate in the constructor and deleted in the destructor.
    QTranslator* translator;
};

// A page's title stands at the reader's start of its head row; every shown button of the row
// stands after it.
void CheckHeaderOrder(WPane* page, bool rtl) {
    // Before the first layout pass the title has no width, and positions taken then would mean
    // nothing. A check that fails in this helper returns from the helper only; the calling test
    // goes on, already marked as failed.
    QTRY_VERIFY_WITH_TIMEOUT(page->title->width() > 0, Scaled(5000));
    // Centres are mapped into the page's coordinates so that widgets with different parents can be
    // compared. In a right-to-left row "after the title" means a smaller x, in a left-to-right row
    // a larger one.
    const int title = page->title->mapTo(page, page->title->rect().center()).x();
    for (QWidget* w : page->row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The back button is left out because it belongs on the other side of the title and is
        // checked separately below.
        if (w == page->title || !w->isVisible() || w == page->back)
            continue;
        const int x = w->mapTo(page, w->rect().center()).x();
        QVERIFY2(rtl ? x < title : x > title, qPrintable(w->objectName() + " " + w->toolTip()));
    }
    // The way back points to where the reader came from: the start of the row.
    if (page->back->isVisible()) {
        const int back = page->back->mapTo(page, page->back->rect().center()).x();
        QVERIFY2(rtl ? back > title : back < title, "back button");
    }
}

// Descriptions (the fixture's are English) stand at the reader's start of the line.
void CheckDescriptions(WPane* page, bool rtl) {
    const QList<QLabel*> labels = page->content->findChildren<QLabel*>("desc");
    for (QLabel* label : labels) {
        // visualAlignment turns the logical alignment into the side really drawn: AlignLeft on a
        // right-to-left label comes out as AlignRight, unless AlignAbsolute is set. Comparing the
        // raw alignment would miss a label that has the wrong layout direction.
        const Qt::Alignment shown = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
        QCOMPARE(bool(shown & Qt::AlignRight), rtl);
    }
}

// A setting stored in a library other than the open one (one the reset set aside).
QByteArray KeptConfig(const QString& file, const QString& key) {
    // Stays empty when the file does not open, the query fails or the key has no row, so a caller
    // comparing with a number sees a mismatch.
    QByteArray value;
    {
        // A connection name of its own keeps the default connection, which the app and the other
        // queries here use, untouched. The inner block makes the database handle and the query go
        // out of scope before removeDatabase, which otherwise warns that the connection is still
        // in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "kept");
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare("SELECT val FROM configs WHERE key = ?");
            q.addBindValue(key);
            if (q.exec() && q.next())
                value = q.value(0).toByteArray();
        }
    }
    QSqlDatabase::removeDatabase("kept");
    return value;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot named like a test plus
// "_data" supplies that test's rows. Since state carries over from one test to the next, moving a
// test can change what it starts from.
class TestWin : public QObject {
    Q_OBJECT
private:
    // One fixture for the whole run: its database, simulator and settings are not rebuilt between
    // tests.
    World world;

    // Sets the server's answer to the update check: "33-35" becomes {"update": "33-35"}. The text
    // goes in unescaped, so it must hold no quotes or backslashes.
    void Script(const QByteArray& update) { world.Script("{\"update\": \"" + update + "\"}"); }

private Q_SLOTS:
    // When this check fails Qt Test runs none of the tests, and the message names the fixture's
    // problem.
    void initTestCase() { QVERIFY2(world.Ready(), qPrintable(world.problem)); }

    void cleanupTestCase() { world.sim.reset(); }

    // The layout changes between 650 and 651 pixels: at 650 the panel lies under the player view
    // (mode 1), at 651 it stands beside it with a fixed width of 350 (mode 0). Testing both
    // neighbours pins the exact limit.
    void layoutFollowsWidth() {
        Win win;
        win.resize(650, 500);
        QTRY_COMPARE_WITH_TIMEOUT(win.LayoutMode(), 1, Scaled(5000));
        // QRect::bottom is the last row inside the rectangle, top + height - 1, so a panel placed
        // directly below starts at bottom + 1. The same holds for right in the side-by-side check.
        QTRY_VERIFY_WITH_TIMEOUT(win.Side()->geometry().top() >= win.Main()->geometry().bottom(),
                                 Scaled(5000));
        // Both stay inside the window, the player view no smaller than it may be.
        QVERIFY(win.rect().contains(win.Side()->geometry()));
        QVERIFY(win.Main()->height() >= win.Main()->minimumHeight());
        win.resize(651, 500);
        QTRY_COMPARE_WITH_TIMEOUT(win.LayoutMode(), 0, Scaled(5000));
        QTRY_COMPARE_WITH_TIMEOUT(win.Side()->width(), 350, Scaled(5000));
        QTRY_VERIFY_WITH_TIMEOUT(win.Side()->geometry().left() >= win.Main()->geometry().right(),
                                 Scaled(5000));
        QVERIFY(win.rect().contains(win.Side()->geometry()));
    }

    void narrowWindowSharesItsHeight_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("600 px wide") << QSize(600, 700);
        QTest::newRow("the least window") << QSize(352, 400);
        QTest::newRow("narrow and tall") << QSize(640, 1000);
    }
    // Below the width of the side-by-side layout, the player view and the side panel share the
    // window's height evenly; the window goes no lower than gives each the view's least height.
    void narrowWindowSharesItsHeight() {
        QFETCH(QSize, size);
        Win win;
        QCOMPARE(win.minimumSize(), QSize(352, 400));
        QVERIFY(win.minimumHeight() >= 2 * win.Main()->minimumHeight());
        win.resize(size);
        QTRY_COMPARE_WITH_TIMEOUT(win.LayoutMode(), 1, Scaled(5000));
        // One pixel of the height belongs to neither part. At 700 high, 699 remain to share, which
        // gives 349 and 350; hence the tolerance of one pixel in the next check.
        QTRY_COMPARE_WITH_TIMEOUT(win.Main()->height() + win.Side()->height() + 1, size.height(),
                                  Scaled(5000));
        QVERIFY2(
            qAbs(win.Main()->height() - win.Side()->height()) <= 1,
            qPrintable(QString("view %1, panel %2").arg(win.Main()->height()).arg(win.Side()->height())));
        // QWidget::resize holds the request within the minimum size, so asking for 200 by 150 must
        // end at 352 by 400.
        win.resize(200, 150);
        QTRY_COMPARE_WITH_TIMEOUT(win.size(), QSize(352, 400), Scaled(5000));
    }

    void sidePanelReadsInTheLanguagesDirection_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("rtl");
        QTest::newRow("English") << "English" << false;
        QTest::newRow("Farsi") << "Farsi" << true;
        QTest::newRow("Arabic") << "Arabic" << true;
        QTest::newRow("Kurdi") << "Kurdi" << true;
        // With no catalogue the direction key stays untranslated and is not "ltr", so the panel is
        // expected to read right to left.
        QTest::newRow("stored language without a catalogue") << "Esperanto" << true;
    }

    void sidePanelReadsInTheLanguagesDirection() {
        QFETCH(QString, lang);
        QFETCH(bool, rtl);
        Language language(world, lang);
        Win win;
        WSide* side = win.Side();
        QCOMPARE(side->objectName(), QString("side"));
        // With an Ignored policy and no minimum height the panel's contents cannot push the
        // window's layout: its size comes from the window alone, which the even split of a narrow
        // window needs.
        QCOMPARE(side->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
        QCOMPARE(side->sizePolicy().verticalPolicy(), QSizePolicy::Ignored);
        QCOMPARE(side->minimumHeight(), 0);
        QCOMPARE(side->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // The title bar and the player view never mirror.
        QCOMPARE(win.layoutDirection(), Qt::LeftToRight);
        QCOMPARE(win.Main()->layoutDirection(), Qt::LeftToRight);

        // isVisible is true only when the ancestors are shown too. No show() is called here, so a
        // new Win is expected to have shown itself.
        QVERIFY(win.Side()->courses->isVisible());
        CheckHeaderOrder(win.Side()->courses, rtl);
        // Without this check an empty page would pass CheckDescriptions, whose loop would have
        // nothing to compare.
        QVERIFY(!win.Side()->courses->content->findChildren<QLabel*>("desc").isEmpty());
        CheckDescriptions(win.Side()->courses, rtl);
        win.Side()->Add();
        QVERIFY(win.Side()->adder->isVisible());
        CheckHeaderOrder(win.Side()->adder, rtl);
        // The fixture holds ids as hex text, while Course takes the raw bytes. The page is awaited
        // because it need not be visible when Course returns.
        win.Course(QByteArray::fromHex(kLid), QByteArray::fromHex(kCid));
        QTRY_VERIFY_WITH_TIMEOUT(win.Side()->course->isVisible(), Scaled(5000));
        CheckHeaderOrder(win.Side()->course, rtl);
        // Texts of the page follow the same direction.
        for (QLabel* label : win.Side()->course->content->findChildren<QLabel*>())
            QCOMPARE(label->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        CheckDescriptions(win.Side()->course, rtl);
    }

    // The settings page is the window's, and its video choices wait for the next course opening.
    void settingsPageChangesTheRendererAtTheNextOpening() {
        // Set before the window exists, so that the first renderer starts from a known quality,
        // different from the one chosen later.
        CONFS->Set(Configs::Vquality, 1);
        Win win;
        SSettings* page = win.Settings();
        QVERIFY(page);
        QCOMPARE(win.Side()->settings, static_cast<QWidget*>(page));
        win.Course(QByteArray::fromHex(kLid), QByteArray::fromHex(kCid));
        QTRY_VERIFY_WITH_TIMEOUT(win.CourseOpen() && win.Main()->Renderer(), Scaled(10000));
        QCOMPARE(win.Main()->RendererQuality(), 1);
        win.Side()->Setting();
        QVERIFY(page->isVisible());
        QVERIFY(win.Main()->Logo()->isVisible());
        // The click changes the stored choice at once, from 1 to 3, while the running renderer
        // stays at 1. Only closing the course and opening it again brings a renderer with quality
        // 3.
        page->quality->button(3)->click();
        QCOMPARE(int(CONFS->vquality), 3);
        QCOMPARE(win.Main()->RendererQuality(), 1);
        win.CourseClose();
        win.Course(QByteArray::fromHex(kLid), QByteArray::fromHex(kCid));
        QTRY_VERIFY_WITH_TIMEOUT(win.CourseOpen(), Scaled(10000));
        QTRY_COMPARE_WITH_TIMEOUT(win.Main()->RendererQuality(), 3, Scaled(10000));
        // CONFS outlives this window, so the quality goes back to its starting value for later
        // tests.
        CONFS->Set(Configs::Vquality, 1);
    }

    // A play toggle with no medium must neither report playing nor keep the display awake; the key
    // press just leaves the head bar showing.
    void spaceWithNothingLoadedOnlyShowsControls() {
        Win win;
        QTest::keyClick(&win, Qt::Key_Space);
        QVERIFY(!win.IsPlaying());
        QVERIFY(!win.Power().Held());
        QVERIFY(win.Main()->Head()->isVisible());
    }

    void wheelStepsTheVolume() {
        Win win;
        QSlider* gain = win.Main()->Foot()->Gain()->Slider();
        gain->setValue(40);
        // Builds a wheel event with an empty pixel delta and the given angle delta, where 120 is
        // one notch of a usual mouse wheel. sendEvent delivers it before returning, so the slider
        // can be read right after.
        auto turn = [&win](QPoint delta) {
            QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(win.Main(), &e);
        };
        turn(QPoint(0, 120));
        QCOMPARE(gain->value(), 41);
        turn(QPoint(0, -360)); // one step per event, whatever the angle
        QCOMPARE(gain->value(), 40);
        turn(QPoint(120, 0)); // a horizontal turn lowers it
        QCOMPARE(gain->value(), 39);
        // The slider writes through to the settings record, so the volume there follows without a
        // close.
        QCOMPARE(int(CONFS->pgain), 39);
    }

    void pinTogglesStayOnTop() {
        Win win;
        QVERIFY(!(win.windowFlags() & Qt::WindowStaysOnTopHint));
        QPushButton* pin = win.Main()->Head()->Pin();
        pin->click();
        QVERIFY(win.Pinned());
        QVERIFY(win.windowFlags() & Qt::WindowStaysOnTopHint);
        // Window flags are set as a whole, so switching stay-on-top must carry the frameless flag
        // along; losing it would give the window the system's frame.
        QVERIFY(win.windowFlags() & Qt::FramelessWindowHint);
        pin->click();
        QVERIFY(!(win.windowFlags() & Qt::WindowStaysOnTopHint));
    }

    // The answer is "least supported-newest". The rows fit an app version of 32: "30-35" offers 35
    // but still supports 32, "33-35" no longer does, and "33-32" shows nothing because 32 is not
    // newer, even though 33 is above the app's version. Answers without two numbers are ignored.
    void updateCheck_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("shown"); // 0 nothing, 1 new version, 550 update required
        QTest::newRow("newer optional") << QByteArray("30-35") << 1;
        QTest::newRow("newer required") << QByteArray("33-35") << 550;
        QTest::newRow("one number") << QByteArray("35") << 0;
        QTest::newRow("empty") << QByteArray("") << 0;
        QTest::newRow("not newer") << QByteArray("33-32") << 0;
    }
    void updateCheck() {
        QFETCH(QByteArray, answer);
        QFETCH(int, shown);
        Script(answer);
        // Emptied before the window is built, so that the wait below is met by this window's own
        // request and not by one from an earlier test.
        world.sim->ClearRequests();
        Win win;
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(world.sim->Requests().begin(), world.sim->Requests().end(),
                                             [](const remote::Request& r) { return r.path == "/player/"; }),
                                 Scaled(5000));
        // The request having arrived does not mean the answer has been handled. Rows that expect
        // no message have no event to wait for, so a fixed pause gives a wrong message time to
        // appear.
        QTest::qWait(300);
        MError* error = win.Main()->Error();
        QCOMPARE(error->isVisible(), shown != 0);
        if (shown == 1)
            QCOMPARE(error->Message()->text(), QString("A new version of the app is available."));
        if (shown == 550) {
            QVERIFY(error->Message()->text().startsWith("This version of the app is no longer supported"));
            // A required update takes the side panel away, so no course can be chosen from it; an
            // optional one leaves it in place.
            QVERIFY(!win.Side()->isVisible());
        } else {
            QVERIFY(win.Side()->isVisible());
        }
        // Back to an answer with nothing newer, so that windows of later tests open without a
        // message.
        Script("32-32");
    }

    void openPlayStopReportsAndResumes() {
        QSqlQuery q;
        // Left-over reports would be sent as well and could be mistaken for this test's, so the
        // table starts empty.
        QVERIFY(q.exec("DELETE FROM uploads"));
        world.sim->ClearRequests();
        Win win;
        win.Course(QByteArray::fromHex(kLid), QByteArray::fromHex(kCid));
        QTRY_VERIFY_WITH_TIMEOUT(win.Side()->course->isVisible(), Scaled(5000));
        // The refresh brought the description and its revision.
        QCOMPARE(Value(QString("SELECT sync FROM courses WHERE cid = x'%1'").arg(kCid)).toLongLong(), 4242LL);
        QVERIFY(Value(QString("SELECT last FROM courses WHERE cid = x'%1'").arg(kCid)).toLongLong() > 0);
        WMedia* clip = Find<WMedia>(win.Side()->course);
        QVERIFY(clip);
        QCOMPARE(clip->duration, 8);
        // Puts the sample medium where the clip looks for its file, so playback needs no download.
        // QFile::copy does not overwrite and returns false if the file is already there.
        QVERIFY(QFile::copy(world.medium, clip->File(0)));
        // The course picture, fetched once.
        QTRY_VERIFY_WITH_TIMEOUT(win.Picture()->isVisible(), Scaled(5000));

        win.Start(clip);
        QTRY_VERIFY_WITH_TIMEOUT(win.IsPlaying(), Scaled(10000));
        QVERIFY(win.Power().Held()); // a video plays: the display stays awake
        // The course picture gives way to the video.
        QTRY_VERIFY_WITH_TIMEOUT(!win.Picture()->isVisible(), Scaled(5000));
        // Playback is running when the loop starts, so five toggles, an odd number, end paused.
        for (int i = 0; i < 5; ++i) // play and pause any number of times; it ends paused
            win.PlayToggle();
        QVERIFY(!win.IsPlaying());
        QVERIFY(!win.Power().Held());
        win.PlayToggle();
        QVERIFY(win.IsPlaying());
        QVERIFY(win.Power().Held());
        // Stops near the end of the eight-second clip, so that the stored position is clearly
        // above zero and the reported span has an end to check.
        QTRY_VERIFY_WITH_TIMEOUT(win.Main()->Foot()->Position()->value() >= 7, Scaled(20000));
        win.Stop(Win::StopMode::ClearView);
        QVERIFY(!win.IsPlaying());
        QVERIFY(!win.Power().Held());
        const int stored = Value(QString("SELECT num FROM metas WHERE id = x'%1'").arg(kVid)).toInt();
        QVERIFY2(stored >= 7, qPrintable(QString::number(stored)));
        // One span from 0 to the stop, reported as kind 110 and deleted once acknowledged.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(world.sim->Requests().begin(), world.sim->Requests().end(),
                                             [](const remote::Request& r) { return r.kind == 110; }),
                                 Scaled(5000));
        const auto report = std::find_if(world.sim->Requests().begin(), world.sim->Requests().end(),
                                         [](const remote::Request& r) { return r.kind == 110; });
        // The body is 42 bytes: two leading bytes, the first being 0x6e, which is 110; three ids
        // of 12 bytes at offsets 2, 14 and 26; then the span's start at 38 and its end at 40, two
        // bytes apiece.
        const QByteArray body = report->body;
        QCOMPARE(body.left(2), QByteArray("\x6e\x02", 2));
        QCOMPARE(body.mid(2, 12), QByteArray::fromHex(kLid));
        QCOMPARE(body.mid(14, 12), QByteArray::fromHex(kCid));
        QCOMPARE(body.mid(26, 12), QByteArray::fromHex(kVid));
        QCOMPARE(body.size(), 26 + 12 + 4);
        // The explicit length matters: built from the literal alone, the array would end at the
        // first zero byte and be empty.
        QCOMPARE(body.mid(38, 2), QByteArray("\x00\x00", 2));
        // The end is stored high byte first, in units of five seconds, rounded: a stored position
        // of 7 gives 1.4 and so 1, while 8 gives 1.6 and so 2.
        QCOMPARE(int(qint16((uchar(body[40]) << 8) | uchar(body[41]))), int(std::lround(stored * 0.2)));
        QTRY_COMPARE_WITH_TIMEOUT(Value("SELECT COUNT(*) FROM uploads").toInt(), 0, Scaled(5000));
        win.CourseClose();
        QVERIFY(!win.CourseOpen());
    }

    // A part whose prerequisite test is not passed must be refused before it becomes the current
    // medium. The message offers the way to the exam and no retry, as trying again would change
    // nothing.
    void gatedContentShowsExamError() {
        Win win;
        win.Course(QByteArray::fromHex(kLid), QByteArray::fromHex(kCid));
        QTRY_VERIFY_WITH_TIMEOUT(win.Side()->course->isVisible(), Scaled(5000));
        const QList<WMedia*> media = win.Side()->course->findChildren<WMedia*>();
        const auto gated =
            std::find_if(media.begin(), media.end(), [](WMedia* m) { return m->title == "Gated"; });
        QVERIFY(gated != media.end());
        QVERIFY((*gated)->preqExam);
        win.Start(*gated);
        MError* error = win.Main()->Error();
        QVERIFY(error->isVisible());
        QCOMPARE(error->Message()->text(),
                 QString("You have not passed the prerequisite test for this part."));
        QVERIFY(error->Exam()->isVisible());
        QVERIFY(!error->Retry()->isVisible());
        QVERIFY(!win.Current());
    }

    void rateNoticeUntilUnderstood() {
        // pratea records that the user has acknowledged the notice; it is cleared so that the
        // first step above normal speed asks again.
        CONFS->pratea = false;
        Win win;
        QSlider* rate = win.Main()->Foot()->Rate()->Slider();
        rate->setValue(4); // slower never asks
        QVERIFY(win.findChildren<WDialog*>().isEmpty());
        // Step 5 is normal speed and a step is worth 0.1, so 4 is slower and 6 shows as 1.1x. The
        // new rate is in force while the notice shows; it is not held back until the click.
        rate->setValue(6);
        QTRY_COMPARE_WITH_TIMEOUT(win.findChildren<WDialog*>().size(), 1, Scaled(5000));
        QCOMPARE(win.Main()->Foot()->Rate()->Label()->text(), QString("1.1x"));
        WDialog* notice = win.findChildren<WDialog*>().first();
        const QString said = qobject_cast<QLabel*>(notice->Body())->text();
        QVERIFY2(said.contains("Increasing the playback speed"), qPrintable(said));
        notice->findChild<QPushButton*>()->click();
        QVERIFY(CONFS->pratea);
        QCOMPARE(Value("SELECT val FROM configs WHERE key='pratea'").toByteArray(), QByteArray("1"));
        // The dialog may be destroyed only once the event loop runs, so its disappearance is
        // awaited.
        QTRY_VERIFY_WITH_TIMEOUT(win.findChildren<WDialog*>().isEmpty(), Scaled(5000));
        rate->setValue(8);
        // Time for a second notice to show up, if one were wrongly raised.
        QTest::qWait(50);
        QVERIFY(win.findChildren<WDialog*>().isEmpty());
    }

    void keysWhileTheRateNoticeShows_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("rate"); // the rate the key leaves
        // The notice shows at 1.1x, so one step up leaves 1.2x and one step down 1.0x; the other
        // keys must not touch the rate.
        QTest::newRow("faster") << int(Qt::Key_BracketRight) << "1.2x";
        QTest::newRow("slower") << int(Qt::Key_BracketLeft) << "1.0x";
        QTest::newRow("play or pause") << int(Qt::Key_Space) << "1.1x";
        QTest::newRow("enter") << int(Qt::Key_Return) << "1.1x";
    }
    // The notice tells, and leaves the keys to the player: a key goes where the user's keys went
    // before it showed, nothing presses its button but a click, and more steps ask no more.
    void keysWhileTheRateNoticeShows() {
        QFETCH(int, key);
        QFETCH(QString, rate);
        CONFS->pratea = false;
        // Runs on an early return from a failed check too. Declared before the window, it acts
        // after the window is destroyed, so its value is the last one written and later windows
        // start at normal speed.
        const QScopeGuard normal([] { CONFS->prate = Configs::NormalRateStep; });
        Win win;
        win.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&win));
        QLabel* shown = win.Main()->Foot()->Rate()->Label();
        win.Main()->Foot()->Rate()->Slider()->setValue(6);
        QTRY_COMPARE_WITH_TIMEOUT(win.findChildren<WDialog*>().size(), 1, Scaled(5000));
        WDialog* notice = win.findChildren<WDialog*>().first();
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), Scaled(5000));
        QTest::qWait(100); // the window system's say on the focus comes after the show
        QCOMPARE(shown->text(), QString("1.1x"));
        // Whichever window the window system made active, as a real key does.
        QWidget* target =
            QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QVERIFY(target);
        QTest::keyClick(target, Qt::Key(key));
        QCOMPARE(shown->text(), rate);
        // A key must not count as acknowledging the notice, even Space or Return, which would
        // press a focused button in an ordinary dialog.
        QVERIFY(!CONFS->pratea);
        QTest::qWait(50);
        QCOMPARE(win.findChildren<WDialog*>().size(), 1);
        QVERIFY(notice->isVisible());
        // A key may have switched the window to full screen; it is brought back before it is
        // destroyed.
        if (win.isFullScreen())
            win.showNormal();
    }

    // The database error's code is set in by the code with its marks, so every catalogue shows it
    // as written; the database's own text follows on its own line.
    void dbErrorMarksItsCode_data() {
        // U+200E is the invisible left-to-right mark. Standing on both sides of the code, it keeps
        // the number in its place inside right-to-left text. The 2 is the value of
        // QSqlError::StatementError, the type passed in below.
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("opening"); // how the translated message begins
        QTest::newRow("English") << "English"
                                 << "An error \u200E2\u200E occurred";
        QTest::newRow("Arabic") << "Arabic"
                                << "حدث الخطأ \u200E2\u200E أثناء";
        QTest::newRow("Farsi") << "Farsi"
                               << "هنگام دسترسی به پایگاه داده خطای \u200E2\u200E رخ داد.";
        QTest::newRow("Kurdi") << "Kurdi"
                               << "لە کاتی دەستگەیشتن بە داتابەیسەکەدا هەڵەی \u200E2\u200E ڕوویدا.";
    }
    void dbErrorMarksItsCode() {
        QFETCH(QString, lang);
        QFETCH(QString, opening);
        Language language(world, lang);
        {
            Win win;
            QVERIFY(win.DbError(
                QSqlError("driver said no", "no such table: courses", QSqlError::StatementError)));
            const QList<WDialog*> dialogs = win.findChildren<WDialog*>();
            QCOMPARE(dialogs.size(), 1);
            // The body is rich text; turning it into plain text makes its line break a newline, so
            // the message and the database's text can be checked as two lines.
            const QStringList lines =
                QTextDocumentFragment::fromHtml(qobject_cast<QLabel*>(dialogs.first()->Body())->text())
                    .toPlainText()
                    .split('\n');
            QCOMPARE(lines.size(), 2);
            QVERIFY2(lines[0].startsWith(opening), qPrintable(lines[0]));
            // QSqlError takes the driver's text first, but its text() puts the database's text in
            // front, which gives this order.
            QCOMPARE(lines[1], QString("no such table: courses driver said no"));
        }
    }

    // Escape on the database error of a course opening: no reset, and the window takes clicks
    // again; the next opening of the course goes through.
    void escapeOnTheDatabaseErrorLeavesTheWindowUsable() {
        Win win;
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        // With the table out of the way the opening's query fails, which raises the database error
        // within the call to Course.
        QVERIFY(Exec("ALTER TABLE licenses RENAME TO licenses_away"));
        win.Course(QByteArray::fromHex(kLid), QByteArray::fromHex(kCid));
        const QList<WDialog*> dialogs = win.findChildren<WDialog*>();
        // Renamed back before the first check: a failed check returns from the test, and the table
        // would stay missing for those that follow.
        const bool restored = Exec("ALTER TABLE licenses_away RENAME TO licenses");
        QVERIFY(restored);
        QCOMPARE(dialogs.size(), 1);
        QVERIFY(dialogs.first()->isVisible());
        // The opening is still pending while the dialog shows, so the wait cursor stays until
        // Escape ends it.
        QCOMPARE(win.cursor().shape(), Qt::WaitCursor);
        QTest::keyClick(dialogs.first(), Qt::Key_Escape);
        QVERIFY(!dialogs.first()->isVisible());
        QCOMPARE(win.cursor().shape(), Qt::ArrowCursor);
        QVERIFY(win.Side()->isEnabled());
        QVERIFY(!win.CourseOpen());
        QVERIFY(!win.Main()->Error()->isVisible());
        // Nothing was reset: the library is still there.
        QCOMPARE(Value("SELECT COUNT(*) FROM licenses").toInt(), 1);
        win.Course(QByteArray::fromHex(kLid), QByteArray::fromHex(kCid));
        QTRY_VERIFY_WITH_TIMEOUT(win.CourseOpen() && win.Side()->isEnabled(), Scaled(10000));
    }

    void unknownCourseShowsErrorAndSupportUsesItsIds() {
        Win win;
        // A well-formed id of 12 bytes with no matching licence. The opening fails at once with an
        // error message, and the side panel stays usable.
        win.Course(QByteArray::fromHex("0aff00000000000000000000"), QByteArray::fromHex(kCid));
        MError* error = win.Main()->Error();
        QVERIFY(error->isVisible());
        QCOMPARE(error->Message()->text(), QString("Unknown error \u200E561\u200E-\u200E0\u200E occured."));
        QVERIFY(!win.CourseOpen());
        QVERIFY(win.Side()->isEnabled());
        // Collects the addresses the app asks the desktop to open. The support address must carry
        // the ids of the attempted course, although no course is open.
        const OpenedUrls desktop;
        win.Support();
        QCOMPARE(desktop.urls.size(), 1);
        QCOMPARE(desktop.urls[0].toString(),
                 QString("https://") + Edition::Current().supportHost + "/0aff00000000000000000000/" + kCid);
    }

    void rateAndVolumeStoredOnCloseShowAtTheNextStart_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("gain");
        QTest::addColumn<QString>("label");
        // A label is 0.5 plus 0.1 for each step: step 9 gives 1.4x and step 0 gives 0.5x.
        QTest::newRow("faster and quieter") << 9 << 31 << "1.4x";
        QTest::newRow("slowest and loudest") << 0 << 100 << "0.5x";
    }
    void rateAndVolumeStoredOnCloseShowAtTheNextStart() {
        QFETCH(int, rate);
        QFETCH(int, gain);
        QFETCH(QString, label);
        {
            Win win;
            win.Main()->Foot()->Rate()->Slider()->setValue(rate);
            win.Main()->Foot()->Gain()->Slider()->setValue(gain);
            QCOMPARE(win.Main()->Foot()->Rate()->Label()->text(), label);
            win.close();
            QVERIFY(!win.isVisible());
        }
        QCOMPARE(Value("SELECT val FROM configs WHERE key='prate'").toByteArray(), QByteArray::number(rate));
        QCOMPARE(Value("SELECT val FROM configs WHERE key='pgain'").toByteArray(), QByteArray::number(gain));

        // The next start loads a new record from the same database, as start-up does.
        Configs* running = CONFS;
        Configs next;
        next.Load();
        CONFS = &next;
        const auto restore = qScopeGuard([running] { CONFS = running; });
        Win again;
        QCOMPARE(again.Main()->Foot()->Rate()->Slider()->value(), rate);
        QCOMPARE(again.Main()->Foot()->Gain()->Slider()->value(), gain);
        QCOMPARE(again.Main()->Foot()->Rate()->Label()->text(), label);
    }

    // A restart, after a language change or a reset, ends the run as a close does: the rate and
    // volume of this run are stored (by the reset in the library it sets aside, which the next
    // start no longer reads but which keeps everything of the run).
    void restartStoresWhatACloseKeeps_data() {
        QTest::addColumn<bool>("reset");
        QTest::newRow("language change") << false;
        QTest::newRow("reset") << true;
    }
    void restartStoresWhatACloseKeeps() {
        QFETCH(bool, reset);
        constexpr int rate = 12;
        constexpr int gain = 27;
        const QString lang = CONFS->plang;
        // Earlier resets may have left libraries behind, so the test counts from here and expects
        // one more.
        const QStringList keptBefore = Database::KeptLibraries();
        {
            Win win;
            win.show();
            WDialog* asked = nullptr;
            // The page hands over its question through this signal. It is emitted within the click
            // or the language choice below, so the dialog is known right after.
            connect(win.Settings(), &SSettings::Asking, this, [&asked](WDialog* dialog) { asked = dialog; });
            win.Main()->Foot()->Rate()->Slider()->setValue(rate);
            win.Main()->Foot()->Gain()->Slider()->setValue(gain);
            if (reset)
                win.Settings()->reset->click();
            else
                win.Settings()->language->setCurrentText("Farsi");
            QVERIFY(asked);
            QPushButton* go = nullptr;
            // The button is found by its English text: choosing Farsi only asks for a restart and
            // does not translate the running window.
            for (QPushButton* button : asked->findChildren<QPushButton*>())
                if (button->text() == (reset ? "Reset DB" : "Restart"))
                    go = button;
            QVERIFY(go);
            go->click();
            QVERIFY(restart::Asked());
            QVERIFY(!win.isVisible());
            if (reset) {
                // The first entry is taken as the library just set aside. It must hold this run's
                // rate and volume, which shows they were stored before the file was moved.
                const QStringList kept = Database::KeptLibraries();
                QCOMPARE(kept.size(), keptBefore.size() + 1);
                QVERIFY(!QFileInfo::exists(Database::FilePath()));
                QCOMPARE(KeptConfig(kept.first(), "prate"), QByteArray::number(rate));
                QCOMPARE(KeptConfig(kept.first(), "pgain"), QByteArray::number(gain));
                // The world's library back in place for the tests that follow.
                QVERIFY(QFile::rename(kept.first(), Database::FilePath()));
                QVERIFY(Database::Open());
            }
        }
        QCOMPARE(Value("SELECT val FROM configs WHERE key='prate'").toByteArray(), QByteArray::number(rate));
        QCOMPARE(Value("SELECT val FROM configs WHERE key='pgain'").toByteArray(), QByteArray::number(gain));
        // The language row has stored Farsi; the earlier language is set again for what runs next.
        CONFS->Lang(lang);
    }
};

// Supplies main with the application object and runs the tests. A Q_OBJECT class defined in a
// source file needs its moc output included after it, or the build lacks the class's meta-object.
QTEST_MAIN(TestWin)
#include "tst_win.moc"
