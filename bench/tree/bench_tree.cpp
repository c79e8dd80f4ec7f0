// bench-tree [RUNS] [ITEMS]: builds the course page's tree for a course of ITEMS items (default
// 2,000: 100 segments of 20, videos, audios, texts, downloadable texts and an exam each) and filters it, with
// the real page widgets in a window the size of the side panel. Prints the median and the extremes over RUNS
// runs (default 21) of:
//   build   SCourse::Course alone on a page that holds no tree yet, as at the first opening;
//   shown   the same plus the layout and one paint of the window, what the user waits for;
//   whole   the same until the last item is made (those past the first batch come from the event
//           loop after the paint);
//   rebuild the same on a page that holds the tree already, as when a course opens again;
//   unfold  a click on a folded segment's head, the first time, with the layout and one paint;
//   first search  the first SCourse::Search after a course opens;
//   search  one SCourse::Search, the work the search row does once its delay has passed, for a
//           word that some items hold, for one that none holds, and for the empty text that
//           shows everything again;
//   filter  the search row's own path after the delay: its timer's handler (search, spinner
//           stopped, tree shown again) with the layout and one paint; and the same until the
//           elements below the screen, searched after the paint, follow it too.
// Each search starts from a page that shows everything, as the empty search left it.
// The figures' keys start with "tree." for 2,000 items and "treeITEMS." otherwise.
// Run it on the offscreen platform (QT_QPA_PLATFORM=offscreen).
#include "app/Main.h"
#include "base/Configs.h"
#include "bench/common/Timing.h"
#include "library/Icon.h"
#include "library/Metrics.h"
#include "library/SCourse.h"
#include "library/WContent.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kItemsPerSegment = 20; // the segment itself and 19 contents
constexpr int kDefaultItems = 2000;

QString Hex(int kind, int n) {
    return QStringLiteral("%1%2").arg(kind, 2, 16, QLatin1Char('0')).arg(n, 22, 16, QLatin1Char('0'));
}

QJsonObject Media(int s, int n, bool audio) {
    QJsonArray chapters;
    for (int c = 0; c < 4; ++c)
        chapters.append(QJsonObject{{"name", QStringLiteral("Part %1").arg(c + 1)}, {"time", c * 120}});
    return {
        {"type", audio ? "aud" : "vid"},
        {"_id", Hex(1, s * 100 + n)},
        {"name", QStringLiteral("Lesson %1.%2: working with the %3 panel").arg(s + 1).arg(n + 1).arg(n % 7)},
        {"desc",
         QStringLiteral("<p>In this lesson we look at <b>step %1</b> of the project and how the "
                        "pieces fit together; see <a href='https://example.org/%2'>the notes</a>.</p>")
             .arg(n + 1)
             .arg(s)},
        {"stat", 1},
        {"time", 300000 + n * 7000},
        {"size", QJsonArray{50000000 + n, n % 3 ? 12000000 : 0}},
        {"cdn", QJsonArray{3, 1}},
        {"items", chapters}};
}

QJsonObject Text(int s, int n, bool download) {
    return {{"type", download ? "dls" : "txt"},
            {"_id", Hex(2, s * 100 + n)},
            {"name", QStringLiteral("Reading %1.%2").arg(s + 1).arg(n + 1)},
            {"desc", QStringLiteral("<p>Summary of section %1.</p>").arg(s + 1)},
            {"stat", 1},
            {"time", 5},
            {"text", QStringLiteral("<h3>Section %1</h3><p>Body text with a picture <img src='/img/p%1.png'/>"
                                    "and a <a href='/img/sheet%1.pdf'>sheet</a>.</p>")
                         .arg(s)}};
}

QJsonObject Exam(int s) {
    QJsonArray questions;
    for (int q = 0; q < 10; ++q)
        questions.append(QJsonObject{{"_id", Hex(4, s * 100 + q)},
                                     {"text", QStringLiteral("Question %1?").arg(q + 1)},
                                     {"opts", QJsonArray{"a", "b", "c", "d"}}});
    return {{"type", "exm"},
            {"_id", Hex(3, s)},
            {"name", QStringLiteral("Check %1").arg(s + 1)},
            {"stat", 1},
            {"exam", QJsonObject{{"mark", 60}, {"time", 20}, {"wait", 10}, {"preq", s % 10 == 9 ? 1 : 0}}},
            {"items", questions}};
}

QJsonArray Course(int segments) {
    QJsonArray data;
    for (int s = 0; s < segments; ++s) {
        data.append(QJsonObject{{"type", "seg"},
                                {"_id", Hex(0, s)},
                                {"name", QStringLiteral("Module %1").arg(s + 1)},
                                {"desc", QStringLiteral("<p>What module %1 covers.</p>").arg(s + 1)},
                                {"stat", 1}});
        for (int n = 0; n < kItemsPerSegment - 1; ++n) {
            if (n < 12)
                data.append(Media(s, n, false));
            else if (n < 14)
                data.append(Media(s, n, true));
            else if (n < 17)
                data.append(Text(s, n, false));
            else if (n < 18)
                data.append(Text(s, n, true));
            else
                data.append(Exam(s));
        }
    }
    return data;
}

} // namespace

int main(int argc, char** argv) {
    bench::QuietOffscreen();
    QApplication app(argc, argv);
    const int runs = std::max(1, QCoreApplication::arguments().value(1, "21").toInt());
    const int items = std::max(kItemsPerSegment, QCoreApplication::arguments().value(2, "2000").toInt());
    const int segments = items / kItemsPerSegment;
    const QByteArray prefix =
        items == kDefaultItems ? QByteArray("tree.") : "tree" + QByteArray::number(items) + '.';
    const auto key = [&prefix](const char* name) { return prefix + name; };
    Configs configs;
    CONFS = &configs;
    Main::Look(app);
    Icon::Fill();
    Metrics::Init();

    QWidget window;
    auto* box = new QVBoxLayout(&window);
    box->setContentsMargins(0, 0, 0, 0);
    window.resize(350, 900);
    window.show();
    SCourse* page = nullptr;
    // A page as the side panel has it before the first course opens: nothing built yet.
    auto freshPage = [&] {
        delete page;
        page = new SCourse(&window);
        box->addWidget(page);
        bench::Settle();
    };

    const QJsonObject info{{"name", QStringLiteral("A course of %1 items").arg(items)}};
    const QJsonArray data = Course(segments);
    const QJsonObject user{{"confs", 0}, {"exams", QJsonArray()}};
    const QDir dir(QDir::tempPath());
    auto build = [&] { page->Course(dir, info, data, user); };
    // The items past the first batch come from the event loop after the paint.
    const auto whole = [&] {
        while (!page->Filled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    const auto settled = [&] {
        whole();
        bench::Settle();
    };
    // The elements below the screen follow a search from the event loop after the paint.
    const auto searchedWhole = [&] {
        bench::Shown(window);
        while (!page->Searched())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    // A page that shows everything, laid out and painted, as the empty search leaves it.
    const auto clear = [&] {
        page->Search(QString());
        searchedWhole();
        bench::Settle();
        bench::Shown(window);
        bench::Settle();
    };
    std::printf("course: %d items; %d runs each on %s\n", int(data.size()), runs,
                qPrintable(QGuiApplication::platformName()));

    bench::Print("build", bench::Measure(runs, freshPage, build));
    bench::Print("build and shown",
                 bench::Measure(runs, freshPage,
                                [&] {
                                    build();
                                    bench::Shown(window);
                                }),
                 key("build_shown").constData());
    bench::Print("build, whole tree",
                 bench::Measure(runs, freshPage,
                                [&] {
                                    build();
                                    bench::Shown(window);
                                    whole();
                                }),
                 key("build_whole").constData());
    // Opening a course again replaces the tree the page holds.
    bench::Print("rebuild", bench::Measure(runs, settled, build));
    bench::Print("rebuild and shown",
                 bench::Measure(runs, settled,
                                [&] {
                                    build();
                                    bench::Shown(window);
                                }),
                 key("rebuild_shown").constData());
    whole();
    const int contents = page->content->findChildren<WContent*>().size();
    int rows = 0;
    for (WContent* c : page->content->findChildren<WContent*>())
        rows += c->Built();
    std::printf("%-22s rows made for %d of %d contents (the rest wait in folded segments)\n", "", rows,
                contents);

    const auto opened = [&] {
        freshPage();
        build();
        bench::Shown(window);
        settled();
    };
    bench::Print("unfold a segment", bench::Measure(runs, opened, [&] {
                     WSegment* segment = page->content->findChildren<WSegment*>().value(segments / 2);
                     QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton,
                                         Qt::NoButton, Qt::NoModifier);
                     QCoreApplication::sendEvent(segment->head, &release);
                     bench::Shown(window);
                 }));
    bench::Print("first search",
                 bench::Measure(runs, opened, [&] { page->Search(QStringLiteral("the 3 panel")); }));
    bench::Print("first search, cleared", bench::Measure(
                                              runs,
                                              [&] {
                                                  opened();
                                                  page->Search(QStringLiteral("nowhere"));
                                              },
                                              [&] { page->Search(QString()); }));

    bench::Settle();
    const QStringList words{"the 3 panel", "nowhere", ""};
    for (const QString& word : words) {
        int visible = 0;
        const bench::Figures f = bench::Measure(runs, clear, [&] { page->Search(word); });
        searchedWhole();
        for (WContent* c : page->content->findChildren<WContent*>())
            visible += !c->isHidden();
        const QByteArray label = "search \"" + word.toUtf8() + "\"";
        bench::Print(label.constData(), f);
        std::printf("%-22s %d of %d contents match\n", "", visible, contents);
    }

    // The search row's path: typing starts the delay; the delay is cut to nothing here and the
    // clock covers what follows it.
    const auto typed = [&] {
        clear();
        page->edit->setText("the 3 panel");
        emit page->edit->textEdited(page->edit->text());
        page->timer->stop();
        // The delay has passed: what the keystroke made the window do is done.
        bench::Shown(window);
        bench::Settle();
    };
    const auto filtered = [&] {
        page->timer->start(0);
        while (page->Waiting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    bench::Print("filter and shown",
                 bench::Measure(runs, typed,
                                [&] {
                                    filtered();
                                    bench::Shown(window);
                                }),
                 key("filter_shown").constData());
    bench::Print("filter, whole tree",
                 bench::Measure(runs, typed,
                                [&] {
                                    filtered();
                                    searchedWhole();
                                }),
                 key("filter_whole").constData());
    CONFS = nullptr;
    return 0;
}
