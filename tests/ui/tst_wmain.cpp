/*
 * Checks the player's main view and its parts: the stacked pages, the title bar, the footer, the
 * loading overlay and the choice of renderer. Except for beforeInit, tests of the whole view start
 * with Ready(), which builds and shows a fresh one held in `view`, and cleanup() destroys it, so
 * no view passes from one test or data row to the next. Tests of a single part put that part on
 * the stack. Idle time and playback are not waited for: the tests call Controls(), Loading(),
 * Paint() and Playing() themselves, in the place of timer and player.
 */
#include "Frames.h"

#include "app/Main.h"
#include "base/Edition.h"
#include "exams/MExam.h"
#include "library/MImage.h"
#include "library/MText.h"
#include "ui/MError.h"
#include "ui/MLoad.h"
#include "ui/MVideoC.h"
#include "ui/WFoot.h"
#include "ui/WGain.h"
#include "ui/WHead.h"
#include "ui/WMain.h"
#include "ui/WRate.h"
#include "widgets/BButton.h"
#include "widgets/LTime.h"
#include "widgets/WLoad.h"
#include "widgets/WLogo.h"

#include "support/OpenedUrls.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QVariantAnimation>
#include <QtTest>

#include <memory>

namespace {

// QIcon has no comparison of its own, so two icons are compared by the pixels they draw. Both
// sides need the same size and format, or equal pictures would count as different.
QImage IconImage(const QIcon& icon) {
    return icon.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
}

using frames::BufferRef;

} // namespace

// Receives the addresses the view would open in the browser.
class TestWMain : public QObject {
    Q_OBJECT

    std::unique_ptr<WMain> view;

    // A ready view in a window of its own, `size` large.
    WMain* Ready(QSize size = QSize(1000, 500)) {
        // Assigning also destroys a view left from an earlier call in the same test, and its child
        // pages go with it.
        view = std::make_unique<WMain>();
        view->resize(size);
        // Init takes the three pages and makes the view ready; before it Controls() does nothing.
        // The resize comes before show(), so the view opens at the size under test.
        view->Init(new MImage(view.get()), new MText(view.get()), new MExam(nullptr, view.get()));
        view->show();
        return view.get();
    }

    // The pointer moved onto `widget`, which is then what lies under it.
    static void Point(QWidget* widget, QPoint at) {
        QTest::mouseMove(widget, at);
        // Something lying above `widget` at this spot, a child of its own included, would be found
        // instead and fail the check, so `at` has to be a free spot of `widget`.
        QCOMPARE(QApplication::widgetAt(QCursor::pos()), widget);
    }

private Q_SLOTS:
    // QtTest calls this once, before the first test, so the views are built with the look already
    // applied; the sizes measured below can depend on it.
    void initTestCase() { Main::Look(*qApp); }
    // QtTest calls this after each test function and each data row, also after a failed one, so a
    // row that returns early leaves no view behind.
    void cleanup() { view.reset(); }

    // A download address in the loading message fits the box: shortened in the middle, whole in
    // the tooltip; a short one is shown as it is.
    void loadingAddressFitsTheBox_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("shortened");
        QTest::newRow("short") << QString("https://dl.example/a.vesk") << false;
        QTest::newRow("long") << "https://dl.example/" + QString("5e1d0c0ffee0000000000001/").repeated(6) +
                                     "end.vesk"
                              << true;
    }
    void loadingAddressFitsTheBox() {
        QFETCH(QString, address);
        QFETCH(bool, shortened);
        // U+200E, the left-to-right mark, keeps the number and the address in their own order
        // inside right-to-left text.
        const QChar m(0x200E);
        // arg(m) fills all three %1 places at once and arg(99) then the remaining %2, so `before`
        // ends with the mark that stands right in front of the address.
        const QString before = QString("Error %1%2%1 while downloading from %1").arg(m).arg(99);
        MLoad load;
        load.resize(800, 500);
        load.Show(0.5, before + address + m);
        QLabel* message = load.Message();
        // `load` is never shown, so isVisible() would be false whatever the label's state;
        // isVisibleTo() asks whether the label would appear if `load` did.
        QVERIFY(message->isVisibleTo(&load));
        QVERIFY(message->text().startsWith(before));
        QVERIFY(message->text().endsWith(m));
        // The address as displayed lies between the known start and the closing mark: mid() drops
        // `before`, chopped(1) the last mark.
        const QString shown = message->text().mid(before.size()).chopped(1);
        QCOMPARE(shown == address, !shortened);
        // The tooltip is filled only when something was cut, and then holds the address without
        // the marks.
        QCOMPARE(message->toolTip(), shortened ? address : QString());
        // The address alone may take 334 pixels, measured with the label's own font, so the limit
        // holds whatever font the platform gives.
        QVERIFY(message->fontMetrics().horizontalAdvance(shown) <= 350 - 16);
        if (shortened) {
            QVERIFY(shown.startsWith("https://dl.example/"));
            QVERIFY(shown.endsWith("end.vesk"));
            QVERIFY(shown.contains(QChar(0x2026)));
        }
        // A message without an address must clear the tooltip, or the long address of the message
        // before would stay on it.
        load.Show(0.5, QString("Loading"));
        QVERIFY(message->toolTip().isEmpty());
    }

    void beforeInit() {
        // This view never gets Init(), so it shows what the constructor alone has to provide.
        WMain main;
        main.resize(600, 400);
        QCOMPARE(main.objectName(), QString("main"));
        QCOMPARE(main.minimumSize(), QSize(250, 197));
        QVERIFY(main.testAttribute(Qt::WA_Hover));
        QCOMPARE(main.VideoSize(), QSize(1280, 720));
        QVERIFY(main.SideVisible());
        QVERIFY(!main.Ready());
        // A hidden widget gets its resize event only when shown, so the handler is called by hand.
        // It must accept a null event and take the size from the widget, here 600 by 400.
        main.resizeEvent(nullptr);
        QCOMPARE(main.Logo()->size(), QSize(600, 400));
        QCOMPARE(main.Head()->width(), 600);
        QCOMPARE(main.Head()->height(), 70);
        // Not ready: the controls do nothing.
        main.Controls(false);
        main.Controls(false);
        main.Controls(false);
        // Three idle ticks would hide the title bar of a ready view; here they must not even be
        // counted.
        QCOMPARE(main.HideCount(), 0);
        QVERIFY(!main.Head()->isHidden());
    }

    void stacking() {
        WMain* main = Ready();
        // The renderer's widget exists only after this call, later than the pages, and still has
        // to end up beneath them.
        main->PrepareRenderer(false, 1);
        // Qt keeps sibling widgets in children() in stacking order, the lowest first, so the index
        // tells what covers what.
        const QObjectList children = main->children();
        const QList<QObject*> order{main->RendererWidget(), main->Picture(), main->Load(),  main->Exam(),
                                    main->Text(),           main->Side(),    main->Error(), main->Foot(),
                                    main->Logo(),           main->Head()};
        // The indexes must rise strictly. As indexOf gives -1 for an object that is no child, and
        // the first index must be 0, this also proves that all ten are children of the view.
        for (int i = 1; i < order.size(); ++i)
            QVERIFY2(children.indexOf(order[i - 1]) < children.indexOf(order[i]),
                     qPrintable(QString::number(i)));
        QCOMPARE(children.indexOf(order.first()), 0);
    }

    void initialState() {
        WMain* main = Ready();
        QVERIFY(main->Ready());
        QVERIFY(!main->FooterAllowed());
        // isHidden() reads the widget's own state, so it tells a page that was hidden from one
        // that merely is not on the screen yet.
        for (QWidget* hidden : {static_cast<QWidget*>(main->Load()), static_cast<QWidget*>(main->Error()),
                                static_cast<QWidget*>(main->Exam()), static_cast<QWidget*>(main->Text()),
                                static_cast<QWidget*>(main->Picture()), static_cast<QWidget*>(main->Foot()),
                                static_cast<QWidget*>(main->Side())})
            QVERIFY2(hidden->isHidden(), hidden->metaObject()->className());
        QVERIFY(main->Logo()->isVisible());
        QVERIFY(main->Head()->isVisible());
        auto* text = qobject_cast<MText*>(main->Text());
        QVERIFY(text);
        QCOMPARE(text->layoutDirection(), Qt::RightToLeft);
        // Links go through the desktop's allow-list, never followed by the page itself.
        QVERIFY(!text->openLinks());
        QCOMPARE(text->document()->documentMargin(), 20.0);
        QCOMPARE(main->Side()->size(), QSize(34, 34));
        // The idle picture paints black over everything below it.
        const QImage idle = main->Logo()->grab().toImage();
        QCOMPARE(QColor(idle.pixel(3, 3)), QColor(Qt::black));
    }

    void geometry_data() {
        QTest::addColumn<QSize>("view");
        QTest::addColumn<QSize>("video");
        QTest::addColumn<QRect>("rect");
        // The view's height is the limit: 500 * 1280 / 720 = 888.9, rounded to a width of 889. The
        // 111 pixels left over give a left bar of 55 and a right one of 56.
        QTest::newRow("bars left and right")
            << QSize(1000, 500) << QSize(1280, 720) << QRect(55, 0, 889, 500);
        // Here the width is the limit: 1000 * 720 / 1280 = 562.5, rounded up to a height of 563,
        // and (800 - 563) / 2 gives a top bar of 118 whole pixels.
        QTest::newRow("bars above and below")
            << QSize(1000, 800) << QSize(1280, 720) << QRect(0, 118, 1000, 563);
        QTest::newRow("exact fit") << QSize(640, 360) << QSize(1280, 720) << QRect(0, 0, 640, 360);
        QTest::newRow("portrait video") << QSize(400, 400) << QSize(720, 1280) << QRect(87, 0, 225, 400);
    }
    void geometry() {
        QFETCH(QSize, view);
        QFETCH(QSize, video);
        QFETCH(QRect, rect);
        WMain* main = Ready(view);
        main->SetVideoSize(video.width(), video.height());
        main->PrepareRenderer(false, 1);
        main->Renderer()->Show(video.width(), video.height());
        // The view keeps its size, so Qt sends no resize event for the new video; calling the
        // handler lays the view out again.
        main->resizeEvent(nullptr);
        QCOMPARE(main->VideoRect(), rect);
        QCOMPARE(main->RendererWidget()->geometry(), rect);
        // The target is in the coordinates of the renderer's widget, which already lies at the
        // video's place, so it starts at 0,0. Adding the bars here would shift the picture twice.
        QCOMPARE(static_cast<MVideoC*>(main->Renderer())->Target(), QRect(QPoint(0, 0), rect.size()));
        for (QWidget* page : {static_cast<QWidget*>(main->Load()), static_cast<QWidget*>(main->Exam()),
                              static_cast<QWidget*>(main->Text()), static_cast<QWidget*>(main->Picture()),
                              static_cast<QWidget*>(main->Error()), static_cast<QWidget*>(main->Logo())})
            QCOMPARE(page->size(), view);
        QCOMPARE(main->Head()->width(), view.width());
        // In a view of 1000 by 500 the button stands at 952,452; being 34 pixels wide and high, it
        // keeps 14 from the right and bottom edges.
        QCOMPARE(main->Side()->pos(), QPoint(view.width() - 48, view.height() - 48));
        QCOMPARE(main->Foot()->geometry(), QRect(0, view.height() - 125, view.width(), 125));
    }

    void idlePictureKeepsBelowTheTitleBar_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("full"); // whether there is room for the logo's full size
        QTest::newRow("the view's least height") << 197 << false;
        QTest::newRow("a little more") << 240 << false;
        QTest::newRow("half of a 700 px window") << 350 << true;
        QTest::newRow("tall") << 700 << true;
    }
    // With the program's own look, whatever the height: the logo, the name and the version lie in
    // the view below the title bar, none over another, each as tall as its text asks.
    void idlePictureKeepsBelowTheTitleBar() {
        QFETCH(int, height);
        QFETCH(bool, full);
        WMain* main = Ready(QSize(600, height));
        QVERIFY(QTest::qWaitForWindowExposed(main));
        // Lets pending layout work finish before positions are read.
        QApplication::processEvents();
        WLogo* idle = main->Logo();
        QVERIFY(idle->isVisible());
        QVERIFY(idle->LogoSide() > 0);
        // The title bar takes 70 pixels, so a view 197 high leaves 127 for logo, name and version,
        // and the logo has to shrink. At 350 there are 280 and it keeps its full side of 110.
        QCOMPARE(idle->LogoSide() == 110, full);
        const QRect free(0, main->Head()->height(), main->width(), main->height() - main->Head()->height());
        // `below` is the first free row under the parts seen so far. The labels come in the order
        // in which they are children, which therefore has to be their order from top to bottom.
        int below = free.top();
        for (QLabel* part : idle->findChildren<QLabel*>()) {
            if (!part->isVisible())
                continue;
            const QRect at(part->mapTo(main, QPoint()), part->size());
            QVERIFY2(free.contains(at), qPrintable(QString("%1 at %2,%3 %4x%5")
                                                       .arg(part->text())
                                                       .arg(at.x())
                                                       .arg(at.y())
                                                       .arg(at.width())
                                                       .arg(at.height())));
            QVERIFY(at.top() >= below);
            // QRect::bottom() is the last row inside the rectangle: a part at 100 that is 20 high
            // has its bottom at 119, so the next may start at 120.
            below = at.bottom() + 1;
            // A label without text, such as one that shows only a picture, has no line of text to
            // make room for.
            if (!part->text().isEmpty())
                QVERIFY(part->height() >= QFontMetrics(part->font()).height());
        }
    }

    // This test's platform gives no OpenGL (no display to ask; see its CMake entry): the painter
    // draws even when the setting asks for OpenGL, and asking again keeps it.
    void rendererFollowsSettings() {
        WMain* main = Ready();
        QVERIFY(!main->Renderer());
        // The first call makes the renderer. A second one with the same settings must give back
        // the same object, and with it the frame it holds.
        MVideo* first = main->PrepareRenderer(false, 1);
        QVERIFY(dynamic_cast<MVideoC*>(first));
        QCOMPARE(main->PrepareRenderer(false, 1), first);
        MVideo* wanted = main->PrepareRenderer(true, 2);
        QVERIFY(dynamic_cast<MVideoC*>(wanted));
        QVERIFY(!main->RendererGpu());
        QCOMPARE(main->RendererQuality(), 2);
        // The wish for OpenGL was not met, yet repeating it must not count as a change: a
        // comparison with RendererGpu() alone would find a difference at each call.
        QCOMPARE(main->PrepareRenderer(true, 2), wanted);
    }

    void controlsHideAtThirdTick_data() {
        QTest::addColumn<bool>("footerAllowed");
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("window, footer allowed") << true << false;
        QTest::newRow("full screen") << true << true;
        QTest::newRow("footer not allowed") << false << false;
    }
    void controlsHideAtThirdTick() {
        QFETCH(bool, footerAllowed);
        QFETCH(bool, fullScreen);
        WMain* main = Ready();
        if (fullScreen)
            main->showFullScreen();
        main->SetFooterAllowed(footerAllowed);
        // Controls(true) stands for activity and sets the count back to 0; Controls(false) is an
        // idle tick that adds one. The bars go when the count reaches 3.
        main->Controls(true);
        // The title bar comes up whether or not the footer is allowed; the footer needs both the
        // activity and the permission.
        QCOMPARE(main->Foot()->isVisible(), footerAllowed);
        QVERIFY(main->Head()->isVisible());
        main->Controls(false);
        main->Controls(false);
        QCOMPARE(main->Foot()->isVisible(), footerAllowed);
        QVERIFY(main->Head()->isVisible());
        main->Controls(false);
        QVERIFY(!main->Foot()->isVisible());
        QVERIFY(!main->Head()->isVisible());
        // Only full screen hides the pointer along with the bars.
        QCOMPARE(main->cursor().shape(), fullScreen ? Qt::BlankCursor : Qt::ArrowCursor);
        // The counter goes on past 3 and nothing changes until activity.
        main->Controls(false);
        QCOMPARE(main->HideCount(), 4);
        QVERIFY(!main->Head()->isVisible());
        main->Controls(true);
        QCOMPARE(main->HideCount(), 0);
        QCOMPARE(main->Foot()->isVisible(), footerAllowed);
        QVERIFY(main->Head()->isVisible());
        QCOMPARE(main->cursor().shape(), Qt::ArrowCursor);
    }

    void activityRestartsTheCount() {
        WMain* main = Ready();
        main->SetFooterAllowed(true);
        main->Controls(false);
        main->Controls(false);
        // There are four idle ticks in all, but two on each side of this call: the count goes 1,
        // 2, 0, 1, 2 and never reaches 3.
        main->Controls(true);
        main->Controls(false);
        main->Controls(false);
        QVERIFY(main->Head()->isVisible());
        QVERIFY(main->Foot()->isVisible());
    }

    void footerStaysWhileInUse_data() {
        QTest::addColumn<QString>("use");
        QTest::addColumn<bool>("stays");
        QTest::newRow("pointer on the play button") << "point play" << true;
        QTest::newRow("pointer on the footer's free part") << "point footer" << true;
        QTest::newRow("pointer above the footer") << "point view" << false;
        QTest::newRow("focus on the play button") << "focus play" << true;
        QTest::newRow("focus on the side button") << "focus side" << true;
        QTest::newRow("focus outside the footer") << "focus outside" << false;
    }
    // The idle ticks hide the footer and the title bar only once the footer is left alone; then
    // three more ticks do.
    void footerStaysWhileInUse() {
        QFETCH(QString, use);
        QFETCH(bool, stays);
        WMain* main = Ready();
        auto* outside = new QPushButton("outside", main); // a control of the view, not the footer's
        // The button overlaps the title bar's lower rows, but as the view's newest child it is
        // stacked on top, so the point 5,5 in it, which is 15,65 in the view, still finds it.
        outside->move(10, 60);
        outside->resize(100, 30);
        outside->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        // Keyboard focus takes effect only in an active window, so the focus rows depend on this
        // wait.
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        // The idle picture fills the view and is stacked above the footer, so left visible it
        // would come between the pointer and the footer's widgets.
        main->Logo()->hide(); // as while a medium plays
        main->SetFooterAllowed(true);
        main->Controls(true);
        WFoot* foot = main->Foot();
        QVERIFY(foot->isVisible());
        // Gives the rows the same start, as the pointer may still lie where an earlier row left
        // it. The row "point view" matches none of the cases below and keeps this position.
        Point(outside, QPoint(5, 5));
        if (use == "point play")
            Point(foot->Play(), foot->Play()->rect().center());
        else if (use == "point footer")
            Point(foot, QPoint(foot->width() / 2, 10));
        else if (use == "focus play")
            foot->Play()->setFocus(Qt::TabFocusReason);
        else if (use == "focus side")
            foot->Side()->setFocus(Qt::TabFocusReason);
        else if (use == "focus outside")
            outside->setFocus(Qt::TabFocusReason);
        // Five ticks are two more than hiding takes, so a footer that is still visible was kept by
        // its use.
        for (int tick = 0; tick < 5; ++tick)
            main->Controls(false);
        QCOMPARE(foot->isVisible(), stays);
        QCOMPARE(main->Head()->isVisible(), stays);
        if (!stays)
            return;
        // Left alone again, it goes at the third tick.
        Point(outside, QPoint(5, 5));
        // Pointer and focus both have to leave, as either one keeps the footer. The five ticks
        // during use must not count: two more leave it visible and the third hides it.
        outside->setFocus(Qt::TabFocusReason);
        main->Controls(false);
        main->Controls(false);
        QVERIFY(foot->isVisible());
        main->Controls(false);
        QVERIFY(!foot->isVisible());
        QVERIFY(!main->Head()->isVisible());
    }

    void loading_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("overlay");
        QTest::addColumn<bool>("message");
        QTest::newRow("start") << 0.0 << "" << true << false;
        QTest::newRow("progress") << 0.4 << "" << true << false;
        QTest::newRow("waiting for the network") << 0.2 << "Waiting for the network" << true << true;
        QTest::newRow("done") << 1.0 << "" << false << false;
    }
    void loading() {
        QFETCH(double, x);
        QFETCH(QString, text);
        QFETCH(bool, overlay);
        QFETCH(bool, message);
        WMain* main = Ready();
        // An error is put up first, because Loading() has to take it away.
        main->Error()->Show(11, 2, QString());
        QVERIFY(main->Error()->isVisible());
        // With an overlay and a message already up, the "done" row proves that 1.0 closes it, and
        // the rows without a text prove that an old message is removed.
        main->Loading(0.1, "earlier");
        main->Loading(x, text);
        QVERIFY(!main->Logo()->isVisible());
        QVERIFY(!main->Error()->isVisible());
        QCOMPARE(main->Load()->isVisible(), overlay);
        QCOMPARE(main->Load()->Shown(), overlay);
        QCOMPARE(main->Load()->Spinner()->isVisible(), overlay);
        // Hiding alone is not enough: a spinner left running would keep its timer busy behind a
        // closed overlay.
        QCOMPARE(main->Load()->Spinner()->Animation()->state() == QAbstractAnimation::Running, overlay);
        QCOMPARE(main->Load()->Message()->isVisible(), message);
        QCOMPARE(main->Load()->HelpButton()->isVisible(), message);
        // Text and progress are compared only while the overlay is up; once it has closed, the
        // test asks nothing of them.
        if (overlay) {
            QCOMPARE(main->Load()->Message()->text(), text);
            QCOMPARE(main->Load()->Spinner()->Progress(), x);
        }
    }

    void firstFrameEndsLoading() {
        WMain* main = Ready();
        main->PrepareRenderer(false, 1);
        main->Renderer()->Show(1280, 720);
        main->resizeEvent(nullptr);
        // Progress 0 opens the overlay, and no call with 1.0 follows: the arrival of a frame has
        // to end the loading by itself.
        main->Loading(0, QString());
        QVERIFY(main->Load()->isVisible());
        AVFrame* frame = frames::Rgb(64, 36, [](int, int) { return qRgb(200, 0, 0); });
        main->Paint(frame);
        QVERIFY(!main->Load()->isVisible());
        QVERIFY(!main->Load()->Shown());
        QCOMPARE(main->Load()->Spinner()->Animation()->state(), QAbstractAnimation::Stopped);
        // This is the same pointer, not a copy: Paint() hands the frame over to the renderer, and
        // the caller must not free it.
        QCOMPARE(main->Renderer()->Frame(), frame);
    }

    void frameWithoutRendererIsFreed() {
        WMain* main = Ready();
        AVFrame* frame = frames::Rgb(8, 8, [](int, int) { return qRgb(1, 2, 3); });
        // `watch` holds a second reference to the frame's buffer, hence the count of 2. It stays
        // valid after the frame is freed, so the count can still be read then.
        BufferRef watch(frame);
        QCOMPARE(watch.Count(), 2);
        // Paint() takes the frame over even with no renderer to pass it to, so `frame` must not be
        // touched after this call. The count falling to 1 shows that the frame's own reference is
        // gone.
        main->Paint(frame);
        QCOMPARE(watch.Count(), 1);
    }

    void hideAll() {
        WMain* main = Ready();
        main->PrepareRenderer(false, 1);
        main->Renderer()->Show(1280, 720);
        main->SetFooterAllowed(true);
        main->Controls(true);
        main->Loading(0.5, "text");
        // The error has to come after Loading(), which would hide it again.
        main->Error()->Show(700, -5, QString());
        // These are hidden in a fresh view, so they are shown by hand to give HideAll() something
        // to undo.
        for (QWidget* w : {static_cast<QWidget*>(main->Exam()), static_cast<QWidget*>(main->Text()),
                           static_cast<QWidget*>(main->Picture()), static_cast<QWidget*>(main->Side())})
            w->show();
        QVERIFY(main->Foot()->isVisible());
        QVERIFY(main->RendererWidget()->isVisible());
        main->HideAll();
        QVERIFY(!main->FooterAllowed());
        for (QWidget* w : {static_cast<QWidget*>(main->Load()), static_cast<QWidget*>(main->Error()),
                           static_cast<QWidget*>(main->Exam()), static_cast<QWidget*>(main->Text()),
                           static_cast<QWidget*>(main->Picture()), static_cast<QWidget*>(main->Foot()),
                           static_cast<QWidget*>(main->Side()), main->RendererWidget()})
            QVERIFY2(!w->isVisible(), w->metaObject()->className());
        QCOMPARE(main->Load()->Spinner()->Animation()->state(), QAbstractAnimation::Stopped);
        // The width of 1280 set above is gone, so the renderer was reset and not merely hidden.
        QCOMPARE(main->Renderer()->Width(), 0);
        QVERIFY(main->Head()->isVisible());
        // The footer stays away until it is allowed again.
        main->Controls(true);
        QVERIFY(!main->Foot()->isVisible());
    }

    void sideIcons_data() {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<QString>("icon");
        // `narrow` matters only while the side is visible: both hidden rows expect the same icon.
        QTest::newRow("hidden") << false << false << ":/img/side.svg";
        QTest::newRow("hidden, narrow") << false << true << ":/img/side.svg";
        QTest::newRow("wide") << true << false << ":/img/side_on.svg";
        QTest::newRow("narrow") << true << true << ":/img/side_on_v.svg";
    }
    void sideIcons() {
        QFETCH(bool, visible);
        QFETCH(bool, narrow);
        QFETCH(QString, icon);
        WMain* main = Ready();
        main->SetSideVisible(visible);
        main->SetNarrow(narrow);
        // Puts the icon for the two states set above on both buttons, the view's own and the
        // footer's, which must not differ.
        main->SideIcons();
        const QImage want = IconImage(QIcon(icon));
        QCOMPARE(IconImage(main->Side()->icon()), want);
        QCOMPARE(IconImage(main->Foot()->Side()->icon()), want);
    }

    void footerLayout() {
        WMain* main = Ready();
        WFoot* foot = main->Foot();
        QCOMPARE(foot->height(), 125);
        // Before a range is set, 0 is the slider's only position.
        QCOMPARE(foot->Position()->maximum(), 0);
        // With tracking off, valueChanged comes when a dragged handle is released, not at each
        // step of the drag.
        QVERIFY(!foot->Position()->hasTracking());
        QCOMPARE(foot->Play()->size(), QSize(42, 42));
        QCOMPARE(foot->Side()->size(), QSize(42, 42));
        QCOMPARE(foot->Gain()->Slider()->value(), 50);
        QVERIFY(foot->ChapterLabel()->isHidden());
        // The footer is brought up before positions are compared, since the layout of a hidden
        // widget may not have placed its children yet.
        main->SetFooterAllowed(true);
        main->Controls(true);
        // Left to right along the bottom row: play, volume, ..., rate, side.
        QVERIFY(foot->Play()->x() < foot->Gain()->x());
        QVERIFY(foot->Gain()->x() < foot->Rate()->x());
        QVERIFY(foot->Rate()->x() < foot->Side()->x());
        QVERIFY(foot->Time()->y() < foot->Position()->y());
        QVERIFY(foot->Position()->y() < foot->Play()->y());
    }

    void playIcon() {
        WFoot foot;
        // The icon shows what a click would do, not the present state: while playing it is the
        // pause sign.
        foot.ShowPlaying(true);
        QCOMPARE(IconImage(foot.Play()->icon()), IconImage(QIcon(":/img/pause.svg")));
        foot.ShowPlaying(false);
        QCOMPARE(IconImage(foot.Play()->icon()), IconImage(QIcon(":/img/play.svg")));
    }

    void footerPlaying_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("chapter"); // empty: the chapter label is hidden
        // A chapter runs from its start up to the start of the next: 10 is already "Opening", 45
        // lies between 30 and 60 and gives "Second part", and 500 is past the last start, so
        // "Closing" holds. At 5 none has begun.
        QTest::newRow("before the first chapter") << 5 << "";
        QTest::newRow("first chapter") << 10 << "Opening";
        QTest::newRow("second chapter") << 45 << "Second part";
        QTest::newRow("last chapter") << 500 << "Closing";
    }
    void footerPlaying() {
        QFETCH(int, position);
        QFETCH(QString, chapter);
        const Chapters chapters{{"Opening", 10}, {"Second part", 30}, {"Closing", 60}};
        WFoot foot;
        // The range comes first, as QSlider would otherwise clamp the positions to its old maximum
        // of 0.
        foot.Position()->setRange(0, 600);
        foot.SetChapters(&chapters);
        // The slider keeps the address and not a copy, so the list has to outlive its use;
        // `chapters` is declared before `foot` and so destroyed after it.
        QCOMPARE(foot.Position()->ChapterList(), &chapters);
        foot.Time()->SetDuration(600);
        QSignalSpy changes(foot.Position(), &QSlider::valueChanged);
        foot.Playing(position);
        QCOMPARE(foot.Position()->value(), position);
        // Playback moves the handle without valueChanged, so a listener can take that signal for a
        // move of the user's own.
        QCOMPARE(changes.count(), 0);
        QCOMPARE(foot.Time()->Position(), position);
        // `foot` is never shown, so isVisible() would be false in all rows; isHidden() reads the
        // label's own state.
        QCOMPARE(foot.ChapterLabel()->isHidden(), chapter.isEmpty());
        // U+200F, the right-to-left mark, makes the title run from right to left even when it
        // starts with Latin letters.
        if (!chapter.isEmpty())
            QCOMPARE(foot.ChapterLabel()->text(), QChar(0x200F) + chapter);
    }

    void chapterLabelFollowsAndHides() {
        const Chapters chapters{{"Opening", 0}, {"Second part", 30}};
        WFoot foot;
        foot.Position()->setRange(0, 100);
        foot.SetChapters(&chapters);
        foot.Playing(40);
        QCOMPARE(foot.ChapterLabel()->text(), QChar(0x200F) + QString("Second part"));
        // Going back has to find the earlier chapter again, so a search that only steps forward
        // from the last one would not do.
        foot.Playing(3);
        QCOMPARE(foot.ChapterLabel()->text(), QChar(0x200F) + QString("Opening"));
        // Taking the list away hides the label at once, without waiting for the next position, and
        // later positions must not bring it back.
        foot.SetChapters(nullptr);
        QVERIFY(foot.ChapterLabel()->isHidden());
        foot.Playing(40);
        QVERIFY(foot.ChapterLabel()->isHidden());
        // A long title is cut to 300 pixels.
        const Chapters longer{{QString(200, 'W'), 0}};
        foot.SetChapters(&longer);
        foot.Playing(1);
        // A cut title ends in an ellipsis, and the width limit includes both that and the leading
        // mark.
        QVERIFY(foot.ChapterLabel()->text().endsWith(QChar(0x2026)));
        QVERIFY(foot.ChapterLabel()->fontMetrics().horizontalAdvance(foot.ChapterLabel()->text()) <= 300);
    }

    void heldHandleIsNotMoved() {
        WFoot foot;
        foot.resize(600, 125);
        foot.Position()->setRange(0, 100);
        foot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&foot));
        WSlider* slider = foot.Position();
        // A point near the left end, where the handle stands at value 0.
        const QPoint at(2, slider->height() / 2);
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(foot.Dragging());
        // sliderPosition() is where the handle is; with tracking off, value() stays behind during
        // a drag and would not show whether the handle was moved.
        const int held = slider->sliderPosition();
        foot.Playing(70);
        QCOMPARE(slider->sliderPosition(), held);
        // The time display goes on with playback while the handle is held.
        QCOMPARE(foot.Time()->Position(), 70);
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(!foot.Dragging());
        // Once released, the handle follows playback again from the very next position.
        foot.Playing(71);
        QCOMPARE(slider->value(), 71);
    }

    void title() {
        WFoot foot;
        foot.SetTitle("Lesson one");
        QCOMPARE(foot.Title()->text(), QChar(0x200F) + QString("Lesson one"));
        QCOMPARE(foot.Title()->styleSheet(), QString("font-size: 17px; font-weight: bold"));
    }

    void head() {
        WHead head;
        QCOMPARE(head.objectName(), QString("HEAD"));
        QCOMPARE(head.height(), 70);
        // Max and Norm serve opposite window states, and a new title bar starts with Norm hidden.
        QVERIFY(head.Norm()->isHidden());
        const QList<BButton*> buttons{head.Pin(),  head.Min(),  head.Max(),
                                      head.Norm(), head.Full(), head.Close()};
        // Matched to `buttons` by index, so a button added there needs its tooltip at the same
        // place here.
        const QStringList tips{"Always on Top", "Minimize", "Maximize", "Normalize", "Full Screen", "Exit"};
        for (int i = 0; i < buttons.size(); ++i) {
            QCOMPARE(buttons[i]->size(), QSize(26, 26));
            QCOMPARE(buttons[i]->iconSize(), QSize(16, 16));
            QCOMPARE(buttons[i]->toolTip(), tips[i]);
        }
        head.Pinned(true);
        QCOMPARE(IconImage(head.Pin()->icon()), IconImage(QIcon(":/img/pin_on.svg")));
        head.Pinned(false);
        QCOMPARE(IconImage(head.Pin()->icon()), IconImage(QIcon(":/img/pin.svg")));
        QCOMPARE(head.App()->text(), QCoreApplication::applicationName());
    }

    void browserAddresses() {
        // Has to exist before the clicks, so that it receives the addresses; they are then listed
        // in the order of the clicks.
        OpenedUrls sink;
        WHead head;
        QTest::mouseClick(head.App(), Qt::LeftButton);
        MLoad load;
        load.HelpButton()->click();
        QCOMPARE(sink.urls.size(), 2);
        QCOMPARE(sink.urls[0].toString(), "https://" + Edition::Current().webHost.mid(4) + "/");
        QCOMPARE(sink.urls[1].toString(), "https://" + Edition::Current().webHost + "/player/");
    }
};

QTEST_MAIN(TestWMain)
#include "tst_wmain.moc"
