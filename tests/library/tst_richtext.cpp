/*
 * Puts markup with picture, background and style references into course widgets and checks through
 * inotify which files were opened while they were laid out and painted. initTestCase builds a
 * course folder with one picture and an outside folder with a pipe and a large picture. A data row
 * names a sink and a markup, Exercise builds the widget for that sink, and OpenWatch reports the
 * opens. The last tests call RichText directly. A watch has to exist before the widget is built,
 * since inotify does not report earlier opens.
 */
#include "library/MText.h"
#include "library/SCourse.h"
#include "library/SCourses.h"
#include "library/WContent.h"
#include "support/Gui.h"
#include "ui/WFoot.h"
#include "widgets/RichText.h"
#include "widgets/WSlider.h"

#include <QHelpEvent>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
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
    // IN_NONBLOCK lets Opened() drain the queue and return instead of waiting for the next event.
    OpenWatch(const QString& dir, const QString& pipe)
        : pipePath(pipe.toLocal8Bit()), fd(inotify_init1(IN_NONBLOCK)) {
        inotify_add_watch(fd, dir.toLocal8Bit().constData(), IN_OPEN);
        // Started in the constructor body, when pipePath, stop and pipeRead are already
        // initialised, because the loop uses all three from its first pass.
        freer = std::thread([this] {
            while (!stop) {
                // With O_NONBLOCK, opening a pipe for writing fails at once when nobody reads it,
                // so this doubles as the check for a blocked reader.
                const int w = ::open(pipePath.constData(), O_WRONLY | O_NONBLOCK);
                if (w >= 0) { // only succeeds while somebody has the pipe open for reading
                    pipeRead = true;
                    ::close(w);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~OpenWatch() {
        // The thread has to be told to stop and then joined before the members go: it reads
        // pipePath, and destroying a joinable std::thread ends the program.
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
        // The bytes are read in place as inotify_event, so the buffer needs that type's alignment.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            // An empty queue gives -1 here, which ends the loop. One read may return several
            // events, and more may be waiting than fit in the buffer, hence the two loops.
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // An open of the folder itself has len 0 and carries no name, so the condition
                // below leaves it out. A file opened several times is listed once.
                const QString name = QString::fromLocal8Bit(event->name);
                // Our own writer opens the pipe too; only a reader counts there.
                if (event->len && !pipePath.endsWith("/" + name.toLocal8Bit()) && !names.contains(name))
                    names.append(name);
                // Records vary in length: len counts the name with its padding, so the next record
                // starts that far after the fixed header.
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        // Reads and clears the flag in one step, so a reader the thread notices meanwhile is kept
        // for the next call.
        if (pipeRead.exchange(false))
            names.append(QStringLiteral("<pipe>"));
        return names;
    }

private:
    QByteArray pipePath;
    int fd;
    std::atomic<bool> stop{false};
    std::atomic<bool> pipeRead{false};
    std::thread freer;
};

const char kCid[] = "cccccccccccccccccccccccc";

// Sends the help event directly, as if the mouse rested at (2, 2), so no real pointer or delay is
// involved. The events are processed while the tip is up, and it is hidden afterwards so that it
// does not linger into the next row.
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
    // grab() paints the widget into a pixmap right away, so the painting does not depend on the
    // window system asking for it.
    widget->grab();
    QApplication::processEvents();
}

} // namespace

// Markup from a course (names, descriptions, chapter titles) reaches rich-text labels and tool
// tips; none of them may read a file outside the course's data folder.
class TestRichText : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString course;  // the course folder; its "data" holds "in.png"
    QString outside; // "pipe" and "big.png"

    // One segment followed by one video, so the video belongs to the segment. Both have stat 1,
    // which keeps them visible without a user document. The video's name is also the title of its
    // only chapter.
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
    void Exercise(const QString& sink, const QString& markup) {
        // The wording of the sink decides where the markup goes. "content name tip" gives the name
        // "Lesson <img ...>" and a plain description, while "content description" gives the name
        // "Lesson" and puts the markup in the paragraph.
        const bool inName = sink.contains("name") || sink.contains("title") || sink.contains("chapter");
        const QString name = inName ? "Lesson " + markup : "Lesson";
        const QString desc = inName ? "<p>About</p>" : "<p>About " + markup + "</p>";
        if (sink.startsWith("course list")) {
            WCourse entry("0123", kCid, course, QJsonObject{{"name", name}, {"desc", desc}});
            Render(&entry);
            if (inName)
                ShowTip(entry.nameLabel);
            return;
        }
        if (sink == "text viewer") {
            MText text;
            // The folder is set before Show, so it is known when the text arrives.
            text.SetDir(course + "/data");
            text.Show(name, desc);
            Render(&text);
            return;
        }
        if (sink.startsWith("footer") || sink == "slider chapter tip") {
            WFoot foot;
            // The same name serves as the title and as the chapter's title, so both footer sinks
            // run the same steps, and the slider sink only adds the tip.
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
        SCourse page;
        // Markup goes into the segment or the video, not both. For "segment description" the
        // segment gets the marked-up text and the video is a plain "Clip" without a description.
        const bool segment = sink.startsWith("segment");
        page.Course(
            QDir(course), QJsonObject{{"name", "Course"}},
            Tree(segment ? name : "One", segment ? desc : "", segment ? "Clip" : name, segment ? "" : desc),
            QJsonObject());
        auto* content = page.findChild<WContent*>();
        // A content's description stays hidden until the content is marked, so without this its
        // pictures might not be laid out.
        content->Mark(true);
        Render(&page);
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
        // Opening a pipe for reading blocks until a writer comes, which is what lets OpenWatch
        // notice the reader.
        QVERIFY(::mkfifo(QFile::encodeName(outside + "/pipe").constData(), 0600) == 0);
        QImage big(4000, 3000, QImage::Format_RGB32);
        big.fill(Qt::red);
        QVERIFY(big.save(outside + "/big.png"));
        QImage small(8, 8, QImage::Format_RGB32);
        small.fill(Qt::blue);
        QVERIFY(small.save(course + "/data/in.png"));
        // Relative names resolve against the working folder, so "<img src=pipe>" would reach the
        // pipe.
        QVERIFY(QDir::setCurrent(outside));
    }

    // Crosses 10 sinks with 11 markups, 110 rows. Exercise matches on the sink strings, so
    // renaming one here can send it down another branch.
    void nothingOutsideTheDataFolderIsRead_data() {
        QTest::addColumn<QString>("sink");
        QTest::addColumn<QString>("markup");
        const QString pipe = outside + "/pipe";
        const QString big = outside + "/big.png";
        const QStringList sinks{
            "course list description", "course list name tip", "segment description", "segment name tip",
            "content description",     "content name tip",     "footer title",        "footer chapter",
            "slider chapter tip",      "text viewer"};
        // The "way out of the folder" row begins with the data folder's own path but resolves to
        // outside/big.png, so comparing prefixes without resolving ".." would let it pass.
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
        OpenWatch watch(course + "/data", outside + "/pipe");
        // Two watches tell the folders apart: in.png has to be opened in one, and big.png must
        // stay unopened in the other.
        OpenWatch away(outside, outside + "/pipe");
        Exercise(sink, "<img src='" + course + "/data/in.png'> and <img src='" + outside + "/big.png'>");
        QCOMPARE(watch.Opened(), QStringList{"in.png"});
        QCOMPARE(away.Opened(), QStringList());
    }

    // "unchanged" asks for exactly the input back, and "kept" is a piece that has to survive in
    // either case.
    void containedKeepsWhatItCan_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("unchanged");
        QTest::addColumn<QString>("kept");
        const QString in = course + "/data/in.png";
        QTest::newRow("plain text") << "Ten <lessons" << true << "Ten <lessons";
        QTest::newRow("markup without resources")
            << "<b>Bold</b> <a href='https://x.org'>link</a>" << true << "Bold";
        QTest::newRow("own picture") << "<p>See <img src='" + in + "'></p>" << true << in;
        QTest::newRow("foreign picture dropped, text kept")
            << "<p><b>Keep</b> me <img src='/etc/passwd'> <img src='" + in + "'></p>" << false << in;
        // Dropped although data/in.png exists: a relative name is not taken as relative to the
        // data folder.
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
        QCOMPARE(result == html, unchanged);
        QVERIFY2(result.contains(kept), qPrintable(result));
        if (!unchanged) {
            // The relative name is searched with its src=" prefix because the foreign-picture row
            // rightly keeps a full path that also ends in in.png.
            QVERIFY2(!result.contains("/etc/passwd") && !result.contains("src=\"in.png\"") &&
                         !result.contains(":/img/") && !result.contains("data:"),
                     qPrintable(result));
        }
    }

    void tipsShowTheTextItself_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "Light & exposure";
        QTest::newRow("markup") << "<img src='/dev/zero'> <b>x</b>";
        // U+200F is the right-to-left mark; here it stands before text that contains tags.
        QTest::newRow("markup after a mark") << QString(QChar(0x200F)) + "a <i>b</i>";
    }

    // Makes the choice a tool tip makes: if Qt would take the tip for rich text it is parsed as
    // HTML, otherwise it is used as it is. Either way the reader has to see the original
    // characters, so "<b>x</b>" appears with its tags.
    void tipsShowTheTextItself() {
        QFETCH(QString, text);
        const QString tip = RichText::PlainTip(text);
        QString shown = tip;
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
