/*
 * Tests that markup coming with a course cannot make the program read files outside the data
 * folder, hang in layout or decode an enormous picture. Exercise puts a piece of markup into one
 * named place of the interface, builds the widget that shows it, lays it out and paints it. The
 * effects are observed from outside: OpenWatch reports opened files, a clock catches a layout that
 * hangs, and the peak memory betrays a decoded picture. Other tests call RichText directly and
 * hold its measurements against Qt's own reading of the same markup.
 */
#include "exams/WQuestion.h"
#include "library/LImage.h"
#include "library/MText.h"
#include "library/SCourse.h"
#include "library/SCourses.h"
#include "library/WContent.h"
#include "support/Gui.h"
#include "support/Memory.h"
#include "support/SparsePng.h"
#include "ui/WFoot.h"
#include "widgets/RichText.h"
#include "widgets/WSlider.h"
#include "widgets/WrapLabel.h"

#include <QElapsedTimer>
#include <QHelpEvent>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextList>
#include <QTextTable>
#include <QToolTip>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Tells which files of a folder were opened while it watched. A reader blocked on the folder's
// pipe is let through (the pipe is opened for writing and closed again, which gives it an end of
// file), so a test of a faulty program fails instead of hanging.
class OpenWatch {
public:
    // The thread starts last, when the path and both flags it uses are ready. IN_NONBLOCK lets
    // Opened read until nothing is left instead of waiting for an event. The watch covers files
    // directly in `dir`, not those in its subfolders.
    OpenWatch(const QString& dir, const QString& pipe)
        : pipePath(pipe.toLocal8Bit()), fd(inotify_init1(IN_NONBLOCK)) {
        inotify_add_watch(fd, dir.toLocal8Bit().constData(), IN_OPEN);
        freer = std::thread([this] {
            while (!stop) {
                // Without O_NONBLOCK this thread would itself wait for a reader, and the join in
                // the destructor would not return when none ever comes.
                const int w = ::open(pipePath.constData(), O_WRONLY | O_NONBLOCK);
                if (w >= 0) { // only succeeds while somebody has the pipe open for reading
                    pipeRead = true;
                    ::close(w);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    // The thread has to end before the members go: it reads `pipePath` and `stop`, and destroying
    // a std::thread that was not joined ends the program.
    ~OpenWatch() {
        stop = true;
        freer.join();
        ::close(fd);
    }
    // A copy would close the same descriptor a second time.
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // Names opened since the last call; the pipe is named when a reader had it open.
    QStringList Opened() {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            // A read returns whole events and fails with EAGAIN once the queue is empty, which
            // ends the loop.
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            // The events lie one behind another, each a header followed by `len` bytes of name,
            // padding included, so the step is the header's size plus `len`. An event about the
            // folder itself has a `len` of 0 and no name.
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const QString name = QString::fromLocal8Bit(event->name);
                // Our own writer opens the pipe too; only a reader counts there.
                if (event->len && !pipePath.endsWith("/" + name.toLocal8Bit()) && !names.contains(name))
                    names.append(name);
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        // Reads and clears the flag in one step, so a reader noticed by the other thread at this
        // moment is kept for the next call.
        if (pipeRead.exchange(false))
            names.append(QStringLiteral("<pipe>"));
        return names;
    }

private:
    QByteArray pipePath;
    int fd;
    // Atomic because two threads share them: `stop` is set by the destructor and read by the
    // thread, `pipeRead` goes the other way.
    std::atomic<bool> stop{false};
    std::atomic<bool> pipeRead{false};
    std::thread freer;
};

const char kCid[] = "cccccccccccccccccccccccc";

// Sends the event a resting mouse would cause, so no pointer or waiting is needed. The events are
// processed while the tip is up, so that its text is laid out, and it is hidden again before the
// next row.
void ShowTip(QWidget* widget) {
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(widget, &help);
    QApplication::processEvents();
    QToolTip::hideText();
}

// Lays a widget out and paints it, as showing it would.
void Render(QWidget* widget) {
    widget->resize(400, 300);
    widget->show();
    // grab paints into a pixmap at once, whether or not the window system has exposed the widget.
    widget->grab();
    QApplication::processEvents();
}

// `inner` inside `levels` tables, each of one cell, or inside `levels` lists ("ul", "ol").
QString Nested(const QString& kind, int levels, const QString& inner = QStringLiteral("Marker")) {
    // For "ul" and 2 levels: <ul><li><ul><li>Marker</li></ul></li></ul>.
    const bool table = kind == QLatin1String("table");
    const QString open = table ? QStringLiteral("<table border=1><tr><td>") : "<" + kind + "><li>";
    const QString close = table ? QStringLiteral("</td></tr></table>") : "</li></" + kind + ">";
    return open.repeated(levels) + inner + close.repeated(levels);
}

// How deep the tables and the lists of `html` nest as Qt's own document reads them.
int TableDepth(QTextFrame* frame) {
    // Frames that are not tables are searched too but add nothing. The frame passed in is not
    // counted itself, so from the root frame a table within a table gives 2.
    int deepest = 0;
    for (QTextFrame* child : frame->childFrames())
        deepest = std::max(deepest, TableDepth(child) + (qobject_cast<QTextTable*>(child) ? 1 : 0));
    return deepest;
}
int ListDepth(const QTextDocument& doc) {
    int deepest = 0;
    // Qt keeps the level of a list as the indent of its format: 1 for an outermost list, one more
    // for each list around it. Without lists the result stays 0.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.textList())
            deepest = std::max(deepest, b.textList()->format().indent());
    return deepest;
}

// Every label's text under `widget`, one after another.
QString LabelTexts(const QWidget* widget) {
    QString texts;
    for (const QLabel* label : widget->findChildren<QLabel*>())
        texts += label->text() + QLatin1Char('\n');
    // findChildren leaves out the widget it is called on, which may be a label itself.
    if (auto* label = qobject_cast<const QLabel*>(widget))
        texts += label->text();
    return texts;
}

} // namespace

// Markup from a course (names, descriptions, chapter titles) reaches rich-text labels and tool
// tips; none of them may read a file outside the course's data folder.
class TestRichText : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString course;  // the course folder; its "data" holds "in.png"
    QString outside; // "pipe" and "big.png"

    // One segment and one clip, each with its own name and description. The clip's name serves as
    // its chapter title as well, so markup in a name reaches both places.
    QJsonArray Tree(const QString& segName, const QString& segDesc, const QString& name,
                    const QString& desc) {
        return {QJsonObject{{"type", "seg"},
                            {"_id", "aaaaaaaaaaaaaaaaaaaaaaaa"},
                            {"name", segName},
                            {"desc", segDesc},
                            {"stat", 1}},
                QJsonObject{{"type", "vid"},
                            {"_id", "bbbbbbbbbbbbbbbbbbbbbbbb"},
                            {"name", name},
                            {"desc", desc},
                            {"stat", 1},
                            {"time", 8000},
                            {"size", QJsonArray{1000, 0}},
                            {"cdn", QJsonArray{1, 0}},
                            {"items", QJsonArray{QJsonObject{{"title", name}, {"time", 0}}}}}};
    }

    // Builds the course page with `markup` in the place `sink` names and shows what shows it.
    // `look`, when given, sees the widget that shows it once it is laid out and painted.
    void Exercise(const QString& sink, const QString& markup,
                  const std::function<void(QWidget*)>& look = {}) {
        // The words in `sink` decide where the markup goes. "segment name tip" gives the name
        // "Lesson " plus the markup and a plain description; "segment description" keeps the name
        // plain and puts the markup into the paragraph.
        const bool inName = sink.contains("name") || sink.contains("title") || sink.contains("chapter");
        const QString name = inName ? "Lesson " + markup : "Lesson";
        const QString desc = inName ? "<p>About</p>" : "<p>About " + markup + "</p>";
        // `look` is optional, and calling an empty std::function throws. The widgets live on the
        // stack of Exercise, so `look` must not keep the pointer.
        const auto seen = [&look](QWidget* widget) {
            if (look)
                look(widget);
        };
        if (sink.startsWith("course list")) {
            WCourse entry("0123", kCid, course, QJsonObject{{"name", name}, {"desc", desc}});
            Render(&entry);
            if (inName)
                ShowTip(entry.nameLabel);
            seen(&entry);
            return;
        }
        if (sink == "text viewer") {
            MText text;
            text.SetDir(course + "/data");
            text.Show(name, desc);
            Render(&text);
            seen(&text);
            return;
        }
        if (sink.startsWith("exam")) {
            QJsonObject item{{"_id", "dddddddddddddddddddddddd"},
                             {"desc", sink == "exam question" ? desc : "Which one?"},
                             {"opts", QJsonArray{sink == "exam option" ? desc : "One", "Two"}}};
            if (sink == "exam picture")
                item.insert("img", markup);
            WQuestion question(item, 1, course + "/data", nullptr, nullptr);
            Render(&question);
            seen(&question);
            return;
        }
        // `look` is not called for these sinks, so a test that relies on it has to use others.
        if (sink.startsWith("footer") || sink == "slider chapter tip") {
            WFoot foot;
            Chapters chapters{Chapter{name, 0}};
            foot.SetTitle(name);
            foot.Position()->setMaximum(100);
            foot.SetChapters(&chapters);
            foot.Playing(1);
            Render(&foot);
            if (sink == "slider chapter tip")
                ShowTip(foot.Position());
            return;
        }
        // What is left are the segment and content sinks, both shown by the whole course page. The
        // markup goes into the segment or into the clip, and the other gets harmless text.
        SCourse page;
        const bool segment = sink.startsWith("segment");
        page.Course(
            QDir(course), QJsonObject{{"name", "Course"}},
            Tree(segment ? name : "One", segment ? desc : "", segment ? "Clip" : name, segment ? "" : desc),
            QJsonObject());
        auto* content = page.findChild<WContent*>();
        content->Mark(true);
        Render(&page);
        seen(&page);
        // The tips come after Render, when the labels exist and are laid out.
        if (sink == "segment name tip")
            ShowTip(page.findChild<WSegment*>()->head->nameLabel);
        if (sink == "content name tip")
            ShowTip(content->nameLabel);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir.isValid());
        gui::Start(gui::English | gui::Pages);
        course = dir.path() + "/course";
        outside = dir.path() + "/outside";
        QVERIFY(QDir().mkpath(course + "/data"));
        QVERIFY(QDir().mkpath(outside));
        // Opening a pipe for reading blocks until somebody opens it for writing, so a program that
        // touches it would hang; OpenWatch both notices this and resolves it.
        QVERIFY(::mkfifo(QFile::encodeName(outside + "/pipe").constData(), 0600) == 0);
        QImage big(4000, 3000, QImage::Format_RGB32);
        big.fill(Qt::red);
        QVERIFY(big.save(outside + "/big.png"));
        QImage small(8, 8, QImage::Format_RGB32);
        small.fill(Qt::blue);
        QVERIFY(small.save(course + "/data/in.png"));
        // A relative name such as "pipe" is looked up in the working folder. Set here, it makes
        // such a name lead to a real file outside the data folder; elsewhere a faulty lookup would
        // find nothing and go unnoticed.
        QVERIFY(QDir::setCurrent(outside));
    }

    void nothingOutsideTheDataFolderIsRead_data() {
        QTest::addColumn<QString>("sink");
        QTest::addColumn<QString>("markup");
        const QString pipe = outside + "/pipe";
        const QString big = outside + "/big.png";
        // With the markups below this makes 110 rows, 10 places by 11 kinds of markup. The paths
        // are ready because QtTest runs initTestCase before it asks for any data.
        const QStringList sinks{
            "course list description", "course list name tip", "segment description", "segment name tip",
            "content description",     "content name tip",     "footer title",        "footer chapter",
            "slider chapter tip",      "text viewer"};
        // They differ in how a file is named: by picture, background, style sheet or import, in
        // either case of letters. The way out of the folder begins with the data folder's own
        // path, so comparing the beginning of the text alone would let it through.
        const QList<QPair<const char*, QString>> markups{
            {"pipe picture", "<img src='" + pipe + "'>"},
            {"large picture", "<img src='" + big + "'>"},
            {"file URL", "<img src='file://" + big + "'>"},
            {"way out of the folder", "<img src='" + course + "/data/../../outside/big.png'>"},
            {"table background", "<table background='" + pipe + "'><tr><td>x</td></tr></table>"},
            {"styled background", "<div style='background-image: url(" + pipe + ")'>x</div>"},
            {"short relative name", "<img src=pipe>"}, // read from the working folder
            {"style sheet link", "<link rel='stylesheet' href='" + pipe + "'>x"},
            {"capitals",
             "<IMG SRC='" + pipe + "'><TABLE BACKGROUND='" + big + "'><TR><TD>x</TD></TR></TABLE>"},
            {"styled background in capitals", "<div style='BACKGROUND-IMAGE: URL(" + pipe + ")'>x</div>"},
            {"imported style", "<style>@import '" + pipe + "';</style><p>x</p>"},
        };
        for (const QString& sink : sinks)
            for (const auto& markup : markups)
                QTest::addRow("%s: %s", qPrintable(sink), markup.first) << sink << markup.second;
    }

    void nothingOutsideTheDataFolderIsRead() {
        QFETCH(QString, sink);
        QFETCH(QString, markup);
        // Made before the widget, so that a file read while the widget is being built counts as
        // well.
        OpenWatch watch(outside, outside + "/pipe");
        Exercise(sink, markup);
        QCOMPARE(watch.Opened(), QStringList());
    }

    // Pictures of the course's own folder still show where a description shows pictures.
    void picturesOfTheDataFolderStillShow_data() {
        QTest::addColumn<QString>("sink");
        for (const char* sink : {"course list description", "segment description", "content description"})
            QTest::newRow(sink) << QString(sink);
    }

    void picturesOfTheDataFolderStillShow() {
        QFETCH(QString, sink);
        // Two watches over the same text, which holds one picture of each kind. A filter that
        // dropped both would leave the first list empty, and one that kept both would show
        // "big.png" in the second.
        OpenWatch watch(course + "/data", outside + "/pipe");
        OpenWatch away(outside, outside + "/pipe");
        Exercise(sink, "<img src='" + course + "/data/in.png'> and <img src='" + outside + "/big.png'>");
        QCOMPARE(watch.Opened(), QStringList{"in.png"});
        QCOMPARE(away.Opened(), QStringList());
    }

    void containedKeepsWhatItCan_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("unchanged");
        QTest::addColumn<QString>("kept");
        const QString in = course + "/data/in.png";
        // A lone '<' that begins no tag must come back as it was written.
        QTest::newRow("plain text") << "Ten <lessons" << true << "Ten <lessons";
        QTest::newRow("markup without resources")
            << "<b>Bold</b> <a href='https://x.org'>link</a>" << true << "Bold";
        QTest::newRow("own picture") << "<p>See <img src='" + in + "'></p>" << true << in;
        QTest::newRow("foreign picture dropped, text kept")
            << "<p><b>Keep</b> me <img src='/etc/passwd'> <img src='" + in + "'></p>" << false << in;
        // The data folder does hold "in.png", yet the bare name is dropped; in these rows a
        // picture is kept when it is named by its full path inside the folder.
        QTest::newRow("relative name") << "<p>Keep <img src='in.png'></p>" << false << "Keep";
        QTest::newRow("resource of the program")
            << "<p>Keep <img src=':/img/vid.svg'></p>" << false << "Keep";
        QTest::newRow("data URL") << "<p>Keep <img src='data:image/png;base64,AAAA'></p>" << false << "Keep";
    }

    void containedKeepsWhatItCan() {
        QFETCH(QString, html);
        QFETCH(bool, unchanged);
        QFETCH(QString, kept);
        const QString result = RichText::Contained(html, course + "/data");
        // Text with nothing to remove has to come back character for character, not merely with
        // the same meaning.
        QCOMPARE(result == html, unchanged);
        QVERIFY2(result.contains(kept), qPrintable(result));
        if (!unchanged) {
            QVERIFY2(!result.contains("/etc/passwd") && !result.contains("src=\"in.png\"") &&
                         !result.contains(":/img/") && !result.contains("data:"),
                     qPrintable(result));
        }
    }

    // Outside markup is measured before anything lays it out: past a bound it is its plain text.
    void measuring_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("rich");
        const int length = RichText::MaxLength;
        QTest::newRow("tables 3") << Nested("table", 3) << true;
        // Four tables within each other are the most that stay markup; the next row, with five,
        // becomes plain text.
        QTest::newRow("tables 4") << Nested("table", 4) << true;
        QTest::newRow("tables 5") << Nested("table", 5) << false;
        QTest::newRow("tables 24") << Nested("table", 24) << false;
        QTest::newRow("tables 5000") << Nested("table", 5000) << false;
        QTest::newRow("tables in capitals, spaced")
            << QString("< TABLE border=1><TR><TD>").repeated(5) + "x" << false;
        // &#97; is the letter a, so Qt may read the name as "table". A search for the plain word
        // would count no table at all.
        QTest::newRow("table named with entities")
            << QString("<t&#97;ble><tr><td>").repeated(5) + "x" << false;
        // A '>' between quotes does not end a tag. A measure that stopped there would misread the
        // rest of it.
        QTest::newRow("quoted > in an attribute")
            << QString("<table title='a>b' summary=\"<>\"><tr><td>").repeated(5) + "x" << false;
        // Forty tables, but never more than one open at a time: it is the depth that is bounded
        // here, and a closing tag has to bring it down again.
        QTest::newRow("tables one after another")
            << QString("<table><tr><td>x</td></tr></table>").repeated(40) << true;
        QTest::newRow("lists 16") << Nested("ul", RichText::MaxListDepth) << true;
        QTest::newRow("lists 17") << Nested("ol", RichText::MaxListDepth + 1) << false;
        // Each repeat opens two lists, one of either kind, and both count towards a single depth.
        QTest::newRow("lists of both kinds 17") << QString("<ul><li><ol><li>").repeated(9) + "x" << false;
        // </ul> does not close an <ol>, so the depth grows with each repeat and ends one past the
        // bound.
        QTest::newRow("a list closed as the other kind")
            << QString("<ol><li>x</ul>").repeated(RichText::MaxListDepth + 1) << false;
        // Only opening tags can count as elements, or this row would reach twice the bound.
        QTest::newRow("elements at the bound") << QString("<b>x</b>").repeated(RichText::MaxElements) << true;
        QTest::newRow("elements past the bound")
            << QString("<b>x</b>").repeated(RichText::MaxElements + 1) << false;
        const QString words = QString("word ").repeated(length / 5);
        // The paragraph's tags take 7 characters, so this text is exactly MaxLength long and the
        // next row one character longer. The bound is on the whole markup, not on the words alone.
        QTest::newRow("text at 256 KiB") << "<p>" + words.left(length - 7) + "</p>" << true;
        QTest::newRow("text past 256 KiB") << "<p>" + words.left(length - 6) + "</p>" << false;
        QTest::newRow("plain text past 256 KiB") << QString("a").repeated(length + 1) << false;
        QTest::newRow("one very long line") << "<p>" + QString("x").repeated(200000) + "</p>" << true;
        const auto row = [](int cells) {
            return "<table><tr>" + QString("<td>c</td>").repeated(cells) + "</tr></table>";
        };
        QTest::newRow("columns at the bound") << row(RichText::MaxTableCells) << true;
        QTest::newRow("columns past the bound") << row(RichText::MaxTableCells + 1) << false;
        QTest::newRow("very many columns") << row(RichText::MaxElements) << false;
        // 498 rows of two cells and the three cells around them make 999 cells, with the wide
        // table as the fourth level. Both the depth and the cell count are near their limits at
        // once.
        QTest::newRow("cells at the bound, four deep")
            << Nested("table", 3,
                      "<table>" + QString("<tr><td>a</td><td>b</td></tr>").repeated(498) + "</table>")
            << true;
    }

    void measuring() {
        QFETCH(QString, html);
        QFETCH(bool, rich);
        const QString shown = RichText::Bounded(html);
        QCOMPARE(shown == html, rich);
        // Contained applies the same bound. The rows name no pictures or other files, so nothing
        // else could change the text.
        QCOMPARE(RichText::Contained(html, course + "/data") == html, rich);
        // What is shown is within the bounds, so a second pass changes nothing, and it lays out.
        QVERIFY(RichText::Measured(shown).within);
        QCOMPARE(RichText::Bounded(shown), shown);
        // The plain form may hold <br> and escaped signs, but none of the tags that the rows were
        // built from.
        if (!rich) {
            QVERIFY2(!shown.contains("<table", Qt::CaseInsensitive) && !shown.contains("<ul") &&
                         !shown.contains("<ol") && !shown.contains("<b>"),
                     qPrintable(shown.left(200)));
        }
        QElapsedTimer clock;
        clock.start();
        WrapLabel label;
        label.setText(shown);
        // Asking for the height forces the whole layout without showing the label.
        QVERIFY(label.heightForWidth(300) > 0);
        QVERIFY2(clock.elapsed() < 20000, "the layout hangs"); // a hang, not a speed
    }

    // The measure never finds less nesting than Qt's own parser makes of the same markup.
    void measureNeverBelowQts_data() {
        QTest::addColumn<QString>("html");
        // Each within the bounds, as far as the measure knows, so that it measures them whole.
        QTest::newRow("tables") << Nested("table", 4);
        QTest::newRow("capitals, spaced") << QString("< TABLE ><TR><TD>").repeated(4) + "x";
        QTest::newRow("named with entities") << QString("<t&#97;ble><tr><td>").repeated(4) + "x";
        // &#x54; is the letter T, so the name reads "Table".
        QTest::newRow("named with a hexadecimal entity") << QString("<&#x54;able><tr><td>").repeated(4) + "x";
        QTest::newRow("quoted name") << QString("<\"table\"><tr><td>").repeated(4) + "x";
        QTest::newRow("quoted >") << QString("<table title='>' alt=\">\"><tr><td>").repeated(4) + "x";
        QTest::newRow("close with a space") << QString("<table><tr><td>x</ table>").repeated(4);
        QTest::newRow("close of a table never opened") << QString("</table><table><tr><td>").repeated(4);
        QTest::newRow("unclosed, one after another") << QString("<table><tr><td>x").repeated(4);
        QTest::newRow("a cell outside any table") << "<td>" + Nested("table", 3);
        QTest::newRow("a row outside any table") << "<tr><td>" + Nested("table", 3);
        QTest::newRow("cells left over") << QString("<td><b>").repeated(4) + "x";
        // The commented table is not part of the text, while those after it are. Losing track of
        // where the comment ends would hide real nesting.
        QTest::newRow("in a comment") << "<!-- <table><tr><td> -->" + Nested("table", 3);
        QTest::newRow("in a comment with >") << QString("<!-- > --><table><tr><td>").repeated(4) + "x";
        QTest::newRow("tag left open") << QString("<b <table><tr><td>").repeated(4) + "x";
        QTest::newRow("lists") << Nested("ul", RichText::MaxListDepth);
        QTest::newRow("a list closed as the other kind") << QString("<ol><li>x</ul>").repeated(8);
        QTest::newRow("lists in capitals") << QString("<UL><LI><Ol><li>").repeated(4) + "x";
    }

    // The measure may err in one direction only. Too high a depth merely turns some text plain;
    // too low a depth would let nesting past the bound reach the layout.
    void measureNeverBelowQts() {
        QFETCH(QString, html);
        QTextDocument qt;
        qt.setHtml(html);
        const RichText::Measure measure = RichText::Measured(html);
        QVERIFY2(measure.tableDepth >= TableDepth(qt.rootFrame()),
                 qPrintable(QString("%1 < %2").arg(measure.tableDepth).arg(TableDepth(qt.rootFrame()))));
        QVERIFY2(measure.listDepth >= ListDepth(qt),
                 qPrintable(QString("%1 < %2").arg(measure.listDepth).arg(ListDepth(qt))));
        QVERIFY(measure.within);
        QVERIFY(TableDepth(qt.rootFrame()) + ListDepth(qt) > 0); // the row does nest, as Qt reads it
    }

    // Past the bounds the text reads as it did: its words, its breaks, its entities.
    void plainFormKeepsTheText() {
        const QString html = Nested("table", 24,
                                    "<p>First line</p><p>Second &amp; <b>third</b></p>one<br>two<br><br>"
                                    "<br><br>three<style>p {color: red}</style><!-- hidden --> &lt;b&gt;");
        // A paragraph's end gives one line break, and the four <br> before "three" shrink to one
        // blank line. The style and the comment vanish, and &lt;b&gt; becomes the characters <b>.
        QCOMPARE(RichText::Plain(html), QString("First line\nSecond & third\none\ntwo\n\nthree <b>"));
        const QString shown = RichText::Bounded(html);
        // The plain text goes to labels that read markup, so it is escaped again: "&" becomes
        // "&amp;", "<b>" becomes "&lt;b&gt;", and line breaks become <br>. Otherwise the decoded
        // <b> would turn into a tag.
        QCOMPARE(shown, QString("First line<br>Second &amp; third<br>one<br>two<br><br>three &lt;b&gt;"));
        // The parts before and after are the program's own and stay markup, though the text
        // between them was reduced.
        QCOMPARE(RichText::Contained("<div dir='rtl'>", html, "</div>", course + "/data"),
                 "<div dir='rtl'>" + shown + "</div>");
        // A long one is cut, and says so.
        const QString huge = "<p>" + QString("a&amp;b ").repeated(4 * 1024 * 1024 / 8) + "</p>";
        const QString cut = RichText::Bounded(huge);
        // The bound holds for the escaped result with its ellipsis, in which one "&" takes 5
        // characters, not for the text as read.
        QVERIFY(cut.size() <= RichText::MaxLength);
        QVERIFY(cut.startsWith("a&amp;b a&amp;b"));
        QVERIFY(cut.endsWith(QChar(0x2026)));
        QVERIFY(RichText::Measured(cut).within);
    }

    // Every view of outside text shows deep markup as its plain text, and its layout ends.
    void deepMarkupShowsPlainInEveryView_data() {
        QTest::addColumn<QString>("sink");
        QTest::addColumn<QString>("markup");
        const QStringList sinks{"course list description", "segment description",
                                "content description",     "text viewer",
                                "exam question",           "exam option"};
        for (const QString& sink : sinks) {
            QTest::addRow("%s: 24 tables", qPrintable(sink)) << sink << Nested("table", 24);
            QTest::addRow("%s: 5000 tables", qPrintable(sink)) << sink << Nested("table", 5000);
            QTest::addRow("%s: 5000 lists", qPrintable(sink)) << sink << Nested("ul", 5000);
        }
    }

    void deepMarkupShowsPlainInEveryView() {
        QFETCH(QString, sink);
        QFETCH(QString, markup);
        QElapsedTimer clock;
        // Started before Exercise, so it covers parsing and building the widgets as well as the
        // layout.
        clock.start();
        // A QVERIFY inside the lambda returns from the lambda alone, and a sink that never calls
        // it would check nothing. The flag proves that the checks ran.
        bool looked = false;
        Exercise(sink, markup, [&](QWidget* widget) {
            looked = true;
            if (auto* text = qobject_cast<MText*>(widget)) {
                // A table would appear as a child frame of the root frame, so without any the
                // document is free of tables.
                QVERIFY(text->document()->rootFrame()->childFrames().isEmpty());
                QVERIFY(text->toPlainText().contains("Marker"));
                return;
            }
            const QString texts = LabelTexts(widget);
            QVERIFY(texts.contains("Marker"));
            QVERIFY2(!texts.contains("<table", Qt::CaseInsensitive) && !texts.contains("<ul"),
                     qPrintable(texts.left(300)));
        });
        QVERIFY(looked);
        QVERIFY2(clock.elapsed() < 20000, "the layout hangs"); // a hang, not a speed
    }

    // A picture of more pixels than may be decoded shows as missing, and is never decoded: the
    // process's peak memory stays far below the 1.6 GB its pixels take.
    void picturesOfTooManyPixelsAreNotDecoded_data() {
        QTest::addColumn<QString>("sink");
        for (const char* sink : {"text viewer", "exam question", "exam picture", "course list description"})
            QTest::newRow(sink) << QString(sink);
    }

    void picturesOfTooManyPixelsAreNotDecoded() {
        QFETCH(QString, sink);
        const QString file = course + "/data/huge.png";
        // Made by the first row and reused by the following ones.
        if (!QFile::exists(file)) {
            QFile png(file);
            const QByteArray bytes = fixture::BlackPng(20000, 20000);
            QVERIFY(!bytes.isEmpty() && png.open(QIODevice::WriteOnly) && png.write(bytes) == bytes.size());
        }
        // The file is small although the picture is huge, so its size on disk gives no warning;
        // the dimensions have to come from its header, which QImageReader reads without decoding
        // the pixels.
        QVERIFY(QFileInfo(file).size() < 256 * 1024);
        QImageReader header(file);
        QCOMPARE(header.size(), QSize(20000, 20000));
        if (!memory::ResetPeak())
            QSKIP("the kernel does not let the peak start over");
        const qint64 before = memory::PeakKb();
        QVERIFY(before > 0);
        // The question is given the data folder and takes a bare name, while the other places need
        // the full path, as a bare name in markup is dropped.
        const QString markup = sink == "exam picture" ? "huge.png" : "<img src='" + file + "'>";
        Exercise(sink, markup, [&](QWidget* widget) {
            if (auto* text = qobject_cast<MText*>(widget)) {
                // The viewer keeps the place of the picture as one fragment of its document, but
                // with no width set on it.
                QCOMPARE(text->Fragments().size(), 1);
                const QTextImageFormat f = text->Fragments().first().charFormat().toImageFormat();
                QCOMPARE(f.property(QTextFormat::UserProperty).toInt(), 0);
                QVERIFY(!f.hasProperty(QTextFormat::ImageWidth));
            } else if (sink == "exam picture") {
                auto* image = widget->findChild<LImage*>("image");
                QVERIFY(image);
                QVERIFY(image->pixmap(Qt::ReturnByValue).isNull());
            } else {
                // The picture keeps its place, named nothing, and the text around it stays.
                const QString texts = LabelTexts(widget);
                QVERIFY2(texts.contains("<img") && !texts.contains("huge.png") && texts.contains("About"),
                         qPrintable(texts));
            }
        });
        const qint64 grown = memory::PeakKb() - before;
        // 200 MiB, far more than building the widgets should take and an eighth of what the
        // decoded pixels would need.
        QVERIFY2(grown < 200 * 1024, qPrintable(QString("the peak grew by %1 KiB").arg(grown)));
    }

    // On a screen of twice the density a label decodes "name@2x.png" in the place of "name.png":
    // that one must fit as well.
    void denserVariantsMustFitToo_data() {
        QTest::addColumn<QSize>("dense");
        QTest::addColumn<bool>("shown");
        QTest::newRow("small variant") << QSize(8, 8) << true;
        QTest::newRow("variant of too many pixels") << QSize(20000, 20000) << false;
    }

    void denserVariantsMustFitToo() {
        QFETCH(QSize, dense);
        QFETCH(bool, shown);
        const QString file = course + "/data/dense.png";
        // The 4 by 4 picture fits in both rows, so the outcome depends on the denser variant
        // alone.
        QImage small(4, 4, QImage::Format_RGB32);
        small.fill(Qt::red);
        QVERIFY(small.save(file));
        QFile variant(course + "/data/dense@2x.png");
        const QByteArray bytes = fixture::BlackPng(dense.width(), dense.height());
        QVERIFY(!bytes.isEmpty() && variant.open(QIODevice::WriteOnly) &&
                variant.write(bytes) == bytes.size());
        // Closing writes out what is still buffered, so that Contained finds the whole file.
        variant.close();
        const QString html = RichText::Contained("<p>About <img src='" + file + "'></p>", course + "/data");
        // Removed before the checks, since a failed check returns at once and would leave the
        // variant behind.
        QVERIFY(QFile::remove(variant.fileName()));
        QCOMPARE(html.contains("dense.png"), shown);
        QVERIFY2(html.contains("About"), qPrintable(html));
    }

    void tipsShowTheTextItself_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "Light & exposure";
        QTest::newRow("markup") << "<img src='/dev/zero'> <b>x</b>";
        // Begins with the right-to-left mark, U+200F, so the first character is not the '<' of a
        // tag.
        QTest::newRow("markup after a mark") << QString(QChar(0x200F)) + "a <i>b</i>";
    }

    void tipsShowTheTextItself() {
        QFETCH(QString, text);
        const QString tip = RichText::PlainTip(text);
        QString shown = tip;
        // Qt's tool tips use this same test to choose between markup and plain text. Whichever way
        // the tip is read, the user has to see the original characters: "&" and not "&amp;", and
        // <b> as text.
        if (Qt::mightBeRichText(tip)) {
            QTextDocument doc;
            doc.setHtml(tip);
            shown = doc.toPlainText();
        }
        QCOMPARE(shown, text);
    }
};

QTEST_MAIN(TestRichText)
#include "tst_richtext.moc"
