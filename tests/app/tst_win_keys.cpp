// The main window's own input rules against the real engine: the seek, volume, rate and play keys,
// the side buttons, the full-screen toggles, dragging, the layout on resize and pausing when the
// window loses focus.
#include "WinPlayback.h"
#include "WinWorld.h"
#include "app/Win.h"
#include "base/Configs.h"
#include "library/MImage.h"
#include "library/SCourse.h"
#include "library/WContent.h"
#include "library/WSide.h"
#include "platform/PowerAssertion.h"
#include "playback/Decoder.h"
#include "playback/Player.h"
#include "support/MediaFixtures.h"
#include "ui/WFoot.h"
#include "ui/WGain.h"
#include "ui/WHead.h"
#include "ui/WMain.h"
#include "ui/WRate.h"
#include "widgets/BButton.h"
#include "widgets/WSlider.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMap>
#include <QtTest>

using namespace wintest;

namespace {

// Inputs travel through the data tables as plain int. QTest compares the type of each streamed
// value with the declared column type, so the rows spell out int(Left) and the like instead of
// streaming the enum.
enum Input { Left, Right, Back, Forward, Up, Down, Slower, Faster, MediaPlay };

// Keys go to the window itself and mouse clicks to the main view. QTest delivers both
// synchronously, so a caller can check the immediate effects on its next line.
void Send(Win& win, int input) {
    switch (input) {
    case Back: // a release the player view leaves to the window
        QTest::mouseClick(win.Main(), Qt::BackButton);
        break;
    case Forward:
        QTest::mouseClick(win.Main(), Qt::ForwardButton);
        break;
    case Slower:
        QTest::keyClick(&win, '[');
        break;
    case Faster:
        QTest::keyClick(&win, ']');
        break;
    default: {
        // An input with neither a case above nor an entry here would make value() return a zero
        // key, so a new Input needs one or the other.
        static const QMap<int, Qt::Key> keys{{Left, Qt::Key_Left},
                                             {Right, Qt::Key_Right},
                                             {Up, Qt::Key_Up},
                                             {Down, Qt::Key_Down},
                                             {MediaPlay, Qt::Key_MediaPlay}};
        QTest::keyClick(&win, keys.value(input));
        break;
    }
    }
}

// The slider an input moves: the volume for Up and Down, the rate for the brackets; none else.
QSlider* Moved(Win& win, int input) {
    // A null result tells playbackInput that the input acts on playback, so it skips both the
    // preset value and the slider checks.
    if (input == Up || input == Down)
        return win.Main()->Foot()->Gain()->Slider();
    if (input == Slower || input == Faster)
        return win.Main()->Foot()->Rate()->Slider();
    return nullptr;
}

// Counts the window layout's invalidations: taking the side panel out of the grid and putting it
// back is one.
class Relayouts : public QObject {
public:
    // The filter only observes. It has to be destroyed before the window or detached by QObject's
    // destructor; declaring it after the window in the test gives that order.
    explicit Relayouts(QWidget& window) { window.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        // The comparison adds 1 or 0. Returning false afterwards passes the event on, so the
        // window still performs the layout being counted.
        count += e->type() == QEvent::LayoutRequest;
        return false;
    }
    int count = 0;
};

// The side panel's place in the window's grid as row * 10 + column.
int Cell(Win& win) {
    auto* grid = qobject_cast<QGridLayout*>(win.layout());
    // getItemPosition leaves its outputs alone when the index is invalid, so a panel that is not
    // in the grid yields -11, which matches no real cell. Row 0, column 1 gives 1; row 1, column 0
    // gives 10.
    int row = -1, column = -1, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(win.Side()), &row, &column, &rows, &columns);
    return row * 10 + column;
}

} // namespace

// QtTest calls initTestCase once, init before every data row and cleanupTestCase at the end. Each
// test body builds its own Win, so rows share just the world, the long file's path and the global
// settings behind CONFS.
class TestWinKeys : public QObject {
    Q_OBJECT

    World world;
    // Filled in by SetUpPlayback; empty until initTestCase has run.
    QString longFile;

    // Callers wrap the result in QVERIFY, because a failed check inside a helper would return from
    // the helper and not from the test. Every title other than "Long" plays world.medium.
    WMedia* Play(Win& win, Reports& reports, const QString& title, int percent) {
        return PlayEntry(win, reports, title, title == "Long" ? longFile : world.medium, percent);
    }

private Q_SLOTS:
    void initTestCase() {
        // An empty string means success. A failure here makes QtTest skip all the test functions,
        // which could not run without the media.
        const QString error = SetUpPlayback(world, &longFile);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // The handlers under test write to these settings: the volume row that ends at 41 leaves pgain
    // at 41. Resetting them before each row, ahead of the Win built in the test body, keeps rows
    // independent of their order.
    void init() {
        CONFS->ppause = false;
        CONFS->pcont = false;
        CONFS->prate = 5;
        CONFS->pgain = 50;
    }

    void cleanupTestCase() { world.sim.reset(); }

    void playbackInput_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("percent"); // of the file in place
        QTest::addColumn<int>("at");      // position when the input comes
        QTest::addColumn<int>("input");
        // Rows whose input moves no slider carry -1, which is never read.
        QTest::addColumn<int>("from"); // the value of the slider the input moves, set first
        // "seek", "dropped" (no seek), "volume N" or "rate N" (the slider's value afterwards) or
        // "toggle" (pauses, and the same input plays again).
        QTest::addColumn<QString>("effect");
        // 4 - 10 = -6, which the test clamps to 0 before comparing it with the landing.
        QTest::newRow("left at 4 asks -6: the start") << "Long" << 100 << 4 << int(Left) << -1 << "seek";
        QTest::newRow("left at 25") << "Long" << 100 << 25 << int(Left) << -1 << "seek";
        QTest::newRow("right at 4") << "Long" << 100 << 4 << int(Right) << -1 << "seek";
        QTest::newRow("back button at 25") << "Long" << 100 << 25 << int(Back) << -1 << "seek";
        QTest::newRow("forward button at 4") << "Long" << 100 << 4 << int(Forward) << -1 << "seek";
        QTest::newRow("right beyond the end") << "Clip" << 100 << 4 << int(Right) << -1 << "dropped";
        QTest::newRow("forward beyond the end") << "Clip" << 100 << 4 << int(Forward) << -1 << "dropped";
        // The same key at the same position seeks in the row with the full file; here a quarter of
        // the file is in place, so the target near 14 lies past the available part.
        QTest::newRow("right beyond the downloaded part")
            << "Long" << 25 << 4 << int(Right) << -1 << "dropped";
        QTest::newRow("up raises the volume") << "Clip" << 100 << 1 << int(Up) << 40 << "volume 41";
        QTest::newRow("up at the top stays") << "Clip" << 100 << 1 << int(Up) << 100 << "volume 100";
        QTest::newRow("down lowers the volume") << "Clip" << 100 << 1 << int(Down) << 40 << "volume 39";
        QTest::newRow("[ slows down") << "Clip" << 100 << 1 << int(Slower) << 5 << "rate 4";
        QTest::newRow("[ at the slowest stays") << "Clip" << 100 << 1 << int(Slower) << 0 << "rate 0";
        QTest::newRow("] speeds up") << "Clip" << 100 << 1 << int(Faster) << 5 << "rate 6";
        QTest::newRow("media play pauses and plays")
            << "Long" << 100 << 2 << int(MediaPlay) << -1 << "toggle";
    }
    // The slider, toggle and seek effects each return early; the code after them handles "dropped"
    // alone.
    void playbackInput() {
        QFETCH(QString, title);
        QFETCH(int, percent);
        QFETCH(int, at);
        QFETCH(int, input);
        QFETCH(int, from);
        QFETCH(QString, effect);
        Win win;
        QSlider* moved = Moved(win, input);
        if (moved)
            moved->setValue(from);
        Reports reports(win.GetEngine());
        QVERIFY(Play(win, reports, title, percent));
        auto* decoder = static_cast<Decoder*>(win.GetEngine()); // linked in here
        WSlider* slider = win.Main()->Foot()->Position();
        // Of the positions in the table this applies to 25, where the slider jumps to 23. Jumping
        // straight to 25 would satisfy the wait below at once, before playback had got there.
        if (at > 6)
            slider->setValue(at - 2); // a jump gets there sooner; the rest plays
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() >= at, Scaled(20000));
        const int p = slider->value(); // the window's position: both change in the same slot
        // The target follows the position actually read, which may be past the requested one: at
        // 26, Left aims for 16. Volume, rate and toggle rows do not use it.
        const int target = input == Left || input == Back ? p - 10 : p + 10;
        // Checks the row's premise: if the target were already available, a seek would be
        // legitimate and the row would prove nothing.
        if (effect == "dropped")
            QVERIFY2(decoder->Available() < target, qPrintable(QString::number(decoder->Available())));
        // Taken before the input is sent, so reports from starting playback or from the jump above
        // are not mistaken for its result.
        const int mark = reports.seen.size();
        Send(win, input);
        if (moved) {
            // section(' ', 1) keeps what follows the first space: "volume 41" gives 41.
            const int expected = effect.section(' ', 1).toInt();
            QCOMPARE(moved->value(), expected);
            // Through the slider's own signal: the window's handler took the value.
            if (input == Up || input == Down) {
                QCOMPARE(int(CONFS->pgain), expected);
            } else {
                QCOMPARE(int(CONFS->prate), expected);
                // The rate slider counts tenths above 0.5: value 4 shows 0.9x, 5 shows 1.0x and 0
                // shows 0.5x.
                QCOMPARE(win.Main()->Foot()->Rate()->Label()->text(),
                         QString::asprintf("%01.1fx", expected * 0.1 + 0.5));
            }
            QVERIFY(win.IsPlaying());
            return;
        }
        if (effect == "toggle") {
            // Window, player and power assertion are all checked without waiting, so pausing has
            // to reach all three within the input's own handler.
            Player* player = decoder->GetPlayer();
            QVERIFY(!win.IsPlaying());
            QVERIFY(!player->Playing());
            QVERIFY(!win.Power().Held());
            Send(win, input);
            QVERIFY(win.IsPlaying());
            QVERIFY(player->Playing());
            // The flags alone would not show that playback resumed, so the position must also pass
            // the one it was paused at.
            const int paused = slider->value();
            QTRY_VERIFY_WITH_TIMEOUT(slider->value() > paused, Scaled(5000));
            return;
        }
        if (effect == "seek") {
            QTRY_VERIFY_WITH_TIMEOUT(reports.AfterSeek(mark) >= 0, Scaled(10000));
            // Keyframes lie a second apart: the landing is the one at or next to the target.
            const int landed = reports.AfterSeek(mark);
            // From 25 the target is 15 and a landing from 14 to 16 passes; from 4, Left may land
            // on 0 or 1.
            QVERIFY2(qAbs(landed - std::max(0, target)) <= 1,
                     qPrintable(QString("at %1 landed %2").arg(p).arg(landed)));
            return;
        }
        // No report arriving is hard to prove by waiting, so the test looks for a pending seek and
        // then issues one of its own to 1. The limit of 2 below is that target plus the one-second
        // keyframe spacing.
        QVERIFY(!decoder->SeekPending());
        // A seek asked for afterwards is the first one served: nothing was waiting before it.
        slider->setValue(1);
        QTRY_VERIFY_WITH_TIMEOUT(reports.AfterSeek(mark) >= 0, Scaled(10000));
        QVERIFY2(reports.AfterSeek(mark) <= 2, qPrintable(QString::number(reports.AfterSeek(mark))));
    }

    void fullScreenToggles_data() {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("expected");
        QTest::newRow("middle click on the view, normal") << false << "middle view" << true;
        QTest::newRow("middle click on the view, full") << true << "middle view" << false;
        // Together with the left click row, this pins the toggle to one button on one widget:
        // either input leaves the window normal.
        QTest::newRow("middle click on the side panel") << false << "middle side" << false;
        QTest::newRow("left click on the view") << false << "left view" << false;
        QTest::newRow("return, normal") << false << "return" << true;
        QTest::newRow("enter, full") << true << "enter" << false;
        QTest::newRow("escape, full") << true << "escape" << false;
        QTest::newRow("escape, normal") << false << "escape" << false;
    }
    // Input names are matched as text, and anything not listed falls through to Escape, so a
    // misspelled row would silently test that key.
    void fullScreenToggles() {
        QFETCH(bool, full);
        QFETCH(QString, input);
        QFETCH(bool, expected);
        Win win;
        if (full)
            win.showFullScreen();
        // Makes sure the starting state took hold; otherwise "enter, full" could reach its
        // expected normal state without having toggled anything.
        QCOMPARE(win.isFullScreen(), full);
        if (input == "middle view")
            QTest::mouseClick(win.Main(), Qt::MiddleButton);
        else if (input == "middle side")
            QTest::mouseClick(win.Side(), Qt::MiddleButton);
        else if (input == "left view")
            QTest::mouseClick(win.Main(), Qt::LeftButton);
        else if (input == "return")
            QTest::keyClick(&win, Qt::Key_Return);
        else if (input == "enter")
            QTest::keyClick(&win, Qt::Key_Enter);
        else
            QTest::keyClick(&win, Qt::Key_Escape);
        QCOMPARE(win.isFullScreen(), expected);
        // isVisibleTo asks whether the button would show if the header did, so the check does not
        // depend on the header being visible at that moment. The button must be hidden in full
        // screen.
        QCOMPARE(win.Main()->Head()->Full()->isVisibleTo(win.Main()->Head()), !expected);
    }

    void dragMovesOnlyOutsideFullScreen_data() {
        QTest::addColumn<bool>("full");
        QTest::newRow("normal") << false;
        QTest::newRow("full screen") << true;
    }
    void dragMovesOnlyOutsideFullScreen() {
        QFETCH(bool, full);
        Win win;
        if (full)
            win.showFullScreen();
        const QPoint before = win.pos();
        // Positions are given in global coordinates and mapped to the view on every call, because
        // the window moves during the drag and the same global point then has a different local
        // one. sendEvent delivers each event before returning.
        auto send = [&win](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held) {
            QMouseEvent e(type, QPointF(win.Main()->mapFromGlobal(global)), QPointF(global), button, held,
                          Qt::NoModifier);
            QApplication::sendEvent(win.Main(), &e);
        };
        const QPoint from = win.Main()->mapToGlobal(QPoint(200, 200));
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        // The two moves are offsets from the press point, not from each other. The window must end
        // 45,25 away; adding the offsets up would give 75,45.
        send(QEvent::MouseMove, from + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, from + QPoint(45, 25), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from + QPoint(45, 25), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(win.pos() - before, full ? QPoint() : QPoint(45, 25));
        // Once released, moving no longer drags.
        send(QEvent::MouseMove, from + QPoint(90, 90), Qt::NoButton, Qt::NoButton);
        QCOMPARE(win.pos() - before, full ? QPoint() : QPoint(45, 25));
    }

    // The layout changes between widths 650 and 651. Both sizes in each row lie on the same side
    // of that edge, and two rows end exactly on it.
    void resizeWithinModeKeepsSidePanel_data() {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::addColumn<bool>("hidden"); // the user closed the side panel first
        QTest::newRow("wide grows") << QSize(900, 600) << QSize(1200, 700) << false;
        QTest::newRow("wide shrinks to its edge") << QSize(900, 600) << QSize(651, 500) << false;
        QTest::newRow("wide, only taller") << QSize(900, 600) << QSize(900, 800) << false;
        QTest::newRow("wide, panel closed") << QSize(1000, 600) << QSize(760, 600) << true;
        QTest::newRow("narrow grows to its edge") << QSize(400, 600) << QSize(650, 600) << false;
        QTest::newRow("narrow shrinks") << QSize(640, 700) << QSize(352, 400) << false;
        QTest::newRow("narrow, panel closed") << QSize(500, 600) << QSize(600, 500) << true;
    }
    void resizeWithinModeKeepsSidePanel() {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        QFETCH(bool, hidden);
        Win win;
        win.resize(from);
        // Mode 1 is the narrow layout with the panel below the view, mode 0 the wide one with the
        // panel beside it. The mode comes from the first size alone, so a row whose sizes straddle
        // the edge would fail.
        const int mode = from.width() < 651 ? 1 : 0;
        QTRY_COMPARE_WITH_TIMEOUT(win.LayoutMode(), mode, Scaled(5000));
        if (hidden)
            win.SideTog();
        QCOMPARE(win.Side()->isVisible(), !hidden);
        // Checked for closed panels too: hiding the panel must leave it in its grid cell.
        const int cell = Cell(win);
        QCOMPARE(cell, mode == 0 ? 1 : 10);
        // The opening layout requests are done before counting starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Handling the first batch can post further requests; the wait and the second flush clear
        // those as well, so the count starts from zero with nothing queued.
        QTest::qWait(50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        Relayouts relayouts(win);
        win.resize(to);
        QTRY_COMPARE_WITH_TIMEOUT(win.size(), to, Scaled(5000));
        // Layout requests are posted, not sent, so one caused by the resize could still be on its
        // way when the size already matches.
        QTest::qWait(50);
        QCOMPARE(relayouts.count, 0);
        QCOMPARE(win.LayoutMode(), mode);
        QCOMPARE(Cell(win), cell);
        QCOMPARE(win.Side()->isVisible(), !hidden);
        // A closed panel takes no space, so the size sums below do not apply to it.
        if (hidden)
            return;
        // Narrow, the heights of view and panel plus a 1 pixel gap fill the window; wide, the view
        // alone spans the full height.
        QTRY_COMPARE_WITH_TIMEOUT(win.Main()->height() + (mode == 1 ? win.Side()->height() + 1 : 0),
                                  to.height(), Scaled(5000));
        if (mode == 0) {
            // The panel keeps its 350 pixels and the view takes the rest after the 1 pixel gap:
            // 849 at width 1200 and 300 at the edge of 651.
            QCOMPARE(win.Side()->width(), 350);
            QCOMPARE(win.Main()->width(), to.width() - 351);
        } else {
            QCOMPARE(win.Side()->width(), to.width());
            QVERIFY(win.Side()->geometry().top() > win.Main()->geometry().bottom());
        }
    }

    void pauseOnFocusLoss_data() {
        QTest::addColumn<bool>("ppause");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("pausedByHand");
        QTest::addColumn<QString>("switches");
        QTest::addColumn<bool>("expected"); // playing afterwards
        QTest::newRow("on: away pauses") << true << true << false << "away" << false;
        QTest::newRow("on: away and back resumes") << true << true << false << "away back" << true;
        // With the setting on, coming back starts playback even if the user had paused it; the
        // last row shows that with the setting off the manual pause stays.
        QTest::newRow("on: back resumes a manual pause") << true << true << true << "away back" << true;
        QTest::newRow("on: nothing loaded") << true << false << false << "away back" << false;
        QTest::newRow("off: away keeps playing") << false << true << false << "away" << true;
        QTest::newRow("off: back keeps a manual pause") << false << true << true << "away back" << false;
    }
    void pauseOnFocusLoss() {
        QFETCH(bool, ppause);
        QFETCH(bool, loaded);
        QFETCH(bool, pausedByHand);
        QFETCH(QString, switches);
        QFETCH(bool, expected);
        // Overrides the default from init, before the window is built.
        CONFS->ppause = ppause;
        Win win;
        Reports reports(win.GetEngine());
        QApplication::setActiveWindow(&win);
        // The window must be active first, or "away" would be no change and would trigger nothing.
        QTRY_VERIFY_WITH_TIMEOUT(win.isActiveWindow(), Scaled(5000));
        if (loaded)
            QVERIFY(Play(win, reports, "Long", 100));
        if (pausedByHand) {
            QTest::keyClick(&win, Qt::Key_Space);
            QVERIFY(!win.IsPlaying());
        }
        // The words are applied in order, each waiting until the activation has changed, so "away
        // back" gives two separate transitions. A null active window stands for the focus leaving
        // the application.
        for (const QString& to : switches.split(' ')) {
            QApplication::setActiveWindow(to == "back" ? &win : nullptr);
            QTRY_COMPARE_WITH_TIMEOUT(win.isActiveWindow(), to == "back", Scaled(5000));
        }
        Player* player = static_cast<Decoder*>(win.GetEngine())->GetPlayer();
        QCOMPARE(win.IsPlaying(), expected);
        // Both flags must hold for playing to count, while a paused row passes as soon as either
        // is false.
        QCOMPARE(player->Playing() && player->Running(), expected);
        QCOMPARE(win.Power().Held(), expected);
        if (!expected)
            return;
        // Really playing: the position moves on.
        WSlider* slider = win.Main()->Foot()->Position();
        const int p = slider->value();
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() > p, Scaled(5000));
    }
};

// Generates main() with the application object. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestWinKeys)
#include "tst_win_keys.moc"
