/*
 * Runs the side panel's course list as real widgets over a scratch database, file tree and
 * recorder of opened addresses. A typical case adds entry and course rows, builds a PanelHost, has
 * the panel show its home page, and then compares widgets, rows, files and addresses with what is
 * expected. Rows go in before the page is shown, because the list is built from the database at
 * that moment. The library, the recorder and the reading direction in CONFS are shared by the
 * cases, so init resets them before each one. Widgets dropped by a rebuild go through deferred
 * deletion, which is why several cases deliver those events by hand before looking for what is
 * gone.
 */
#include "SideFixture.h"
#include "support/Gui.h"
#include "support/OpenedUrls.h"
#include "support/ScratchLibrary.h"

#include "app/Main.h"
#include "base/Configs.h"
#include "base/Database.h"
#include "base/Edition.h"
#include "library/Icon.h"
#include "library/License.h"
#include "library/Metrics.h"
#include "library/SCourse.h"
#include "library/SCourses.h"
#include "library/SImport.h"
#include "library/WAction.h"
#include "library/WSide.h"
#include "support/ReadingOrder.h"
#include "ui/MError.h"
#include "ui/WFoot.h"
#include "ui/WMain.h"
#include "widgets/BButton.h"
#include "widgets/WDialog.h"
#include "widgets/WLogo.h"
#include "widgets/WrapLabel.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGestureEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTapAndHoldGesture>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTouchDevice>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Two entry ids of twelve bytes each. webPages spells kL1 out again in hex inside the addresses it
// expects, so changing the bytes here means changing them there.
const QByteArray kL1 = QByteArray::fromHex("0a0b0c0d0e0f101112131415");
const QByteArray kL2 = QByteArray::fromHex("1112131415161718191a1b1c");

// Builds a distinct twelve-byte course id from n: nine fixed bytes, the high byte of n, then its
// low byte twice. Cid(1) ends in 00 01 01 and Cid(300) in 01 2c 2c, so ids stay different up to
// 65535, which the long lists need once n passes 255.
QByteArray Cid(int n) {
    return QByteArray::fromHex("c0ffee000000000000") + char(n >> 8) + QByteArray(2, char(n));
}

// What a tool tip shows for `tip`: markup is rendered, anything else shown as it is.
QString ShownTip(const QString& tip) {
    // Going through the rendered text makes the check independent of escaping: a name with angle
    // brackets must reach the reader literally, whether the tip holds it bare or escaped as
    // markup.
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

// Gives the invisible left-to-right or right-to-left mark that entryLabels expects in front of
// names and descriptions, so that text opening with a neutral character still takes the
// interface's direction.
QString Mark(bool ltr) {
    return QString(QChar(ltr ? 0x200E : 0x200F));
}

// Creates the parent folders first, so callers can name files several levels deep. A QVERIFY that
// fails here returns from this helper only: the failure is recorded, but the calling test goes on.
void MakeFile(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("media");
}

} // namespace

// The side panel's course list: building, entries, search, clicks, the menu and the page switching.
class TestCourseList : public QObject {
    Q_OBJECT

    ScratchLibrary library;
    // Made in initTestCase after the application is set up and kept for the whole run, which is
    // why it is a pointer and not a plain member like the library.
    std::unique_ptr<OpenedUrls> desktop;

private Q_SLOTS:
    // Runs once, before the first case. The captions compared throughout are the English ones, so
    // the language is settled here.
    void initTestCase() {
        gui::Start(gui::English | gui::Pages);
        desktop = std::make_unique<OpenedUrls>(QStringList{"https", "file"});
    }

    // Qt Test calls this before every data row, not just every function. The direction is set back
    // because some rows turn it to right-to-left, and would otherwise pass that on to the next
    // case. If the library fails to open, the test function is skipped.
    void init() {
        QVERIFY2(library.Open(), qPrintable(library.Error()));
        desktop->urls.clear();
        CONFS->ltr = true;
    }

    // Runs after each row, also a failed one. The test function has returned by then, so its local
    // PanelHost is destroyed before the database closes.
    void cleanup() { library.Close(); }

    void listOrder_data() {
        QTest::addColumn<QList<QByteArray>>("entries");
        QTest::addColumn<QStringList>("rows"); // "name lid last": lid 1 or 2, last "-" for never opened
        QTest::addColumn<QStringList>("listed");
        // The times 100, 300 and 200 are given out of order, so neither insertion order nor the
        // alphabet would produce beta, gamma, alpha.
        QTest::newRow("newest opened first")
            << QList<QByteArray>{kL1} << QStringList{"alpha 1 100", "beta 1 300", "gamma 1 200"}
            << QStringList{"beta", "gamma", "alpha"};
        // alpha is inserted first but has no time at all, and must still come after gamma's 50.
        QTest::newRow("never opened last")
            << QList<QByteArray>{kL1} << QStringList{"alpha 1 -", "beta 1 100", "gamma 1 50"}
            << QStringList{"beta", "gamma", "alpha"};
        // The times 300, 200 and 100 belong to the first, second and first entry, so any grouping
        // by entry would put a1 next to a2 and fail.
        QTest::newRow("two entries, by time alone")
            << QList<QByteArray>{kL1, kL2} << QStringList{"a1 1 100", "b1 2 200", "a2 1 300"}
            << QStringList{"a2", "b1", "a1"};
        // Only kL1 is added, so the orphan's entry id matches nothing. It would lead the list with
        // its time of 200 if it were not left out.
        QTest::newRow("course whose entry is missing")
            << QList<QByteArray>{kL1} << QStringList{"alpha 1 100", "orphan 2 200"} << QStringList{"alpha"};
        // Courses exist here but none can be listed, which must lead to the same adding page as an
        // empty library.
        QTest::newRow("only orphans") << QList<QByteArray>{} << QStringList{"orphan 2 100"} << QStringList{};
        QTest::newRow("empty library") << QList<QByteArray>{} << QStringList{} << QStringList{};
    }

    // Turns each text row into a course, shows the home page and compares the names in order. An
    // empty result must bring up the adding page instead of the list, without reporting an error.
    void listOrder() {
        QFETCH(QList<QByteArray>, entries);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, listed);
        for (const QByteArray& lid : entries)
            AddEntry(lid);
        int n = 0;
        for (const QString& row : rows) {
            const QStringList parts = row.split(' ');
            // A dash becomes an invalid QVariant, Qt's form of a database NULL, and not 0, which
            // would be a real time.
            const QVariant last = parts[2] == "-" ? QVariant() : QVariant(parts[2].toLongLong());
            AddCourse(parts[1] == "1" ? kL1 : kL2, Cid(++n), parts[0], {}, {}, last);
        }
        PanelHost host;
        QVERIFY(host.ShowHome());

        QCOMPARE(host.Names(), listed);
        QVERIFY(host.errors.isEmpty());
        SCourses* list = host.side->courses;
        QCOMPARE(list->isVisible(), !listed.isEmpty());
        QCOMPARE(host.side->adder->isVisible(), listed.isEmpty());
        QCOMPARE(host.side->adder->back->isVisible(), false); // nothing to go back to
        // With nothing listed the page is hidden, so the layout checks below apply to a filled
        // list only.
        if (listed.isEmpty())
            return;
        QVERIFY(list->isEnabled());
        auto* box = qobject_cast<QVBoxLayout*>(list->content->layout());
        QVERIFY(box);
        QCOMPARE(box->objectName(), QString("test"));
        QCOMPARE(box->contentsMargins(), QMargins(15, 15, 15, 15));
        QCOMPARE(box->spacing(), 15);
        QCOMPARE(int(list->Entries().size()), listed.size());
        // The stretch has to be the last item: it takes up the spare height, so a short list stays
        // at the top instead of spreading over the panel.
        QVERIFY(box->itemAt(box->count() - 1)->spacerItem());
    }

    // Checks the fixed parts of the page, which exist without any course and before the home page
    // is asked for.
    void listPage() {
        PanelHost host;
        SCourses* list = host.side->courses;
        QCOMPARE(list->title->text(), QString("Courses List"));
        QVERIFY(list->back->isHidden());
        const QList<QPair<BButton*, QString>> buttons{{list->find, "Search"},
                                                      {list->download, "Scheduled Downloads"},
                                                      {list->setting, "Settings"},
                                                      {list->add, "Add Course"}};
        // Counting on from the search button's own index checks that the four buttons are
        // neighbours in this order, while leaving open what the row holds before them.
        int at = list->rowBox->indexOf(list->find);
        for (const auto& button : buttons) {
            QCOMPARE(list->rowBox->indexOf(button.first), at++);
            QCOMPARE(button.first->toolTip(), button.second);
            QCOMPARE(button.first->iconSize(), QSize(18, 18));
            QCOMPARE(button.first->size(), QSize(30, 30));
            QVERIFY(!button.first->icon().isNull());
        }
    }

    // Every rebuild starts from the database and leaves only the list in the panel.
    void homeRebuilds() {
        AddEntry(kL1);
        AddCourse(kL1, Cid(1), "alpha", {}, {}, 100);
        PanelHost host;
        QVERIFY(host.ShowHome());
        // A QPointer turns null when its widget is destroyed, so it can show that the rebuild
        // really deletes the old entry and does not merely hide it.
        QPointer<WCourse> old = host.Entry("alpha");
        QVERIFY(old);

        SCourses* list = host.side->courses;
        // From here the panel is brought into a state a rebuild has to undo: the list disabled, a
        // search open with text in it, the wrong page showing, and a row in the database that the
        // list has not seen.
        list->setEnabled(false); // as while a course opens
        list->find->click();
        list->edit->setText("alp");
        list->hide();
        host.side->course->show();
        AddCourse(kL1, Cid(2), "beta", {}, {}, 200);

        host.side->Home();
        // Deferred deletions wait for the event loop. Sending them explicitly makes the check on
        // the old entry certain at this point, without a timed wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(old.isNull());
        // beta was added after the first build and has the later time, 200 against 100, so finding
        // it first shows that the rows were read and sorted again.
        QCOMPARE(host.Names(), (QStringList{"beta", "alpha"}));
        QVERIFY(list->isVisible());
        QVERIFY(list->isEnabled());
        QVERIFY(host.side->course->isHidden());
        QVERIFY(host.side->adder->isHidden());
        QVERIFY(host.side->downloads->isHidden());
        QVERIFY(host.side->settings->isHidden());
        // The search row is closed and the button row is back. The text must be emptied too, or a
        // reopened search would show a word that no longer filters anything.
        QVERIFY(list->search->isHidden());
        QVERIFY(!list->row->isHidden());
        QCOMPARE(list->edit->text(), QString());
    }

    // A long list makes its first screenful at once and the rest once the window has been painted,
    // from the event loop, in order; entries made after a search follow it, and a rebuild drops what
    // the old list still had to make.
    void longListComesInBatches() {
        AddEntry(kL1);
        // Three full batches and five entries more, so the last batch is a partial one.
        const int total = 3 * SCourses::EntriesAtOnce + 5;
        QStringList all, odd;
        for (int n = 0; n < total; ++n) {
            // Padding to three digits gives names such as "course 007", of equal length.
            const QString name = QString("course %1").arg(n, 3, 10, QChar('0'));
            // Falling times make newest-first order the same as the numbering, so the expected
            // list is simply the order of insertion. The description carries the word searched for
            // later, which the name does not contain.
            AddCourse(kL1, Cid(n + 1), name, n % 2 ? "odd" : "even", {}, 1000 - n);
            all.append(name);
            if (n % 2)
                odd.append(name);
        }
        PanelHost host;
        SCourses* list = host.side->courses;
        // Connected before the list is built, so that no completion can go uncounted.
        QSignalSpy complete(list, &SCourses::Complete);
        host.side->Home();
        // Gives the event loop time to make more entries. If the rest did not wait for a paint, it
        // would turn up here and fail the checks that follow.
        QTest::qWait(50);
        // Not on the screen yet: what the window can show is there, the rest waits for the first
        // paint.
        const int first = list->FirstScreenful();
        // Even if every entry had the smallest possible height, the first batch would still cover
        // the window. The next check makes sure that something is left to be made later.
        QVERIFY(first * SCourses::ShortestEntry >= list->window()->height());
        QVERIFY(first < total);
        QCOMPARE(host.Names(), all.mid(0, first));
        QVERIFY(!list->Filled());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The search comes while entries may still be missing. Those made afterwards have to take
        // on its result, which the comparison with the odd names shows.
        list->Search("odd");
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, 10000);
        QVERIFY(list->Filled());
        QCOMPARE(host.Names(), all);
        QStringList visible;
        for (const QString& name : host.Names())
            if (!host.Entry(name)->isHidden())
                visible.append(name);
        QCOMPARE(visible, odd);

        // Two rebuilds in a row: the second must cancel what the first still had to make.
        // Otherwise entries would appear twice, or the signal would come once too often.
        host.side->Home();
        QVERIFY(!list->Filled());
        host.side->Home();
        QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 2, 10000);
        // Time for a leftover batch of the cancelled rebuild to report itself. The count must
        // still be 2 afterwards.
        QTest::qWait(50);
        QCOMPARE(complete.count(), 2);
        QCOMPARE(host.Names(), all);
        // Counts the widgets themselves and not the list's own record, so an entry left behind by
        // the dropped rebuild would show up here.
        QCOMPARE(list->content->findChildren<WCourse*>().size(), total);
        // The rebuilt list is searched for nothing: its search row is closed.
        for (const QString& name : host.Names())
            QVERIFY2(!host.Entry(name)->isHidden(), qPrintable(name));
    }

    // A search over a long list shows the matches that fill the window at once and the rest after
    // the paint; no entry further down shows meanwhile what the search before left there.
    void longListSearchSettlesTheScreenFirst() {
        AddEntry(kL1);
        // Four full blocks and seven entries more, which makes the list far longer than the window
        // and its last block a partial one.
        const int total = 4 * SCourses::EntriesPerBlock + 7;
        QStringList odd, even;
        for (int n = 0; n < total; ++n) {
            const QString name = QString("course %1").arg(n, 3, 10, QChar('0'));
            AddCourse(kL1, Cid(n + 1), name, n % 2 ? "odd" : "even", {}, 1000 - n);
            (n % 2 ? odd : even).append(name);
        }
        PanelHost host;
        // A window this low cannot show all the matches, so the search has something to put off
        // until after the paint.
        host.resize(350, 500);
        QVERIFY(host.ShowHome());
        SCourses* list = host.side->courses;
        // Every entry has to exist first, so that what is measured below is the search and not the
        // filling.
        QTRY_VERIFY_WITH_TIMEOUT(list->Filled(), 10000);
        // Collects the entries that count as being on the page within the list's content, in list
        // order. The pending layout requests go first, because a position read before them could
        // be out of date.
        const auto shown = [&] {
            QStringList names;
            for (int pass = 0; pass < 3; ++pass) // a layout asks its parent's again
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (const WCourse* entry : list->Entries())
                if (gui::OnPage(entry, list->content))
                    names.append(entry->name);
            return names;
        };
        // The second word matches exactly the entries the first one hid. Any entry keeping its
        // state from the search before therefore shows up as a wrong name.
        for (const QString& word : {QString("odd"), QString("even")}) {
            const QStringList& matching = word == "odd" ? odd : even;
            list->Search(word);
            // Right after the call the search must still be unfinished, or the checks of the early
            // state would prove nothing.
            QVERIFY(!list->Searched());
            const QStringList early = shown();
            QVERIFY(!early.isEmpty());
            // The early matches have to be the first ones, without gaps and without strangers
            // between them. With "even", a leftover "course 001" would break this comparison.
            QCOMPARE(early, matching.mid(0, early.size()));
            QVERIFY(early.size() < matching.size());
            QTRY_VERIFY(list->Searched());
            QCOMPARE(shown(), matching);
        }

        // A hidden window gets no paint to wait for, so the search has to settle the whole list
        // within the call itself.
        host.hide();
        list->Search("odd");
        QVERIFY(list->Searched());
        QStringList kept;
        // isHidden tells whether the entry itself was hidden. isVisible would be false for all of
        // them here, because the window is not showing.
        for (const WCourse* entry : list->Entries())
            if (!entry->isHidden())
                kept.append(entry->name);
        QCOMPARE(kept, odd);
    }

    // Dropping the table breaks the list's query although the course row is intact. The panel must
    // report the error once and fall back to the adding page, not show a list that is half built.
    void queryErrorShowsNothing() {
        AddEntry(kL1);
        AddCourse(kL1, Cid(1), "alpha", {}, {}, 100);
        QVERIFY(QSqlQuery().exec("DROP TABLE licenses"));
        PanelHost host;
        QVERIFY(host.ShowHome());
        QCOMPARE(host.errors.size(), 1);
        QCOMPARE(host.Names(), QStringList{});
        QVERIFY(host.side->courses->isHidden());
        QVERIFY(host.side->adder->isVisible());
    }

    // Each entry gets the height its wrapped description needs at the width it is given, in
    // order and without overlapping, in a wide and a narrow panel and in both directions; and
    // nothing a publisher writes widens the list past the panel.
    void entriesTakeTheHeightTheirTextsNeed_data() {
        QTest::addColumn<bool>("ltr");
        QTest::addColumn<int>("width");
        QTest::newRow("wide panel, left to right") << true << 350;
        QTest::newRow("wide panel, right to left") << false << 350;
        QTest::newRow("narrow panel") << true << 230;
    }

    // Walks the entries from top to bottom, and for each one compares its place, width and height
    // with those worked out from the list's spacing and from a plain QLabel holding the same text.
    void entriesTakeTheHeightTheirTextsNeed() {
        QFETCH(bool, ltr);
        QFETCH(int, width);
        CONFS->ltr = ltr;
        AddEntry(kL1);
        // The texts cover an empty description, a single line, wrapping in both scripts, a run of
        // 300 letters with no place to break, and separate paragraphs. The unbroken run is the one
        // that could push the list wider than the panel.
        const QStringList descs{
            "",
            "<p>Short.</p>",
            QString("<p>Twelve weeks of <b>cooking</b> in short lessons, exercises and checks. ")
                    .repeated(4) +
                "</p>",
            QString::fromUtf8("<p>دورة في الطبخ خطوة بخطوة مع تمارين وملاحظات للتحميل. ").repeated(5) +
                "</p>",
            "<p>" + QString("x").repeated(300) + " after the long word</p>",
            "<p>Two</p><p>paragraphs</p>"};
        for (int n = 0; n < descs.size(); ++n)
            AddCourse(kL1, Cid(n + 1), QString("course %1").arg(n), descs[n], {}, 100 - n);
        PanelHost host;
        // The width is fixed before the page is built, because the wrapping, and with it each
        // height, depends on it.
        host.side->setFixedWidth(width);
        QVERIFY(host.ShowHome());
        SCourses* list = host.side->courses;
        const int viewport = list->scroll->viewport()->width();
        // Delivers the pending layout requests, so that the geometry read below is final.
        QCoreApplication::sendPostedEvents();

        // Starting at 0 lets the first entry follow the same rule as the others: its top must be 0
        // + 15. If it is 40 high, bottom becomes 55 and the next entry has to start at 70.
        int bottom = 15 - 15; // the list's top margin, less one spacing
        for (int n = 0; n < descs.size(); ++n) {
            WCourse* entry = host.Entry(QString("course %1").arg(n));
            QVERIFY(entry);
            const int top = entry->mapTo(list->content, QPoint()).y();
            QCOMPARE(top, bottom + 15);
            // The 30 are the list's left and right margins of 15 each. A wider entry would reach
            // past the panel's edge.
            QVERIFY2(entry->width() <= viewport - 30, qPrintable(QString::number(entry->width())));
            QLabel* shown = entry->descLabel;
            // Qt's own label with the same text and style, asked at the width the entry got.
            QLabel reference(entry);
            reference.hide();
            // The same object name as the real label, so that style rules chosen by name apply to
            // both.
            reference.setObjectName("desc");
            reference.setTextFormat(Qt::RichText);
            reference.setWordWrap(true);
            reference.setAlignment(shown->alignment());
            reference.setContentsMargins(shown->contentsMargins());
            reference.setText(shown->text());
            // A style sheet takes effect on a widget when it is polished, normally on first show.
            // This label is never shown, so it has to be polished by hand before it is measured.
            reference.ensurePolished();
            QCOMPARE(shown->width(), entry->width());
            QCOMPARE(shown->height(), reference.heightForWidth(shown->width()));
            // The description ends the entry with nothing below it. QRect::bottom() is the last
            // row inside the rectangle, one less than top plus height, hence the 1.
            QCOMPARE(entry->height(), shown->geometry().bottom() + 1);
            bottom = top + entry->height();
        }
        QVERIFY(list->content->height() >= bottom + 15);
    }

    void entryLabels_data() {
        QTest::addColumn<bool>("ltr");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("desc");
        QTest::newRow("left to right") << true << "Intro To C++"
                                       << "<p>Learn <b>Fast</b></p>";
        QTest::newRow("right to left") << false << QString::fromUtf8("مقدمة في البرمجة") << "";
        // The name must appear with its brackets as typed, while the description is shown as rich
        // text. One row covers both treatments.
        QTest::newRow("markup in the name") << true << "<b>Bold</b> & <i>Co</i>"
                                            << "<a href='https://evil.example/'>Site</a>";
        // 22 characters eight times over, 176 in all, to give the shortening of long names
        // something to work on.
        QTest::newRow("long name") << true << QString("Very Long Course Name ").repeated(8) << "x";
    }

    // Checks the two labels of one entry and the values kept beside them. The entry holds
    // lower-cased copies of name and description for searching, while the labels show the original
    // case.
    void entryLabels() {
        QFETCH(bool, ltr);
        QFETCH(QString, name);
        QFETCH(QString, desc);
        CONFS->ltr = ltr;
        AddEntry(kL1);
        AddCourse(kL1, Cid(1), name, desc, "/courses/x", 1);
        PanelHost host;
        host.side->Home();
        // Entries are looked up by their stored name, which is lower case, so the name has to be
        // lowered here too.
        WCourse* entry = host.Entry(name.toLower());
        QVERIFY(entry);
        QCOMPARE(entry->objectName(), QString("course"));
        QCOMPARE(entry->lid, kL1);
        QCOMPARE(entry->cid, Cid(1));
        QCOMPARE(entry->path, QString("/courses/x"));
        QCOMPARE(entry->desc, desc.toLower());
        QCOMPARE(entry->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(entry->layout()->spacing(), 5);

        QLabel* label = entry->nameLabel;
        QCOMPARE(label->objectName(), QString("name"));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // The direction mark is added before the text is shortened, so it counts towards the width
        // and stays at the front of a cut name.
        QCOMPARE(label->text(), Metrics::Elide(Mark(ltr) + name));
        QVERIFY(label->text().startsWith(Mark(ltr)));
        // Only a text wider than this limit has to end in an ellipsis. Whether the long name gets
        // there depends on the font, so the check is conditional.
        if (Metrics::fmetrics->horizontalAdvance(Mark(ltr) + name) > 2300)
            QVERIFY(label->text().endsWith(QChar(0x2026)));
        QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(ShownTip(label->toolTip()), name.toLower());

        QLabel* about = entry->descLabel;
        QCOMPARE(about->objectName(), QString("desc"));
        QCOMPARE(about->textFormat(), Qt::RichText);
        // The mark sits inside the div, directly before the publisher's markup, and so works on
        // the first line of the text itself.
        QCOMPARE(about->text(), "<div style='line-height: 1.1;'>" + Mark(ltr) + desc + "</div>");
        // With no text interaction the label leaves mouse clicks to the entry, also those on a
        // link, even though opening external links is switched on. clicksOnLabels checks the same
        // with real clicks.
        QCOMPARE(about->textInteractionFlags(), Qt::NoTextInteraction);
        QVERIFY(about->openExternalLinks());
        QVERIFY(about->wordWrap());
        QCOMPARE(about->contentsMargins(), QMargins(0, 0, 0, 0));
    }

    void search_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("empty shows all") << "" << QStringList{"alpha", "gamma", "tabular"};
        // alpha has no "ab" in its name but matches through "absolute basics", while tabular
        // matches by name with an empty description.
        QTest::newRow("description alone matches") << "ab" << QStringList{"alpha", "tabular"};
        // Search compares against lower-cased copies and does not lower its argument, so the
        // caller has to do that. searchRowFilters shows the typed text being lowered on the way.
        QTest::newRow("upper case finds nothing") << "AB" << QStringList{};
        // The description is searched as it is stored, tags included: "i>" occurs only in the
        // italic tags of gamma.
        QTest::newRow("markup of the description") << "i>" << QStringList{"gamma"};
        QTest::newRow("no match") << "zzz" << QStringList{};
    }

    void search() {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        AddEntry(kL1);
        AddCourse(kL1, Cid(1), "Alpha", "Absolute Basics", {}, 3);
        AddCourse(kL1, Cid(2), "Gamma", "<i>nothing</i> here", {}, 2);
        AddCourse(kL1, Cid(3), "Tabular", "", {}, 1);
        PanelHost host;
        host.side->Home();
        QLayout* box = host.side->courses->content->layout();
        // Taken before the search, to show that filtering hides entries but leaves them in the
        // layout, with the stretch still at the end.
        const int items = box->count();
        host.side->courses->Search(text);
        QStringList visible;
        for (const QString& name : host.Names())
            if (!host.Entry(name)->isHidden())
                visible.append(name);
        QCOMPARE(visible, shown);
        QCOMPARE(box->count(), items);
        QVERIFY(box->itemAt(items - 1)->spacerItem());
        // An empty text has to undo the filter completely, also after a search that hid every
        // entry.
        host.side->courses->Search(QString());
        QCOMPARE(host.Names().size(), 3);
        for (const QString& name : host.Names())
            QVERIFY(!host.Entry(name)->isHidden());
    }

    // Typing in the list's search row filters with the lower-cased text once the typing pauses.
    void searchRowFilters() {
        AddEntry(kL1);
        AddCourse(kL1, Cid(1), "Alpha", "Absolute Basics", {}, 2);
        AddCourse(kL1, Cid(2), "Gamma", "", {}, 1);
        PanelHost host;
        QVERIFY(host.ShowHome());
        SCourses* list = host.side->courses;
        list->find->click();
        // The letters are typed in upper case, and alpha can match only through its description
        // once they have been lowered.
        QTest::keyClicks(list->edit, "AB");
        QVERIFY(list->Waiting()); // the spinner stands in for the page
        QTRY_COMPARE(list->scroll->height(), 0);
        // The filter runs after a pause in the typing, so the result is waited for and not
        // expected at once.
        QTRY_VERIFY_WITH_TIMEOUT(!list->Waiting(), 10000);
        QTRY_VERIFY(list->scroll->height() > 0);
        QVERIFY(!host.Entry("alpha")->isHidden());
        QVERIFY(host.Entry("gamma")->isHidden());
    }

    void entryEvents_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("menu");
        // The columns tell the entry's return value, whether the course is opened, and whether a
        // menu appears. A middle release or a press must be reported as not handled, so that the
        // event can travel on.
        QTest::newRow("left release") << true << "left release" << true << true << false;
        QTest::newRow("right release") << true << "right release" << true << false << true;
        QTest::newRow("middle release") << true << "middle release" << false << false << false;
        QTest::newRow("press") << true << "left press" << false << false << false;
        QTest::newRow("enter") << true << "enter" << false << false << false;
        // A gesture object that was never started has no active state. The entry accepts the event
        // but must not open a menu for it.
        QTest::newRow("hold not started") << true << "gesture" << true << false << false;
        // A disabled list must neither act on an event nor claim it as handled.
        QTest::newRow("disabled, left release") << false << "left release" << false << false << false;
        QTest::newRow("disabled, right release") << false << "right release" << false << false << false;
        QTest::newRow("disabled, gesture") << false << "gesture" << false << false << false;
    }

    // Hands a single made-up event straight to the entry and checks all its effects together, the
    // return value included, which a simulated click would not give.
    void entryEvents() {
        QFETCH(bool, enabled);
        QFETCH(QString, kind);
        QFETCH(bool, handled);
        QFETCH(bool, opens);
        QFETCH(bool, menu);
        AddEntry(kL1);
        AddCourse(kL1, Cid(7), "alpha", {}, {}, 1);
        PanelHost host;
        QVERIFY(host.ShowHome());
        host.side->courses->setEnabled(enabled); // the whole list, as while a course opens
        QObject* entry = host.Entry("alpha");    // the override through the public QObject::event

        // The button is passed twice, as the one that caused the event and as the state of the
        // buttons.
        const auto release = [](Qt::MouseButton button) {
            return std::make_unique<QMouseEvent>(QEvent::MouseButtonRelease, QPointF(4, 4), button, button,
                                                 Qt::NoModifier);
        };
        std::unique_ptr<QEvent> event;
        // Declared outside the branches because QGestureEvent keeps only the pointer: the gesture
        // has to live as long as the event is in use.
        QTapAndHoldGesture gesture;
        if (kind == "left release")
            event = release(Qt::LeftButton);
        else if (kind == "right release")
            event = release(Qt::RightButton);
        else if (kind == "middle release")
            event = release(Qt::MiddleButton);
        else if (kind == "left press")
            event = std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, QPointF(4, 4), Qt::LeftButton,
                                                  Qt::LeftButton, Qt::NoModifier);
        else if (kind == "enter")
            event = std::make_unique<QEvent>(QEvent::Enter);
        else
            event = std::make_unique<QGestureEvent>(QList<QGesture*>{&gesture});

        bool result = false;
        // The call runs inside WithPopup because a menu may open while it is in progress. The
        // result is carried out through the captured variable.
        const QStringList texts = WithPopup([&] { result = entry->event(event.get()); });
        QCOMPARE(result, handled);
        QCOMPARE(texts != QStringList{"<no menu>"}, menu);
        QCOMPARE(host.opened.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(host.opened.first(), qMakePair(kL1, Cid(7)));
    }

    // Real clicks land on the labels and reach the entry, also on a link in the description.
    void clicksOnLabels_data() {
        QTest::addColumn<bool>("onDesc");
        QTest::addColumn<int>("button");
        QTest::newRow("name, left") << false << int(Qt::LeftButton);
        QTest::newRow("link in description, left") << true << int(Qt::LeftButton);
        QTest::newRow("name, right") << false << int(Qt::RightButton);
        QTest::newRow("link in description, right") << true << int(Qt::RightButton);
    }

    // Clicks on the labels, not on the entry, so the event has to find its own way up. The left
    // button opens the course and the right one shows the menu, on the name and on a link alike.
    void clicksOnLabels() {
        QFETCH(bool, onDesc);
        QFETCH(int, button);
        AddEntry(kL1);
        AddCourse(kL1, Cid(1), "alpha", "<a href='https://evil.example/'>Follow me</a>", {}, 1);
        PanelHost host;
        QVERIFY(host.ShowHome());
        WCourse* entry = host.Entry("alpha");
        QLabel* target = onDesc ? entry->descLabel : entry->nameLabel;
        // Read while the menu is up, because the menu need not exist any more once WithPopup
        // returns.
        QObject* parent = nullptr;
        const QStringList texts = WithPopup(
            [&] { QTest::mouseClick(target, Qt::MouseButton(button), {}, QPoint(6, target->height() / 2)); },
            [&](QMenu* menu) { parent = menu->parent(); });
        const bool left = button == Qt::LeftButton;
        QCOMPARE(host.opened.size(), left ? 1 : 0);
        QCOMPARE(texts == QStringList{"<no menu>"}, left);
        if (!left)
            QCOMPARE(parent, entry);
        // The link must not be followed by either button: the recorder of opened addresses stays
        // empty.
        QVERIFY(desktop->urls.isEmpty());
    }

    void tapAndHoldOpensTheMenu() {
        AddEntry(kL1);
        AddCourse(kL1, Cid(1), "alpha", "about", {}, 1);
        PanelHost host;
        QVERIFY(host.ShowHome());
        WCourse* entry = host.Entry("alpha");
        QTouchDevice* finger = QTest::createTouchDevice();
        // The touch is sent to the host window, so the point on the label has to be converted to
        // the window's coordinates.
        const QPoint spot = entry->nameLabel->mapTo(&host, QPoint(5, 5));
        QObject* parent = nullptr;
        const QStringList texts = WithPopup(
            [&] {
                QTest::touchEvent(&host, finger).press(0, spot, &host);
                // Holding counts only after a delay, so the finger stays down until the menu
                // callback has set parent. That assignment is what ends the wait.
                QTRY_VERIFY_WITH_TIMEOUT(parent != nullptr, 10000);
            },
            [&](QMenu* menu) {
                parent = menu->parent();
                // The finger leaves while the menu is up, as it does on a touch screen.
                QTest::touchEvent(&host, finger).release(0, spot, &host);
            });
        QCOMPARE(parent, entry);
        // The same six actions as on a right click; menuEntries checks their texts.
        QCOMPARE(texts.size(), 6);
        QVERIFY(host.opened.isEmpty()); // holding is not clicking
    }

    // Opens the menu by a direct call and checks its order, its owner, and that each action's own
    // label shows the action's text.
    void menuEntries() {
        AddEntry(kL1);
        AddCourse(kL1, Cid(1), "alpha", {}, {}, 1);
        PanelHost host;
        host.side->Home();
        WCourse* entry = host.Entry("alpha");
        QObject* parent = nullptr;
        bool labels = true;
        const QStringList texts =
            WithPopup([&] { entry->Menu(QPoint(20, 20)); },
                      [&](QMenu* menu) {
                          parent = menu->parent();
                          for (QAction* action : menu->actions()) {
                              auto* item = qobject_cast<WAction*>(action);
                              // Gathered in a flag and checked after the menu has closed, since a
                              // QVERIFY in here would return from the callback alone. A failed
                              // cast also clears the flag, so a plain QAction would be noticed.
                              labels = labels && item && item->Label()->text() == action->text();
                          }
                      });
        QCOMPARE(texts, (QStringList{"Package Support Page", "Download Page", "Show Storage Location",
                                     "Change Storage Location", "Delete Files", "Delete Course"}));
        QCOMPARE(parent, entry);
        QVERIFY(labels);
    }

    void webPages_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("tail");
        // Both pages take the entry id and the course id in hex, but the support page has the
        // course as a part of the path and the download page has it as a fragment after "#".
        QTest::newRow("support") << "Package Support Page" << Edition::Current().supportHost
                                 << "/0a0b0c0d0e0f101112131415/c0ffee00000000000000abab";
        QTest::newRow("download") << "Download Page" << Edition::Current().webHost
                                  << "/0a0b0c0d0e0f101112131415/#c0ffee00000000000000abab";
    }

    void webPages() {
        QFETCH(QString, entry);
        QFETCH(QString, site);
        QFETCH(QString, tail);
        // If the two hosts were equal, an action that opened the wrong site could go unnoticed.
        QVERIFY(Edition::Current().supportHost != Edition::Current().webHost);
        AddEntry(kL1);
        // fromHex takes either case and yields the same bytes. The address must show them in lower
        // case.
        AddCourse(kL1, QByteArray::fromHex("C0FFEE00000000000000ABAB"), "alpha", {}, {}, 1);
        PanelHost host;
        host.side->Home();
        Choose([&] { host.Entry("alpha")->Menu(QPoint(20, 20)); }, entry);
        QCOMPARE(desktop->Texts(), QStringList{"https://" + site + tail});
    }

    void showStorageLocation_data() {
        QTest::addColumn<bool>("desktopOpens");
        QTest::newRow("the desktop opens it") << true;
        QTest::newRow("the desktop cannot") << false;
    }

    // Tries the menu action with a desktop that opens the folder and with one that refuses. Only
    // the refusal may bring up the dialog, which offers the path for copying.
    void showStorageLocation() {
        QFETCH(bool, desktopOpens);
        // "#" and "?" would start a fragment and a query if the path were pasted into an address
        // unencoded, and the tag would vanish if the dialog rendered it. The slash in the closing
        // tag also splits the name into two folder levels, which mkpath creates.
        const QString path = library.Path() + "/Courses/C# & <i>Basics</i>?";
        QVERIFY(QDir().mkpath(path));
        AddEntry(kL1);
        AddCourse(kL1, Cid(1), "alpha", {}, path, 1);
        PanelHost host;
        QVERIFY(host.ShowHome());
        WCourse* entry = host.Entry("alpha");
        if (!desktopOpens)
            entry->openFolder = [this](const QUrl& url) {
                desktop->urls.append(url);
                return false;
            };
        // Emptied first, so that the path found later can only have come from the Copy button.
        QGuiApplication::clipboard()->clear();
        Choose([&] { entry->Menu(QPoint(20, 20)); }, "Show Storage Location");
        QCOMPARE(desktop->Texts(), QStringList{QUrl::fromLocalFile(path).toString()});
        QCOMPARE(QUrl(desktop->Texts().first()).toLocalFile(), path); // the whole name survives the trip

        WDialog* dialog = host.Dialog();
        QCOMPARE(dialog != nullptr, !desktopOpens);
        if (desktopOpens)
            return;
        QCOMPARE(dialog->parent(), entry);
        QCOMPARE(DialogText(dialog), path);
        QCOMPARE(DialogButtons(dialog), QStringList{"Copy"});
        Press(dialog, "Copy");
        QCOMPARE(QGuiApplication::clipboard()->text(), path);
        QVERIFY(!dialog->isVisible());
    }

    void changeStorageLocation_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("cancelled") << "";
        QTest::newRow("new folder") << "/media/disk/Courses/alpha";
    }

    void changeStorageLocation() {
        QFETCH(QString, answer);
        const QString before = library.Path() + "/Courses/alpha";
        AddEntry(kL1);
        AddCourse(kL1, Cid(1), "alpha", {}, before, 2);
        AddCourse(kL1, Cid(2), "beta", {}, library.Path() + "/Courses/beta", 1);
        PanelHost host;
        host.side->Home();
        WCourse* entry = host.Entry("alpha");
        QStringList asked;
        QWidget* owner = nullptr;
        // Takes the place of the folder dialog and notes what it was asked. It has to be set
        // before the menu action runs, because that action calls it.
        entry->chooseFolder = [&](QWidget* parent, const QString& caption, const QString& start) {
            owner = parent;
            asked << caption << start;
            return answer;
        };
        Choose([&] { entry->Menu(QPoint(20, 20)); }, "Change Storage Location");
        QCOMPARE(owner, entry);
        QCOMPARE(asked, (QStringList{"Choose New Location", before}));
        // An empty answer means the dialog was cancelled, and then the old path has to remain in
        // the entry and in the database.
        const QString after = answer.isEmpty() ? before : answer;
        QCOMPARE(entry->path, after);
        // The times 2 and 1 put alpha's row first and beta's second, so the rows can be told apart
        // by position.
        QSqlQuery rows("SELECT cid, path FROM courses ORDER BY last DESC");
        QVERIFY(rows.next());
        QCOMPARE(rows.value(1).toString(), after);
        QVERIFY(rows.next());
        // The other course must keep its folder, which shows that the change is limited to the
        // chosen one.
        QCOMPARE(rows.value(1).toString(), library.Path() + "/Courses/beta");
    }

    void deleteFiles_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("others"); // the folder also holds files that are not the course's
        QTest::newRow("cancel") << "Cancel" << true;
        QTest::newRow("delete, folder shared") << "Delete Files" << true;
        QTest::newRow("delete, folder the course's alone") << "Delete Files" << false;
    }

    // Only the files the course's description names go, with what an interrupted picture write
    // left; whatever else the folder holds stays, and so does the folder then.
    void deleteFiles() {
        // Lays out a folder with the course's files and near misses, stores a description that
        // names only the former, and checks each file after the answer.
        QFETCH(QString, button);
        QFETCH(bool, others);
        const QString folder = library.Path() + "/Courses/alpha";
        const QString other = library.Path() + "/Courses/beta";
        const QString video = "0123456789abcdef01234567", audio = "fedcba9876543210fedcba98";
        // Each name can be traced to the description stored below: media files from the item ids,
        // with and without the "L"; pictures from the cover, an item, a text's img tag and a
        // nested question. The cover with the extra suffix is the interrupted write.
        const QStringList course{video + ".vesk",  video + "L.vesk",        audio + ".vesk",
                                 "data/cover.jpg", "data/cover.jpg.Ab12Cd", "data/fig 1.png",
                                 "data/q.png",     "data/q2.png",           "data/still.png"};
        // Each of these misses by a little: an id the description does not have, a picture it does
        // not name, another subfolder, or a known name with a different ending.
        const QStringList unrelated{"notes.txt",          "ffffffffffffffffffffffff.vesk",
                                    "data/mine.png",      "sub/x.vesk",
                                    "data/cover.jpg.bak", video + ".vesk.old"};
        for (const QString& name : course)
            MakeFile(folder + "/" + name);
        if (others)
            for (const QString& name : unrelated)
                MakeFile(folder + "/" + name);
        // A link in place of a media file goes as a link; the file it points to is not the course's.
        MakeFile(library.Path() + "/outside.vesk");
        QVERIFY(QFile::link(library.Path() + "/outside.vesk", folder + "/" + audio + "L.vesk"));
        // The same file name in the second course's folder. It must stay, since only the chosen
        // course's folder is concerned.
        MakeFile(other + "/" + video + ".vesk");
        AddEntry(kL1);
        AddCourse(kL1, Cid(1), "Alpha & <b>Co</b>", {}, folder, 2);
        AddCourse(kL1, Cid(2), "beta", {}, other, 1);
        // The id in upper case must still find the file in lower case, and "fig%201.png" must be
        // decoded to "fig 1.png". The "../escape.png" and "/etc" values and the id that is not hex
        // must not lead to a deletion anywhere.
        const QJsonArray items{
            QJsonObject{{"type", "seg"}, {"_id", "aaaaaaaaaaaaaaaaaaaaaaaa"}, {"img", "../escape.png"}},
            QJsonObject{{"type", "vid"}, {"_id", video.toUpper()}, {"img", "still.png"}},
            QJsonObject{{"type", "aud"}, {"_id", audio}},
            QJsonObject{{"type", "vid"}, {"_id", "not hex"}},
            QJsonObject{{"type", "txt"},
                        {"_id", "bbbbbbbbbbbbbbbbbbbbbbbb"},
                        {"text", "<img src='/img/fig%201.png'>"}},
            QJsonObject{{"type", "exm"},
                        {"_id", "cccccccccccccccccccccccc"},
                        {"items",
                         QJsonArray{QJsonObject{{"img", "q.png"}, {"imgs", QJsonArray{"q2.png", "/etc"}}}}}}};
        QSqlQuery update;
        update.prepare("UPDATE courses SET info = ?, data = ? WHERE cid = ?");
        update.addBindValue(R"({"name": "Alpha & <b>Co</b>", "img": "cover.jpg"})");
        update.addBindValue(QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact)));
        update.addBindValue(Cid(1));
        QVERIFY(update.exec());
        // Lies where "../escape.png" leads from the course's folder, so following that name would
        // remove it.
        MakeFile(library.Path() + "/Courses/escape.png");
        PanelHost host;
        QVERIFY(host.ShowHome());
        WCourse* entry = host.Entry("alpha & <b>co</b>");
        Choose([&] { entry->Menu(QPoint(20, 20)); }, "Delete Files");
        WDialog* dialog = host.Dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->parent(), entry);
        // The name appears in lower case with its markup as plain characters. The left-to-right
        // marks around name and folder keep each in one piece within the sentence.
        QCOMPARE(DialogText(dialog),
                 "Are you sure you want to delete the files of \u200Ealpha & <b>co</b>\u200E "
                 "from the folder \u200E" +
                     folder + "\u200E? Other files in that folder are kept.");
        QCOMPARE(DialogButtons(dialog), (QStringList{"Cancel", "Delete Files"}));
        QVERIFY(QFile::exists(folder + "/" + course.first())); // nothing happens before the answer
        Press(dialog, button);
        const bool removes = button != "Cancel";
        for (const QString& name : course)
            QVERIFY2(QFile::exists(folder + "/" + name) != removes, qPrintable(name));
        for (const QString& name : unrelated)
            QVERIFY2(QFile::exists(folder + "/" + name) == others, qPrintable(name));
        // Asks about the link itself, because QFile::exists would follow it to the file outside,
        // which has to survive in every row.
        QCOMPARE(QFileInfo(folder + "/" + audio + "L.vesk").isSymLink(), !removes);
        QVERIFY(QFile::exists(library.Path() + "/outside.vesk"));
        QVERIFY(QFile::exists(library.Path() + "/Courses/escape.png"));
        // The folder goes only when the deletion has emptied it: it stays after Cancel and with
        // unrelated files in it, and disappears in the third row.
        QCOMPARE(QDir(folder).exists(), others || !removes);
        QVERIFY(QFile::exists(other + "/" + video + ".vesk"));
        // Deleting files leaves the course known: both rows and both entries are still there.
        QCOMPARE(Count("SELECT COUNT(*) FROM courses"), 2);
        QCOMPARE(host.Names(), (QStringList{"alpha & <b>co</b>", "beta"}));
    }

    // However widely a course's folder is shared, the question is asked and only the course's
    // files go; a relative folder, whose place nobody knows, is refused.
    void deleteFilesInSharedPlaces_data() {
        QTest::addColumn<QString>("where"); // how the course's path is made
        QTest::addColumn<bool>("refused");
        QTest::newRow("no path at all") << "empty" << false;
        QTest::newRow("relative path") << "relative" << true;
        QTest::newRow("home folder") << "home" << false;
        QTest::newRow("folder of all courses") << "storage" << false;
        QTest::newRow("missing folder") << "missing" << false;
    }

    // Gives the course an unusual folder, runs the menu action and checks that at most the one
    // named media file disappears.
    void deleteFilesInSharedPlaces() {
        QFETCH(QString, where);
        QFETCH(bool, refused);
        const QByteArray home = qgetenv("HOME");
        const QString fakeHome = library.Path() + "/home";
        // Points the home folder into the scratch library, so that the home row works on a made-up
        // home and not on the one of whoever runs the test.
        qputenv("HOME", fakeHome.toLocal8Bit());
        const QString media = "0123456789abcdef01234567.vesk";
        MakeFile(fakeHome + "/notes.txt");
        // The same media name one level below the storage folder. The row that uses the storage
        // folder itself as the course's path must not reach down to it.
        MakeFile(License::StorageRoot() + "/alpha/" + media);
        QString path;
        if (where == "relative")
            path = "Courses/alpha";
        else if (where == "home")
            path = fakeHome;
        else if (where == "storage")
            path = License::StorageRoot();
        else if (where == "missing")
            path = library.Path() + "/gone";
        // Only these two rows have the file directly in the course's folder. In the missing row
        // there is nothing to delete, yet the question is still asked.
        if (where == "home" || where == "storage")
            MakeFile(QDir(path).absoluteFilePath(media));
        AddEntry(kL1);
        AddCourse(kL1, Cid(1), "alpha", {}, path, 1);
        // The description has to name the media id, or the deletion would have no file to look
        // for.
        QSqlQuery update(
            "UPDATE courses SET data = '[{\"type\": \"vid\", \"_id\": \"0123456789abcdef01234567\"}]'");
        QVERIFY(update.isActive());
        PanelHost host;
        QVERIFY(host.ShowHome());
        Choose([&] { host.Entry("alpha")->Menu(QPoint(20, 20)); }, "Delete Files");
        WDialog* dialog = host.Dialog();
        // Put back before the dialog is checked, so that a failing check cannot leave the changed
        // home to later cases.
        qputenv("HOME", home);
        // Without a path there is nothing to ask and nothing to refuse, so no dialog appears at
        // all.
        if (where == "empty") {
            QVERIFY(!dialog);
        } else if (refused) {
            QVERIFY(dialog);
            QCOMPARE(DialogText(dialog),
                     "The folder \u200E" + path +
                         "\u200E is not a full path, so the course's files in it cannot be "
                         "found and were not deleted.");
            QCOMPARE(DialogButtons(dialog), QStringList{"OK"});
            Press(dialog, "OK");
        } else {
            QVERIFY(dialog);
            Press(dialog, "Delete Files");
            QVERIFY(!QFileInfo::exists(QDir(path).absoluteFilePath(media)));
        }
        QVERIFY(QFile::exists(fakeHome + "/notes.txt"));
        QVERIFY(QFile::exists(License::StorageRoot() + "/alpha/" + media));
        // The folder must outlive the deletion, since it still holds other things.
        if (where == "home" || where == "storage")
            QVERIFY(QDir(path).exists());
    }

    // The question and the refusal name the folder; in the right-to-left catalogues the path keeps
    // its slashes where they are written.
    void deletePathReadsAsWritten_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("where");
        // Three languages with three kinds of path each make nine rows.
        for (const QString lang : {"Arabic", "Farsi", "Kurdi"})
            for (const QString where : {"root", "home with a slash", "relative"})
                QTest::newRow(qPrintable(lang + " " + where)) << lang << where;
    }

    void deletePathReadsAsWritten() {
        QFETCH(QString, lang);
        QFETCH(QString, where);
        const QByteArray home = qgetenv("HOME");
        const QString fakeHome = library.Path() + "/home";
        qputenv("HOME", fakeHome.toLocal8Bit());
        MakeFile(fakeHome + "/notes.txt");
        // Each path ends in a slash or is nothing but one. A slash has no direction of its own, so
        // at the edge of a path in right-to-left text it is the first character to move to the
        // wrong side.
        const QString path = where == "root" ? "/" : where == "relative" ? "Courses/alpha/" : fakeHome + "/";
        AddEntry(kL1);
        AddCourse(kL1, Cid(1), "alpha", {}, path, 1);
        std::unique_ptr<QTranslator> catalogue(Main::Translate(lang));
        PanelHost host;
        QVERIFY(host.ShowHome());
        // The menu is in the catalogue's language by now, so the action has to be looked up by its
        // translated text.
        Choose([&] { host.Entry("alpha")->Menu(QPoint(20, 20)); },
               QCoreApplication::translate("WCourse", "Delete Files"));
        WDialog* dialog = host.Dialog();
        // Home folder, translator and direction are global to the process. They are restored
        // before the first check on the dialog, because a failing check returns at once.
        qputenv("HOME", home);
        QCoreApplication::removeTranslator(catalogue.get());
        CONFS->ltr = true;
        QVERIFY(dialog);
        const QString text = DialogText(dialog);
        // A relative path is refused and shown as it was stored, while the others are shown in
        // their absolute form.
        const QString shown = where == "relative" ? path : QFileInfo(path).absoluteFilePath();
        const QString marked = QChar(0x200E) + shown + QChar(0x200E);
        const int at = text.indexOf(marked);
        // indexOf gives -1 when the marked path is missing, and 0 would mean that no sentence
        // stands before it. Both fail here.
        QVERIFY2(at > 0, qPrintable(text));
        // A sentence that opens with an Arabic letter runs from right to left, which is the
        // situation in which an unmarked path would be reordered. It also shows that the
        // translation was in use.
        QCOMPARE(text.at(0).direction(), QChar::DirAL);
        QVERIFY2(ReadsLeftToRight(text, at, at + marked.size()), qPrintable(text));
        QVERIFY(QFile::exists(fakeHome + "/notes.txt"));
    }

    void deleteCourse_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("removes");
        QTest::newRow("cancel") << "Cancel" << false;
        QTest::newRow("delete") << "Delete Course" << true;
    }

    // Removing a course from the list touches its own row only: its entry, its queued download and
    // its files all have to remain.
    void deleteCourse() {
        QFETCH(QString, button);
        QFETCH(bool, removes);
        const QString folder = library.Path() + "/Courses/alpha";
        MakeFile(folder + "/0123.vesk");
        AddEntry(kL1);
        AddCourse(kL1, Cid(1), "Alpha & <b>Co</b>", {}, folder, 2);
        AddCourse(kL1, Cid(2), "beta", {}, {}, 1);
        // A queued download for the very course that is deleted, so that a deletion spreading to
        // this table would show in the count below.
        QSqlQuery queued;
        queued.prepare("INSERT INTO downloads (lid, cid, mid, low, size, name) VALUES (?, ?, ?, 0, 10, 'x')");
        queued.addBindValue(kL1);
        queued.addBindValue(Cid(1));
        queued.addBindValue(QByteArray(12, 'm'));
        QVERIFY(queued.exec());
        PanelHost host;
        QVERIFY(host.ShowHome());
        // The rebuild after the deletion destroys this widget, and the QPointer lets the test see
        // that without touching freed memory.
        QPointer<WCourse> entry = host.Entry("alpha & <b>co</b>");
        Choose([&] { entry->Menu(QPoint(20, 20)); }, "Delete Course");
        WDialog* dialog = host.Dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->parent(), entry.data());
        QCOMPARE(DialogText(dialog),
                 QString("Deleting the course will not delete its files. Are you sure you "
                         "want to delete \u200Ealpha & <b>co</b>\u200E?"));
        QCOMPARE(DialogButtons(dialog), (QStringList{"Cancel", "Delete Course"}));
        Press(dialog, button);
        if (removes) {
            QTRY_VERIFY(entry.isNull()); // the list is rebuilt once the dialog's handler is done
            QCOMPARE(host.Names(), QStringList{"beta"});
        } else {
            // After Cancel any deletion already scheduled is carried out now, so an entry that
            // survives this was never marked for it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(entry);
            QCOMPARE(host.Names(), (QStringList{"alpha & <b>co</b>", "beta"}));
        }
        QSqlQuery left("SELECT cid FROM courses ORDER BY last DESC");
        QList<QByteArray> cids;
        while (left.next())
            cids.append(left.value(0).toByteArray());
        QCOMPARE(cids, removes ? QList<QByteArray>{Cid(2)} : (QList<QByteArray>{Cid(1), Cid(2)}));
        QCOMPARE(Count("SELECT COUNT(*) FROM licenses"), 1);
        QCOMPARE(Count("SELECT COUNT(*) FROM downloads"), 1);
        QVERIFY(QFile::exists(folder + "/0123.vesk"));
    }

    // Once its only course is deleted, the panel has to move from the list to the adding page by
    // itself, without a way back to an empty list.
    void deletingTheLastCourseLeadsToAdding() {
        AddEntry(kL1);
        AddCourse(kL1, Cid(1), "alpha", {}, {}, 1);
        PanelHost host;
        QVERIFY(host.ShowHome());
        Choose([&] { host.Entry("alpha")->Menu(QPoint(20, 20)); }, "Delete Course");
        Press(host.Dialog(), "Delete Course");
        QTRY_VERIFY(host.side->adder->isVisible());
        QVERIFY(host.side->courses->isHidden());
        QVERIFY(host.side->adder->back->isHidden());
    }

    void pageSwitching_data() {
        QTest::addColumn<QString>("page");
        QTest::newRow("downloads") << "downloads";
        QTest::newRow("settings") << "settings";
    }

    // Opens a page with its button in the list's row, checks what is shown around it, and returns
    // with the page's own back button.
    void pageSwitching() {
        QFETCH(QString, page);
        AddEntry(kL1);
        AddCourse(kL1, Cid(1), "alpha", {}, {}, 1);
        PanelHost host;
        QVERIFY(host.ShowHome());
        WMain* main = host.main;
        // Logo, foot and error are first set to the opposite of what is expected, so the switch
        // has to change all three for the checks to pass.
        main->Logo()->hide();
        main->Foot()->show();
        main->Error()->show();

        const bool downloads = page == "downloads";
        SCourses* list = host.side->courses;
        (downloads ? list->download : list->setting)->click();
        QWidget* shown = downloads ? host.side->downloads : host.side->settings;
        QWidget* other = downloads ? host.side->settings : host.side->downloads;
        QVERIFY(shown->isVisible());
        QVERIFY(other->isHidden());
        QVERIFY(list->isHidden());
        QVERIFY(main->Foot()->isHidden());
        QVERIFY(main->Error()->isHidden());
        QVERIFY(main->Logo()->isVisible());

        // The cast gives access to the title and the back button, and fails if the page is not a
        // WPane.
        auto* pane = qobject_cast<WPane*>(shown);
        QVERIFY(pane);
        QCOMPARE(pane->title->text(), downloads ? QString("Scheduled Downloads") : QString("Settings"));
        pane->back->click();
        QVERIFY(list->isVisible());
        QVERIFY(shown->isHidden());
        // Going back shows the list with its course in it, not an empty page.
        QCOMPARE(host.Names(), QStringList{"alpha"});
    }

    // Moves straight from one page to the other without passing the list; the first must not stay
    // visible under the second.
    void settingsFromDownloads() {
        PanelHost host;
        QVERIFY(host.ShowHome());
        host.side->Download();
        host.side->Setting();
        QVERIFY(host.side->settings->isVisible());
        QVERIFY(host.side->downloads->isHidden());
    }

    // The real pages of later features take the places of the empty ones, back button and all.
    void installedPagesReplaceTheEmptyOnes() {
        AddEntry(kL1);
        AddCourse(kL1, Cid(1), "alpha", {}, {}, 1);
        PanelHost host;
        QVERIFY(host.ShowHome());
        // Watches the placeholder, which must be deleted when the real page takes its place.
        QPointer<QWidget> empty = host.side->downloads;
        // Made without a parent. SetDownloads has to adopt it, and as a child of the panel it is
        // then destroyed with it.
        auto* real = new WPane;
        host.side->SetDownloads(real);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(empty.isNull());
        QCOMPARE(real->parentWidget(), host.side);
        // Installing a page must not show it; that happens only when the downloads are asked for.
        QVERIFY(real->isHidden());
        host.side->Download();
        QVERIFY(real->isVisible());
        // Proves that the new page's back button was connected, since the connection of the
        // placeholder's button went with it.
        real->back->click();
        QVERIFY(real->isHidden());
        QVERIFY(host.side->courses->isVisible());
    }
};

// Supplies main with an application object, which the widgets need. The moc output is included
// after it because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestCourseList)
#include "tst_courselist.moc"
