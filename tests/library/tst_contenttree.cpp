/*
 * Drives the pane frames, the course page and its segments and contents with simulated clicks,
 * keys, touches and events, then compares what shows. The library, the shared settings and the GUI
 * are set up once; the settings and the download table are put back before each test and data row.
 * Most tests build a course in a host window, act through the page's own widgets and read hidden
 * flags, pixels, or the host's lists of started, queued and removed contents. Work that the page
 * leaves to timers, layouts or its first paint is awaited with the QTRY macros.
 */
#include "TreeFixture.h"

#include "app/Main.h"
#include "base/Configs.h"
#include "base/Database.h"
#include "library/Icon.h"
#include "library/Links.h"
#include "library/Metrics.h"
#include "library/SCourse.h"
#include "library/WAction.h"
#include "library/WContent.h"
#include "widgets/BButton.h"
#include "widgets/WDialog.h"
#include "widgets/WLoad.h"

#include "support/Gui.h"
#include "support/OpenedUrls.h"
#include "support/ScratchLibrary.h"

#include <QDesktopServices>
#include <QGestureEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QSqlQuery>
#include <QTapAndHoldGesture>
#include <QTemporaryDir>
#include <QTimer>
#include <QTouchDevice>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

namespace {

// Compared with the style sheet of a marked content as a plain string, so even a change of spacing
// there makes markHoldsTheSegmentOpen fail.
const QString kMarked =
    "WContent {background: #223333} #name {font-weight: bold} #desc, #time, #name {color: #FFF}";

// Turns a pixmap into bytes that can be compared. A null pixmap gives an empty array, so two
// missing icons would count as equal; tests that compare icons need another check that the icon is
// there.
QByteArray Png(const QPixmap& pixmap) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixmap.toImage().save(&buffer, "PNG");
    return bytes;
}

// A search page that only records what it is asked to filter.
class CountingPane : public WSPane {
public:
    // One item for each call, in order, so a test can check how often a search ran as well as its
    // text.
    QStringList calls;
    void Search(const QString& text) override { calls.append(text); }
};

// The layout course with its first segment unfolded, on screen; its medium "intro", or null.
WMedia* ShowIntro(TreeHost& host, const QString& dir) {
    host.Build(LoadCourse("layout.json"), dir);
    // Shows the body directly, without a click on the segment's head.
    host.Segment("First")->body->show();
    host.show();
    // Null covers both a window that did not appear and a content of another kind, so callers
    // check the result before they use it.
    return QTest::qWaitForWindowExposed(&host) ? qobject_cast<WMedia*>(host.Content(2)) : nullptr;
}

// A search pane alone in a window of its own.
struct SearchWindow {
    QWidget window;
    // Made without a parent; the layout hands it to the window, which then deletes it.
    CountingPane* pane = new CountingPane;

    SearchWindow() {
        (new QVBoxLayout(&window))->addWidget(pane);
        // A pane starts out hidden, so showing the window alone would leave it out.
        pane->show();
    }
    // Shows the window and opens the search row with its button; false when the window never
    // became active.
    bool Open() {
        window.show();
        // Waits for an active window, not just an exposed one, because keyboard focus depends on
        // it.
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        QTest::mouseClick(pane->find, Qt::LeftButton);
        return true;
    }
};

// "+welcome -[Zeta] +setup ...": every element of the page in order, + when not hidden.
QString Shown(const SCourse& page) {
    // Lists children depth first, so a segment comes right before its own contents. The sign
    // follows the element's own hidden flag, not what is on screen: contents of a folded segment
    // still get a plus, and an unfiltered page reads plus throughout. Segment names keep their
    // case, while contents carry their lower-cased name.
    QStringList parts;
    for (WSearch* element : page.content->findChildren<WSearch*>()) {
        const bool segment = qobject_cast<WSegment*>(element);
        parts.append(QString(element->isHidden() ? "-" : "+") +
                     (segment ? "[" + element->name + "]" : element->name));
    }
    return parts.join(' ');
}

// A negative size means no file at all, and zero an empty one. The folder must exist already. A
// failed check in here ends only this helper; the calling test goes on.
void MakeFile(const QString& path, int bytes) {
    if (bytes < 0)
        return;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(QByteArray(bytes, 'v')), qint64(bytes));
}

// Matches the whole text of the entry and gives null when it is absent, so callers test the result
// before they trigger it.
QAction* Find(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The sizes are those declared for the normal file and the low one, in that order. The id is
// fixed, so a course should hold just one such medium.
QJsonObject Lecture(int normal, int low, const QString& name = "Lecture") {
    return {{"type", "vid"}, {"_id", "0123456789abcdef01234567"}, {"name", name},
            {"stat", 1},     {"size", QJsonArray{normal, low}},   {"cdn", QJsonArray{1, 2}}};
}

// A course of `segments` segments named "part S", each followed by `perSegment` - 1 contents made
// by `content(s, n)` (n from 1); every item gets its own 24-digit id.
QJsonArray PartsCourse(int segments, int perSegment, const std::function<QJsonObject(int, int)>& content) {
    // Writes the number in hexadecimal, padded with zeros to 24 digits: 26 becomes 22 zeros and
    // then "1a".
    const auto id = [](int n) { return QString("%1").arg(n, 24, 16, QChar('0')); };
    QJsonArray data;
    for (int s = 0; s < segments; ++s) {
        // The segment takes the first id of its block and the contents take the rest. With 10
        // items per segment, segment 2 gets 20 and its contents get 21 to 29, so no two items
        // share an id.
        data.append(QJsonObject{
            {"type", "seg"}, {"_id", id(s * perSegment)}, {"name", QString("part %1").arg(s)}, {"stat", 1}});
        for (int n = 1; n < perSegment; ++n) {
            QJsonObject item = content(s, n);
            // Set after the callback has made the item, so it replaces an id that the callback may
            // have put there.
            item["_id"] = id(s * perSegment + n);
            data.append(item);
        }
    }
    return data;
}

} // namespace

// The behaviour of the page frames and the content tree once built.
class TestContentTree : public QObject {
    Q_OBJECT

    Configs configs;
    // Shared by all tests of the run, so rows written by one stay until init() deletes them.
    ScratchLibrary library;

private Q_SLOTS:
    // CONFS is given the address of the member, so a test that later changes a field of configs
    // changes what is read through CONFS too.
    void initTestCase() {
        QVERIFY2(library.Open(), qPrintable(library.Error()));
        CONFS = &configs;
        gui::Start(gui::Pages);
    }

    // Runs before each test and each data row. Without the delete, the first row of
    // addToDownloadListInsertsOnce would leave two downloads behind, and the second row expects to
    // find exactly one after its first add.
    void init() {
        configs.ltr = true;
        configs.vlow = false;
        QSqlQuery().exec("DELETE FROM downloads");
    }

    void paneFrame_data() {
        QTest::addColumn<bool>("ltr");
        QTest::addColumn<QString>("icon");
        QTest::newRow("left to right") << true << "a1l";
        QTest::newRow("right to left") << false << "a1r";
    }

    void paneFrame() {
        QFETCH(bool, ltr);
        QFETCH(QString, icon);
        // Must come before the pane is made: the icon is compared right after construction, with
        // no event loop in between that could update it.
        configs.ltr = ltr;
        WPane pane;
        QVERIFY(pane.isHidden());
        QCOMPARE(pane.head->objectName(), QString("SHead"));
        QCOMPARE(pane.headBox->contentsMargins(), QMargins(10, 14, 10, 16));
        QCOMPARE(pane.back->toolTip(), QString("Back to Courses"));
        QCOMPARE(pane.back->size(), QSize(30, 30));
        QCOMPARE(pane.back->iconSize(), QSize(18, 18));
        const QString path = ":/img/" + icon + ".svg";
        // Without this, a wrong resource path would give two empty pictures, and the comparison
        // below would pass.
        QVERIFY(QFile::exists(path));
        QCOMPARE(Png(pane.back->icon().pixmap(18)), Png(QIcon(path).pixmap(18)));
        QCOMPARE(pane.rowBox->itemAt(0)->widget(), pane.back);
        // Item 1 of the row is a bare spacer, 3 pixels wide, between the button and the title.
        QVERIFY(pane.rowBox->itemAt(1)->spacerItem());
        QCOMPARE(pane.rowBox->itemAt(1)->spacerItem()->sizeHint().width(), 3);
        QCOMPARE(pane.rowBox->itemAt(2)->widget(), pane.title);
        QCOMPARE(pane.layout->itemAt(0)->widget(), pane.head);
        QCOMPARE(pane.layout->itemAt(1)->widget(), pane.scroll);
        QCOMPARE(pane.scroll->widget(), pane.holder);
        QCOMPARE(pane.content->parentWidget(), pane.holder);
        QCOMPARE(pane.scroll->focusPolicy(), Qt::NoFocus);
        QCOMPARE(pane.scroll->frameShape(), QFrame::NoFrame);
        QCOMPARE(pane.scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(pane.scroll->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QVERIFY(pane.scroll->widgetResizable());
        // A scroller with a grabbed gesture is what lets the page be dragged; the loop below then
        // checks that it does not overshoot its ends in either direction.
        QVERIFY(QScroller::hasScroller(pane.scroll));
        QVERIFY(QScroller::grabbedGesture(pane.scroll) != Qt::GestureType(0));
        const QScrollerProperties properties = QScroller::scroller(pane.scroll)->scrollerProperties();
        for (auto metric :
             {QScrollerProperties::HorizontalOvershootPolicy, QScrollerProperties::VerticalOvershootPolicy})
            QCOMPARE(properties.scrollMetric(metric).value<QScrollerProperties::OvershootPolicy>(),
                     QScrollerProperties::OvershootAlwaysOff);
    }

    void searchRow() {
        QWidget window;
        auto* pane = new CountingPane;
        auto* box = new QVBoxLayout(&window);
        box->addWidget(pane);
        pane->show();
        QCOMPARE(pane->search->objectName(), QString("search"));
        QCOMPARE(pane->search->parentWidget(), pane->head);
        QCOMPARE(pane->edit->placeholderText(), QString("Search"));
        QCOMPARE(pane->find->toolTip(), QString("Search"));
        QCOMPARE(pane->close->toolTip(), QString("Close Search"));
        QCOMPARE(pane->find->parentWidget(), pane->row);
        QVERIFY(pane->timer->isSingleShot());
        // The spinner is the third item of the pane's layout. Its stretch and its unlimited size
        // let it fill the room that the page gives up during a wait.
        QCOMPARE(pane->layout->itemAt(2)->widget(), pane->load);
        QCOMPARE(pane->layout->stretch(2), 1);
        QCOMPARE(pane->load->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(pane->search->isHidden());
        QVERIFY(pane->load->isHidden());
        QTest::mouseClick(pane->find, Qt::LeftButton);
        // Typed text runs right to left: the cursor of the empty line sits at its right end.
        QTRY_VERIFY2(
            pane->edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() >
                pane->edit->width() / 2,
            qPrintable(QString("cursor at %1 of %2")
                           .arg(pane->edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x())
                           .arg(pane->edit->width())));
        QVERIFY(!pane->search->isHidden());
        QVERIFY(pane->row->isHidden());
        // Focus may arrive only through the event loop, so it is polled. Opening the row must not
        // start a search by itself, which the next check covers.
        QTRY_VERIFY(pane->edit->hasFocus());
        QVERIFY(pane->calls.isEmpty());
    }

    // Three quick keys: the page hides behind the spinner and one search runs with the final
    // text, lower-cased, once the last key has waited out the delay.
    void searchWaitsForTheLastKey() {
        SearchWindow window;
        QVERIFY(window.Open());
        CountingPane* pane = window.pane;
        QTest::keyClicks(pane->edit, "AbC");
        QVERIFY(pane->calls.isEmpty());
        // The delay in milliseconds; the waits in this test and the next are chosen around it.
        QCOMPARE(pane->timer->interval(), 1500);
        QVERIFY(pane->Waiting()); // the spinner stands in for the page
        // The new heights come with a later layout pass, so the page's height is polled while the
        // waiting flag is checked at once.
        QTRY_COMPARE(pane->scroll->height(), 0);
        QVERIFY(pane->load->isVisible());
        QVERIFY(pane->timer->isActive());
        QTRY_COMPARE_WITH_TIMEOUT(pane->calls, QStringList{"abc"}, 10000);
        QVERIFY(!pane->Waiting());
        QTRY_VERIFY(pane->scroll->height() > 0);
        QVERIFY(pane->load->isHidden());
        // Longer than the delay of 1500, so a second search left over from one of the earlier keys
        // would have run by now and shown up in the list.
        QTest::qWait(1700);
        QCOMPARE(pane->calls, QStringList{"abc"});
    }

    void everyEditRestartsTheWait() {
        SearchWindow window;
        QVERIFY(window.Open());
        CountingPane* pane = window.pane;
        QTest::keyClick(pane->edit, Qt::Key_X);
        // About 700 of the 1500 milliseconds pass before the second key. Had that key not
        // restarted the timer, some 800 would be left; more than 1000 proves the restart.
        QTest::qWait(700);
        QTest::keyClick(pane->edit, Qt::Key_Y);
        QVERIFY(pane->timer->remainingTime() > 1000);
        QTRY_COMPARE_WITH_TIMEOUT(pane->calls, QStringList{"xy"}, 10000);
    }

    // Closing searches for everything at once and gives the head back to the title; a search
    // that was still pending runs anyway, with the emptied text.
    void closeShowsEverythingAndLeavesThePendingSearch() {
        SearchWindow window;
        QVERIFY(window.Open());
        CountingPane* pane = window.pane;
        QTest::keyClicks(pane->edit, "q");
        // Clicked while the search for "q" is still waiting, so the one call recorded at this
        // point comes from closing itself.
        QTest::mouseClick(pane->close, Qt::LeftButton);
        QCOMPARE(pane->calls, QStringList{""});
        QVERIFY(pane->edit->text().isEmpty());
        QVERIFY(!pane->row->isHidden());
        QVERIFY(pane->search->isHidden());
        QVERIFY(pane->timer->isActive());
        // The second empty text is the pending search: it takes the line's text when the timer
        // fires, not the text at the time of the key.
        QTRY_COMPARE_WITH_TIMEOUT(pane->calls, (QStringList{"", ""}), 10000);
        QVERIFY(!pane->Waiting());
        QTRY_VERIFY(pane->scroll->height() > 0);
    }

    void searchFiltersTheTree_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty shows all") << ""
                                         << "+welcome +[Zeta] +setup +reading +[Other] +zoom call";
        // Segment names are compared with their case, so "z" misses "Zeta", while it does find the
        // content with the lower-cased name "zoom call".
        QTest::newRow("upper-case segment name not found")
            << "z"
            << "-welcome -[Zeta] -setup -reading +[Other] +zoom call";
        // A segment that matches by its own name is shown without its contents, since each of them
        // still has to match by itself.
        QTest::newRow("segment name, contents filtered")
            << "eta"
            << "-welcome +[Zeta] -setup -reading -[Other] -zoom call";
        // Finds nothing, while the next row finds the segment without the first letter:
        // descriptions are matched with their case too.
        QTest::newRow("segment description as written")
            << "basics"
            << "-welcome -[Zeta] -setup -reading -[Other] -zoom call";
        QTest::newRow("segment description part") << "asics"
                                                  << "-welcome +[Zeta] -setup -reading -[Other] -zoom call";
        // The text of the tags counts as part of a description, so a word that stands only in the
        // markup is found as well.
        QTest::newRow("markup of a description") << "span"
                                                 << "-welcome +[Zeta] +setup -reading -[Other] -zoom call";
        QTest::newRow("content outside segments") << "welcome"
                                                  << "+welcome -[Zeta] -setup -reading -[Other] -zoom call";
    }

    void searchFiltersTheTree() {
        QFETCH(QString, shown);
        QFETCH(QString, text);
        TreeHost host;
        host.Build(LoadCourse("search.json"));
        host.page->Search(text);
        QCOMPARE(Shown(*host.page), shown);
        // A folded segment shows unfolded while it holds a match, and folded again after the search.
        WSegment* zeta = host.Segment("Zeta");
        // Derived from the expected text: the body opens only for a content found inside the
        // segment. For "eta" the segment itself matches but neither content does, so it stays
        // folded.
        const bool found = !text.isEmpty() && (shown.contains("+setup") || shown.contains("+reading"));
        QCOMPARE(zeta->body->isHidden(), !found);
        // The expanded flag holds the user's own folding, which a search leaves alone even while
        // it shows the body.
        QVERIFY(!zeta->expanded);
        host.page->Search(QString());
        QCOMPARE(Shown(*host.page), QString("+welcome +[Zeta] +setup +reading +[Other] +zoom call"));
        QVERIFY(zeta->body->isHidden());
        QVERIFY(!zeta->expanded);
    }

    void searchUnfoldsWhatItFinds_data() {
        QTest::addColumn<bool>("ltr");
        QTest::newRow("left to right") << true;
        QTest::newRow("right to left") << false;
    }

    // A search that finds a content inside a folded segment shows the segment unfolded, with the
    // row of what it found; clearing the search gives each segment back its own folding. A segment
    // folded or unfolded by its head during a search keeps that folding after it.
    void searchUnfoldsWhatItFinds() {
        QFETCH(bool, ltr);
        configs.ltr = ltr;
        TreeHost host;
        // The host is turned as well, so the checks of what lies on the page run in both layout
        // directions.
        host.setLayoutDirection(ltr ? Qt::LeftToRight : Qt::RightToLeft);
        host.Build(LoadCourse("kitchen.json"));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        WSegment* heat = host.Segment("Heat");
        WSegment* rest = host.Segment("Rest");
        // The checks below expect "uw" on a folded segment and "dw" on one whose body shows.
        const QByteArray up = Png(Icon::Icons.value("uw"));
        const QByteArray down = Png(Icon::Icons.value("dw"));
        const auto arrow = [](WSegment* segment) {
            return Png(segment->head->arrow->pixmap(Qt::ReturnByValue));
        };
        QTest::mouseClick(heat->head, Qt::LeftButton); // the user's folding: Heat open, Rest folded
        QVERIFY(heat->body->isVisible());
        QVERIFY(rest->body->isHidden());
        WContent* dough = host.Content(5);
        WContent* cooling = host.Content(6);
        QCOMPARE(dough->name, QString("why dough rests"));
        QVERIFY(!dough->Built());
        // The signs come from each element's own flag, so the contents of the folded Rest have a
        // plus here too.
        const QString all = "+welcome +[Heat] +boiling and simmering +a baker on crusts +quiz: heat +[Rest] "
                            "+why dough rests +cooling safely +quiz: rest +recipes to download";

        host.page->Search("dough");
        QCOMPARE(Shown(*host.page), QString("-welcome -[Heat] -boiling and simmering -a baker on crusts "
                                            "-quiz: heat +[Rest] +why dough rests -cooling safely "
                                            "-quiz: rest -recipes to download"));
        // Polled, because the row gets its place on the page only with a later layout pass.
        QTRY_VERIFY(gui::OnPage(dough, host.page->content));
        QVERIFY(dough->nameLabel);
        QTRY_VERIFY(gui::OnPage(dough->nameLabel, host.page->content));
        // The arrow follows what shows, not the expanded flag: it points down here while the
        // user's folding is still closed.
        QCOMPARE(arrow(rest), down);
        QVERIFY(!rest->expanded);
        QVERIFY(!cooling->Built()); // only what was found has its row made
        // The search makes the rows it finds but not the description, which waits until the
        // segment is really unfolded.
        QVERIFY(!rest->descLabel);
        // Another find in the segment the search shows has its row at once.
        host.page->Search("cool");
        QVERIFY(cooling->nameLabel && cooling->nameLabel->isVisible());
        QVERIFY(dough->isHidden());
        QCOMPARE(arrow(rest), down);
        // Played from there, the find is marked: the segment is open for good, its description at once.
        cooling->Mark(true);
        QVERIFY(rest->expanded);
        QVERIFY(rest->descLabel && rest->descLabel->isVisible());
        QVERIFY(dough->isHidden()); // the search still filters it
        // The mark has to go first: while a content is marked, the segment's head does not react
        // to clicks.
        cooling->Mark(false);
        QTest::mouseClick(rest->head, Qt::LeftButton); // and folded by the user again
        QVERIFY(!rest->expanded);
        QVERIFY(rest->body->isHidden());
        // The same word again, after the user has folded the segment: a new search must open the
        // body anew.
        host.page->Search("cool");
        QVERIFY(rest->body->isVisible());

        host.page->Search(QString());
        QCOMPARE(Shown(*host.page), all);
        QVERIFY(rest->body->isHidden());
        // Asks for visibility, not the hidden flag: the row is no longer filtered out, but the
        // folded body around it keeps it off the screen.
        QVERIFY(!dough->isVisible());
        QCOMPARE(arrow(rest), up);
        QVERIFY(heat->expanded);
        QTRY_VERIFY(gui::OnPage(host.Content(2)->nameLabel, host.page->content));
        QCOMPARE(arrow(heat), down);

        // By its head during a search: folded, unfolded (the search still filters it), folded again.
        host.page->Search("dough");
        QVERIFY(dough->isVisible());
        QTest::mouseClick(rest->head, Qt::LeftButton);
        QVERIFY(rest->body->isHidden());
        QCOMPARE(arrow(rest), up);
        // Unfolding by the head now sets the expanded flag, but must not bring back rows that the
        // search has filtered out.
        QTest::mouseClick(rest->head, Qt::LeftButton);
        QVERIFY(rest->expanded);
        QVERIFY(dough->isVisible());
        QVERIFY(cooling->isHidden());
        // Folded once more before the search ends, so the check after clearing tells the user's
        // last choice from what the search had shown.
        QTest::mouseClick(rest->head, Qt::LeftButton);
        QVERIFY(!rest->expanded);
        host.page->Search(QString());
        QVERIFY(rest->body->isHidden());
        // Unfolded after the search, every row of it shows.
        QTest::mouseClick(rest->head, Qt::LeftButton);
        // Polled one by one: cooling was hidden by the filter and the last two have had no row
        // checked so far, so each must now have its label and a place on the page.
        for (int number = 5; number <= 8; ++number)
            QTRY_VERIFY2(gui::OnPage(host.Content(number)->nameLabel, host.page->content),
                         qPrintable(host.Content(number)->name));
        QVERIFY(rest->descLabel && rest->descLabel->isVisible());
        // Opened by the user before a search that finds nothing in it, it stays open after.
        host.page->Search("simmer");
        // The whole segment is hidden by the search, yet its expanded flag has to survive until
        // the text is cleared.
        QVERIFY(rest->isHidden());
        host.page->Search(QString());
        QVERIFY(rest->expanded && rest->body->isVisible());
        QVERIFY(cooling->isVisible());
    }

    // A folded segment makes its rows only when it is first unfolded or its content is marked;
    // showing the page needs none, a search only those of what it finds, and once made the body
    // holds the description first and then the rows in order.
    void foldedSegmentsMakeTheirRowsWhenFirstNeeded() {
        TreeHost host;
        host.Build(LoadCourse("search.json"));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        WSegment* zeta = host.Segment("Zeta");
        WSegment* other = host.Segment("Other");
        // Counts contents whose row is really there: the flag, the name label and at least one
        // label among the children must agree. Each content adds 0 or 1.
        const auto rows = [](WSegment* segment) {
            int made = 0;
            for (WContent* c : segment->body->findChildren<WContent*>())
                made += c->Built() && c->nameLabel && !c->findChildren<QLabel*>().isEmpty();
            return made;
        };
        QVERIFY(host.Content(1)->Built()); // outside any segment: shown with the page
        QVERIFY(!zeta->Built() && !other->Built());
        QCOMPARE(rows(zeta) + rows(other), 0);
        QCOMPARE(zeta->descLabel, nullptr);

        host.page->Search("zoom");
        QCOMPARE(Shown(*host.page), QString("-welcome -[Zeta] -setup -reading +[Other] +zoom call"));
        host.page->Search(QString());
        QCOMPARE(Shown(*host.page), QString("+welcome +[Zeta] +setup +reading +[Other] +zoom call"));
        // The search showed what it found inside Other, and made no other row.
        QCOMPARE(rows(zeta), 0);
        QCOMPARE(rows(other), 1);
        // Other has one content and its row exists, yet the segment does not count as built: that
        // takes an unfolding or a mark, which also brings the description.
        QVERIFY(!other->Built());

        QTest::mouseClick(zeta->head, Qt::LeftButton);
        QVERIFY(zeta->Built());
        QCOMPARE(rows(zeta), 2);
        QVERIFY(zeta->body->isVisible() && host.Content(2)->nameLabel->isVisible());
        // The label shows the number and the name as written, after the direction mark, unlike the
        // lower-cased name used for searching.
        QCOMPARE(host.Content(2)->nameLabel->text(), Tree::Mark() + "2. Setup");
        QVERIFY(zeta->descLabel);
        QCOMPARE(zeta->bodyBox->itemAt(0)->widget(), zeta->descLabel);
        QCOMPARE(zeta->bodyBox->itemAt(1)->widget(), host.Content(2));
        QCOMPARE(zeta->bodyBox->itemAt(2)->widget(), host.Content(3));
        QCOMPARE(rows(other), 1); // the search's find, still alone

        // Marking has to build the segment although a search has already made the row in it; the
        // count stays at 1, as this is the segment's single content.
        host.Content(4)->Mark(true);
        QVERIFY(other->Built() && other->body->isVisible());
        QCOMPARE(rows(other), 1);
        QVERIFY(host.Content(4)->typeLabel->isVisible());
    }

    // A long course makes its first batch of items at once and the rest once the window has been
    // painted, from the event loop, in order: the numbering, the exam that gates what follows and a
    // search typed meanwhile carry over to the later items; a course opened again drops what the
    // old one still had to make.
    void longCourseComesInBatches() {
        constexpr int PerSegment = 10; // the segment and nine contents
        // Gives more than two batches whatever the batch size is. If it were 100, there would be
        // 23 segments, which makes 230 items.
        const int segments = 2 * SCourse::ItemsAtOnce / PerSegment + 3;
        const QJsonArray data = PartsCourse(segments, PerSegment, [](int s, int n) {
            // The very first content is the exam, so the contents that depend on it lie in later
            // batches too.
            if (s == 0 && n == 1)
                return QJsonObject{{"type", "exm"},
                                   {"name", "gate"},
                                   {"stat", 1},
                                   {"exam", QJsonObject{{"preq", 1}, {"mark", 1}, {"time", 1}}}};
            // One match in each hundred segments: the third content of segments 7, 107 and so on,
            // as far as the course reaches.
            return QJsonObject{
                {"type", "txt"}, {"stat", 1}, {"name", s % 100 == 7 && n == 3 ? "the needle" : "a text"}};
        });
        TreeHost host;
        QSignalSpy complete(host.page, &SCourse::Complete);
        host.page->Course(QDir(), QJsonObject(), data, QJsonObject());
        // Lets the event loop run for a while, to show that neither time nor events alone bring
        // the rest before the window is painted.
        QTest::qWait(50);
        // Not on the screen yet: the first batch is in the page, the rest waits for the paint.
        QVERIFY(!host.page->Filled());
        // Elements lists what stands directly on the page, here the segments; their contents are
        // not counted, hence the division.
        QCOMPARE(int(host.page->Elements().size()), SCourse::ItemsAtOnce / PerSegment);
        // Typed while most items do not exist yet, so the filter has to be applied to each later
        // batch as it is made.
        host.page->Search("needle");
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 20000);
        QVERIFY(host.page->Filled());

        const std::vector<WSearch*> elements = host.page->Elements();
        QCOMPARE(int(elements.size()), segments);
        for (int s = 0; s < segments; ++s) {
            auto* segment = qobject_cast<WSegment*>(elements[s]);
            QVERIFY(segment);
            QCOMPARE(segment->name, QString("part %1").arg(s));
            // Holds for segments of the first batch and for those made after the search alike.
            QCOMPARE(segment->isHidden(), s % 100 != 7);
        }
        const int contents = segments * (PerSegment - 1);
        QCOMPARE(host.page->content->findChildren<WContent*>().size(), contents);
        WContent* last = host.Content(contents);
        QVERIFY(last);
        QCOMPARE(last->preqExam, qobject_cast<WExam*>(host.Content(1)));
        // The comparison above would also pass with null on both sides, so the link to the exam is
        // checked by itself.
        QVERIFY(last->preqExam);

        // Opened again and at once replaced: nothing of the long course is left to come.
        host.page->Course(QDir(), QJsonObject(), data, QJsonObject());
        // Follows at once, with no event loop in between, so the long course still has items to
        // make when it is replaced.
        host.Build(LoadCourse("search.json"));
        // One signal for the first course and one for the small one. A third within the further
        // wait would mean that the replaced course had gone on filling.
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 2, 20000);
        QTest::qWait(300);
        QCOMPARE(complete.count(), 2);
        QCOMPARE(Shown(*host.page), QString("+welcome +[Zeta] +setup +reading +[Other] +zoom call"));
    }

    // A search over a long course settles what fills the window at once and the rest after the
    // paint; meanwhile no element below shows what the last search left there, a newer search
    // drops the older one's remainder, and a page nobody sees is searched whole at once.
    void searchSettlesTheScreenFirst() {
        // With 300 segments in a window 400 pixels high, most of the page lies far below the
        // screen, so a search has a remainder to put off.
        constexpr int PerSegment = 5; // the segment and four texts
        constexpr int segments = 300;
        // The word stands in the contents alone; the names "part 0", "part 1" and so on contain
        // neither "odd" nor "even".
        const QJsonArray data = PartsCourse(segments, PerSegment, [](int s, int) {
            return QJsonObject{
                {"type", "txt"}, {"stat", 1}, {"name", s % 2 ? "an odd text" : "an even text"}};
        });
        TreeHost host;
        host.resize(350, 400);
        host.page->Course(QDir(), QJsonObject(), data, QJsonObject());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_VERIFY(host.page->Filled());
        const std::vector<WSearch*> elements = host.page->Elements();
        QCOMPARE(int(elements.size()), segments);
        // True when the segment's parity fits the word. For segment 3, "odd" compares true with
        // true and matches, while "even" compares true with false and does not.
        const auto matches = [&](const QString& word, int s) { return (s % 2 == 1) == (word == "odd"); };
        // Every element shows on the page only if it matches; `settled` also wants every match to
        // show there.
        const auto check = [&](const QString& word, bool settled) -> QString {
            // Delivers layout requests alone. Running the whole event loop would let the put-off
            // part of the search go ahead and spoil the check of the state before it.
            for (int pass = 0; pass < 3; ++pass) // a layout asks its parent's again
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (int s = 0; s < segments; ++s) {
                const bool shown = gui::OnPage(elements[s], host.page->content);
                // A wrong element on the page is an error at any time; a missing match is one only
                // after the search has settled.
                if (shown && !matches(word, s))
                    return QString("part %1 shows for \"%2\"").arg(s).arg(word);
                if (settled && shown != matches(word, s))
                    return QString("part %1 is missing for \"%2\"").arg(s).arg(word);
            }
            return QString();
        };

        for (const QString& word : {QString("odd"), QString("even")}) {
            host.page->Search(word);
            QVERIFY(!host.page->Searched());
            QCOMPARE(check(word, false), QString());
            // The first matching segment is 1 for "odd" and 0 for "even".
            const int first = word == "odd" ? 1 : 0;
            QVERIFY(gui::OnPage(elements[first], host.page->content));
            // Picks the last matching segment: 299 for "odd", as 300 - 1 - 0, and 298 for "even",
            // as 300 - 1 - 1. It must not show yet, because it belongs to the put-off part.
            QVERIFY(!gui::OnPage(elements[segments - 1 - (1 - first)], host.page->content)); // waits
            QTRY_VERIFY(host.page->Searched());
            QCOMPARE(check(word, true), QString());
        }

        // Two searches one after the other: the first one's remainder never comes.
        host.page->Search("odd");
        host.page->Search("even");
        QTRY_VERIFY(host.page->Searched());
        // Gives a leftover of the "odd" search time to run; it would hide even segments or show
        // odd ones.
        QTest::qWait(100);
        QCOMPARE(check("even", true), QString());

        host.hide();
        // A hidden window gets no paint to wait for, so the search must be finished when the call
        // returns. The hidden flags are read here because nothing is on screen.
        host.page->Search("odd");
        QVERIFY(host.page->Searched());
        for (int s = 0; s < segments; ++s)
            QCOMPARE(elements[s]->isHidden(), !matches("odd", s));
    }

    void searchBoxFiltersTheCoursePage() {
        TreeHost host;
        host.Build(LoadCourse("search.json"));
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        QTest::mouseClick(host.page->find, Qt::LeftButton);
        // Typed in upper case: the pane lower-cases it to "zo", which finds "zoom call".
        QTest::keyClicks(host.page->edit, "ZO");
        QVERIFY(host.page->Waiting()); // the spinner stands in for the page
        QTRY_COMPARE(host.page->scroll->height(), 0);
        // While the spinner shows, the old state of the page stands; the filter runs when the
        // delay is over.
        QCOMPARE(Shown(*host.page), QString("+welcome +[Zeta] +setup +reading +[Other] +zoom call"));
        QTRY_VERIFY_WITH_TIMEOUT(!host.page->Waiting(), 10000);
        QTRY_VERIFY(host.page->scroll->height() > 0);
        QCOMPARE(Shown(*host.page), QString("-welcome -[Zeta] -setup -reading +[Other] +zoom call"));
        // The click shows everything again before it returns, with no wait for the delay.
        QTest::mouseClick(host.page->close, Qt::LeftButton);
        QCOMPARE(Shown(*host.page), QString("+welcome +[Zeta] +setup +reading +[Other] +zoom call"));
    }

    void headClickFolds_data() {
        QTest::addColumn<int>("buttonCode");
        QTest::addColumn<bool>("folds");
        QTest::newRow("left") << int(Qt::LeftButton) << true;
        QTest::newRow("right") << int(Qt::RightButton) << false;
        QTest::newRow("middle") << int(Qt::MiddleButton) << false;
    }

    void headClickFolds() {
        QFETCH(int, buttonCode);
        QFETCH(bool, folds);
        const auto button = Qt::MouseButton(buttonCode);
        TreeHost host;
        host.Build(LoadCourse("search.json"));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        WSegment* zeta = host.Segment("Zeta");
        const QByteArray up = Png(Icon::Icons.value("uw"));
        const QByteArray down = Png(Icon::Icons.value("dw"));
        // Makes sure that the two pictures differ and are not both missing; otherwise the arrow
        // checks below would prove nothing.
        QVERIFY(up != down);
        QTest::mouseClick(zeta->head, button);
        QCOMPARE(zeta->expanded, folds);
        QCOMPARE(zeta->body->isHidden(), !folds);
        QCOMPARE(Png(zeta->head->arrow->pixmap(Qt::ReturnByValue)), folds ? down : up);
        // For the left button this folds the segment again; for the others both clicks must change
        // nothing, so the end state is the same in each row.
        QTest::mouseClick(zeta->head, button);
        QVERIFY(!zeta->expanded);
        QVERIFY(zeta->body->isHidden());
        QCOMPARE(Png(zeta->head->arrow->pixmap(Qt::ReturnByValue)), up);
    }

    // Marking the first content of a folded segment opens it, dims its arrow and locks its head;
    // clearing the mark leaves it open with a working head.
    void markHoldsTheSegmentOpen() {
        TreeHost host;
        host.Build(LoadCourse("search.json"));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        WSegment* zeta = host.Segment("Zeta");
        WContent* setup = host.Content(2);
        // The content needs a description, or the checks of its label below would have nothing to
        // look at.
        QVERIFY(setup->Description());
        setup->Mark(true);
        QCOMPARE(setup->styleSheet(), kMarked);
        QVERIFY(setup->descLabel->isVisible());
        QVERIFY(zeta->expanded);
        QVERIFY(zeta->marked);
        QVERIFY(zeta->body->isVisible());
        QVERIFY(!zeta->head->clickable);
        QCOMPARE(zeta->head->opacity->opacity(), 0.3);
        QCOMPARE(Png(zeta->head->arrow->pixmap(Qt::ReturnByValue)), Png(Icon::Icons.value("dw")));
        // The head is locked now, so a click that would fold the segment otherwise must leave it
        // open.
        QTest::mouseClick(zeta->head, Qt::LeftButton);
        QVERIFY(zeta->expanded);
        QVERIFY(zeta->body->isVisible());

        setup->Mark(false);
        QCOMPARE(setup->styleSheet(), QString());
        QVERIFY(setup->descLabel->isHidden());
        QVERIFY(!zeta->marked);
        QVERIFY(zeta->head->clickable);
        QCOMPARE(zeta->head->opacity->opacity(), 0.999);
        // The mark has turned the folding into an open one for good, and clearing it does not
        // bring the old state back.
        QVERIFY(zeta->expanded);
        QVERIFY(zeta->body->isVisible());
        QTest::mouseClick(zeta->head, Qt::LeftButton);
        QVERIFY(!zeta->expanded);
        QVERIFY(zeta->body->isHidden());

        // Outside any segment only the content itself changes.
        WContent* welcome = host.Content(1);
        // The unfolded state of Zeta must stay as the last click left it, since this content
        // belongs to no segment.
        welcome->Mark(true);
        QCOMPARE(welcome->styleSheet(), kMarked);
        QVERIFY(!zeta->expanded);
    }

    void markPaintsTheHighlight_data() {
        QTest::addColumn<int>("number");
        QTest::newRow("text on the page") << 1;
        QTest::newRow("video in a segment") << 2;
        QTest::newRow("audio") << 3;
        QTest::newRow("exam") << 6;
    }

    void markPaintsTheHighlight() {
        QFETCH(int, number);
        TreeHost host;
        host.Build(LoadCourse("layout.json"));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        WContent* content = host.Content(number);
        const QPoint corner(3, 3); // inside the content's margins, clear of its labels
        content->Mark(true);
        // No segment was opened by hand: for contents inside one, the mark itself must bring them
        // on screen.
        QTRY_VERIFY(content->isVisible());
        // Reads the painted pixel, because a style sheet can be set and still not draw the
        // widget's background.
        QCOMPARE(content->grab().toImage().pixelColor(corner), QColor("#223333"));
        QCOMPARE(content->nameLabel->font().bold(), true);
        content->Mark(false);
        QVERIFY(content->grab().toImage().pixelColor(corner) != QColor("#223333"));
        QCOMPARE(content->nameLabel->font().bold(), false);
    }

    void clicksStartContents_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("starts");
        QTest::newRow("text, left") << 1 << int(Qt::LeftButton) << true;
        QTest::newRow("text, right") << 1 << int(Qt::RightButton) << false;
        QTest::newRow("video, left") << 2 << int(Qt::LeftButton) << true;
        QTest::newRow("video, middle") << 2 << int(Qt::MiddleButton) << false;
        QTest::newRow("exam, left") << 6 << int(Qt::LeftButton) << true;
        QTest::newRow("exam, middle") << 6 << int(Qt::MiddleButton) << false;
        QTest::newRow("downloadable text, left") << 7 << int(Qt::LeftButton) << true;
    }

    void clicksStartContents() {
        QFETCH(int, number);
        QFETCH(int, button);
        QFETCH(bool, starts);
        TreeHost host;
        host.Build(LoadCourse("layout.json"));
        // Contents in a folded segment cannot be clicked, so both bodies are shown first.
        host.Segment("First")->body->show();
        host.Segment("Second")->body->show();
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        WContent* content = host.Content(number);
        // Clicks the label and not the row itself, so the event has to pass up from the label to
        // the content.
        QTest::mouseClick(content->nameLabel, Qt::MouseButton(button));
        // Compares the whole list, so a content started twice by one click is caught as well.
        QCOMPARE(host.started, starts ? QList<WContent*>{content} : QList<WContent*>{});
        QVERIFY(host.removed.isEmpty());
    }

    void mediaEvents() {
        TreeHost host;
        host.Build(LoadCourse("layout.json"));
        auto* media = qobject_cast<WMedia*>(host.Content(2));
        QObject* object = media; // reaches the override through the public QObject::event
        // The events are sent straight to the object, so each return value tells whether the
        // medium handled that kind of event. For a left click it is the release that counts, not
        // the press.
        QMouseEvent left(QEvent::MouseButtonRelease, QPointF(4, 4), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QMouseEvent middle(QEvent::MouseButtonRelease, QPointF(4, 4), Qt::MiddleButton, Qt::MiddleButton,
                           Qt::NoModifier);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QEvent enter(QEvent::Enter);
        QTapAndHoldGesture gesture; // not started: handled, but no menu
        QGestureEvent gestures({&gesture});

        // While disabled, the medium must turn down even the two events that it handles when
        // enabled.
        media->setEnabled(false);
        QVERIFY(!object->event(&left));
        QVERIFY(!object->event(&gestures));
        QVERIFY(host.started.isEmpty());

        media->setEnabled(true);
        QVERIFY(!object->event(&middle));
        QVERIFY(!object->event(&press));
        QVERIFY(!object->event(&enter));
        // The gesture event is taken although its gesture never started, and the next check shows
        // that no menu came up.
        QVERIFY(object->event(&gestures));
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QVERIFY(host.started.isEmpty());
        QVERIFY(object->event(&left));
        // One entry after all events: the earlier ones must not have started anything.
        QCOMPARE(host.started, QList<WContent*>{media});
    }

    void rightClickOpensTheMenu() {
        QTemporaryDir dir;
        TreeHost host;
        WMedia* media = ShowIntro(host, dir.path());
        QVERIFY(media);
        QObject* parent = nullptr;
        bool labels = false;
        // The second callback gets the open menu. It notes the parent and the kind of the first
        // entry there, so that both can be compared after the menu has closed.
        const QStringList entries = WithPopup([&] { QTest::mouseClick(media->nameLabel, Qt::RightButton); },
                                              [&](QMenu* menu) {
                                                  parent = menu->parent();
                                                  labels = !menu->actions().isEmpty() &&
                                                           qobject_cast<WAction*>(menu->actions().first());
                                              });
        QCOMPARE(entries, QStringList{"Add to Download List"});
        QCOMPARE(parent, media);
        QVERIFY(labels);
        QVERIFY(host.started.isEmpty());
    }

    // A finger held on a medium opens its menu once the hold is recognised.
    void tapAndHoldOpensTheMenu() {
        QTemporaryDir dir;
        TreeHost host;
        WMedia* media = ShowIntro(host, dir.path());
        QVERIFY(media);
        QTouchDevice* finger = QTest::createTouchDevice();
        // The touch goes to the host window, so the point on the label is translated into the
        // host's coordinates.
        const QPoint spot = media->nameLabel->mapTo(&host, QPoint(5, 5));
        QObject* parent = nullptr;
        const QStringList entries = WithPopup(
            [&] {
                QTest::touchEvent(&host, finger).press(0, spot, &host);
                // The finger stays down until the callback has seen the menu and set the parent.
                // The hold is recognised by time, so an earlier release would end it as a plain
                // tap.
                QTRY_VERIFY_WITH_TIMEOUT(parent != nullptr, 10000);
                QTest::touchEvent(&host, finger).release(0, spot, &host);
            },
            [&](QMenu* menu) { parent = menu->parent(); });
        QCOMPARE(entries, QStringList{"Add to Download List"});
        QCOMPARE(parent, media);
    }

    void menuEntries_data() {
        QTest::addColumn<bool>("vlow");
        QTest::addColumn<int>("normal");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("normalFile"); // bytes on disk, -1 for none
        QTest::addColumn<int>("lowFile");
        QTest::addColumn<QStringList>("entries");
        const QString add = "Add to Download List";
        const QString del = "Delete File";
        // The wanted file is the normal one, or the low one when vlow is set and the course
        // declares a size for it. Adding is offered while that file is shorter than declared,
        // deleting as soon as it exists: 40 of 100 bytes gives both entries, 100 or 150 of 100
        // just the second.
        QTest::newRow("normal complete") << false << 100 << 50 << 100 << -1 << QStringList{del};
        QTest::newRow("normal longer than declared") << false << 100 << 50 << 150 << -1 << QStringList{del};
        QTest::newRow("normal partial") << false << 100 << 50 << 40 << -1 << QStringList{add, del};
        // An existing file of zero bytes differs from a missing one: it can be deleted.
        QTest::newRow("normal empty file") << false << 100 << 50 << 0 << -1 << QStringList{add, del};
        QTest::newRow("normal missing, low irrelevant") << false << 100 << 50 << -1 << 50 << QStringList{add};
        // The declared low size is 0, so the choice falls back to the normal file, which is
        // complete.
        QTest::newRow("vlow without a low file") << true << 100 << 0 << 100 << -1 << QStringList{del};
        // The complete normal file does not count here, because the low one is wanted and is
        // missing.
        QTest::newRow("vlow, low missing") << true << 100 << 50 << 100 << -1 << QStringList{add};
        QTest::newRow("vlow, low partial") << true << 100 << 50 << -1 << 49 << QStringList{add, del};
        QTest::newRow("vlow, low complete") << true << 100 << 50 << -1 << 50 << QStringList{del};
        // With a declared size of 0 a missing file is not short of anything, so there is nothing
        // to add either.
        QTest::newRow("nothing to offer, menu still runs") << false << 0 << 0 << -1 << -1 << QStringList{};
    }

    void menuEntries() {
        QFETCH(bool, vlow);
        QFETCH(int, normal);
        QFETCH(int, low);
        QFETCH(int, normalFile);
        QFETCH(int, lowFile);
        QFETCH(QStringList, entries);
        configs.vlow = vlow;
        QTemporaryDir dir;
        TreeHost host;
        host.page->Course(QDir(dir.path()), QJsonObject(), QJsonArray{Lecture(normal, low)}, QJsonObject());
        auto* media = qobject_cast<WMedia*>(host.Content(1));
        QVERIFY(media);
        // File(0) is the path of the normal file and File(1) that of the low one; -1 leaves the
        // path without a file.
        MakeFile(media->File(0), normalFile);
        MakeFile(media->File(1), lowFile);
        QCOMPARE(WithPopup([&] { media->Menu(QPoint(20, 20)); }), entries);
    }

    void addToDownloadListInsertsOnce_data() {
        QTest::addColumn<bool>("vlow");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("size");
        QTest::newRow("normal file") << false << 0 << 1000;
        QTest::newRow("low-complexity file") << true << 1 << 400;
    }

    void addToDownloadListInsertsOnce() {
        QFETCH(bool, vlow);
        QFETCH(int, low);
        QFETCH(int, size);
        configs.vlow = vlow;
        QTemporaryDir dir;
        TreeHost host;
        host.Build(LoadCourse("layout.json"), dir.path());
        auto* media = qobject_cast<WMedia*>(host.Content(2));
        auto add = [&] {
            // Opens the menu and triggers the entry inside it. The entry is expected at each call,
            // as it depends on the file on disk and not on what is already queued.
            const QStringList entries =
                WithPopup([&] { media->Menu(QPoint(5, 5)); },
                          [](QMenu* menu) {
                              if (QAction* action = Find(menu, "Add to Download List"))
                                  action->trigger();
                          });
            QCOMPARE(entries, QStringList{"Add to Download List"});
        };
        add();
        QCOMPARE(host.queued.size(), 1);
        const QueuedFile file = host.queued.first();
        QCOMPARE(file.lid, host.lid);
        QCOMPARE(file.cid, host.cid);
        QCOMPARE(file.mid, media->id);
        QCOMPARE(file.low, low);
        QCOMPARE(file.size, size);
        QCOMPARE(file.name, QString("Intro"));
        QVERIFY(file.id > 0);
        // Holds only while the host's query object is the one that ran the last insert, so this
        // check comes before another add.
        QCOMPARE(host.query->lastInsertId().toLongLong(), file.id); // the queue's own statement ran it

        QSqlQuery rows("SELECT id, lid, cid, mid, low, size, name FROM downloads");
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toLongLong(), file.id);
        QCOMPARE(rows.value(1).toByteArray(), host.lid);
        QCOMPARE(rows.value(2).toByteArray(), host.cid);
        QCOMPARE(rows.value(3).toByteArray(), media->id);
        QCOMPARE(rows.value(4).toInt(), low);
        QCOMPARE(rows.value(5).toInt(), size);
        QCOMPARE(rows.value(6).toString(), QString("Intro"));
        // Exactly one row was written.
        QVERIFY(!rows.next());

        // The same file again is refused by the unique index; nothing reaches the queue.
        add();
        QCOMPARE(host.queued.size(), 1);
        QSqlQuery count("SELECT COUNT(*) FROM downloads");
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), 1);

        // The other variant of the same medium is a different file.
        configs.vlow = !configs.vlow;
        add();
        QCOMPARE(host.queued.size(), 2);
        // The settings were switched just before, so a row that began with low 0 must now have
        // queued 1, and the other way round.
        QCOMPARE(host.queued.last().low, 1 - low);
    }

    void deleteFileAsksFirst_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("removes");
        QTest::newRow("cancel") << "Cancel" << false;
        QTest::newRow("delete") << "Delete File" << true;
    }

    void deleteFileAsksFirst() {
        QFETCH(bool, removes);
        QFETCH(QString, button);
        QTemporaryDir dir;
        TreeHost host;
        // The name contains an ampersand and tags, to show that the dialog escapes it instead of
        // drawing bold text.
        host.page->Course(QDir(dir.path()), QJsonObject(), QJsonArray{Lecture(100, 0, "Intro & <b>Co</b>")},
                          QJsonObject());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        auto* media = qobject_cast<WMedia*>(host.Content(1));
        // As long as declared, so the menu offers nothing but the deletion.
        MakeFile(media->File(0), 100);
        const QStringList entries = WithPopup([&] { media->Menu(QPoint(5, 5)); },
                                              [](QMenu* menu) {
                                                  if (QAction* action = Find(menu, "Delete File"))
                                                      action->trigger();
                                              });
        QCOMPARE(entries, QStringList{"Delete File"});
        // Becomes null by itself when the dialog is deleted, which is how the test later sees that
        // it has closed.
        QPointer<WDialog> dialog = media->findChild<WDialog*>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // The name is escaped and stands between two left-to-right marks, which keep it in order
        // inside text of the other direction.
        QCOMPARE(qobject_cast<QLabel*>(dialog->Body())->text(),
                 QString("<div>Delete \u200EIntro &amp; &lt;b&gt;Co&lt;/b&gt;\u200E File?</div>"));
        QStringList buttons;
        QPushButton* chosen = nullptr;
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
            buttons.append(b->text());
            if (b->text() == button)
                chosen = b;
        }
        // Comes before the click: with both buttons known to be there, the chosen one cannot be
        // null.
        QCOMPARE(buttons, (QStringList{"Cancel", "Delete File"}));
        QVERIFY(host.removed.isEmpty());
        QTest::mouseClick(chosen, Qt::LeftButton);
        QTRY_VERIFY(dialog.isNull());
        // Cancelling must close the dialog too, but without reporting the medium to the host.
        QCOMPARE(host.removed, removes ? QList<WMedia*>{media} : QList<WMedia*>{});
        QVERIFY(QFile::exists(media->File(0))); // deleting is the window's part
    }

    void linkSchemes_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://example.org/x?y=1" << true;
        // The scheme is matched without regard to case.
        QTest::newRow("http, upper-case scheme") << "HTTP://example.org/" << true;
        QTest::newRow("mailto") << "mailto:help@example.org" << true;
        // A permitted scheme is not enough: mail needs an address, and a web link, as in the next
        // row, needs a host.
        QTest::newRow("empty mailto") << "mailto:" << false;
        QTest::newRow("web without a host") << "https:///etc/passwd" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("data") << "data:text/html,hi" << false;
        QTest::newRow("custom scheme") << "steam://run/1" << false;
        // Neither this nor the next row has a scheme, so both are refused.
        QTest::newRow("relative") << "page.html" << false;
        QTest::newRow("picture path") << "/img/a.png" << false;
    }

    void linkSchemes() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(Links::Allowed(url), allowed);
    }

    // A link clicked in a description reaches the desktop only for web pages and mail.
    void descriptionLinksGoThroughTheCheck() {
        // Also takes over schemes that must be refused, so a link wrongly let through would be
        // recorded and seen in the comparison.
        const OpenedUrls desktop({"http", "https", "mailto", "file", "javascript", "ftp"});
        TreeHost host;
        host.Build(LoadCourse("texts.json"));
        // The description label is made only when the segment is built; before that the pointer is
        // null.
        host.Segment("Linked")->Build();
        QLabel* label = host.Segment("Linked")->descLabel;
        QVERIFY(label);
        // Emits the label's signal by name, which stands in for a click on each link without
        // having to find its place in the text.
        for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", "https://example.org/x",
                                 "ftp://example.org/f", "mailto:a@example.org"})
            QMetaObject::invokeMethod(label, "linkActivated", Q_ARG(QString, link));
        // The two permitted links, in the order of their clicks; the other three must leave no
        // trace.
        QCOMPARE(desktop.Texts(), (QStringList{"https://example.org/x", "mailto:a@example.org"}));
    }
};

QTEST_MAIN(TestContentTree)
#include "tst_contenttree.moc"
