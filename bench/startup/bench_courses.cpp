// bench-courses --license FILE [COUNT]: writes a license of COUNT courses (default 200) with names
// and descriptions of the usual length, for the program's own start-up figures.
// bench-courses [RUNS] [COUNT]: imports such a license of COUNT courses (default 200) into a fresh
// library, then, with the real side panel in a window of the main window's size, prints the median
// and the extremes over RUNS runs (default 21) of:
//   list    WSide::Home building the course list from the library, with the layout and one paint:
//           what the window shows at once (the first entries; the rest follow from the event loop);
//   whole   the same until the list has every entry, with the layout and one paint;
//   search  one SCourses::Search, what the search row does once its delay has passed, for a word
//           some entries hold, for one none holds, and for the empty text that shows them all;
//   filter  the search row's own path after the delay, with the layout and one paint; and the same
//           until the entries below the screen, searched after the paint, follow it too.
// Each search starts from a list that shows everything, as the empty search leaves it.
// The figures' keys start with "courses." for 200 courses and "coursesCOUNT." otherwise.
// Run it on the offscreen platform (QT_QPA_PLATFORM=offscreen).
#include "app/Main.h"
#include "base/Configs.h"
#include "base/Database.h"
#include "bench/common/Timing.h"
#include "library/Icon.h"
#include "library/License.h"
#include "library/Metrics.h"
#include "library/SCourses.h"
#include "library/WSide.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kCourses = 200;
const char* const kTopics[] = {"Cooking", "Chemistry", "Photography", "Guitar",
                               "Python",  "Drawing",   "Statistics"};

QString Hex(int kind, int n) {
    return QStringLiteral("%1%2").arg(kind, 2, 16, QLatin1Char('0')).arg(n, 22, 16, QLatin1Char('0'));
}

QByteArray LicenseJson(int count) {
    QJsonArray courses;
    for (int n = 0; n < count; ++n) {
        const QString topic = QString::fromLatin1(kTopics[n % 7]);
        courses.append(QJsonObject{
            {"cid", Hex(2, n)},
            {"info",
             QJsonObject{
                 {"name", QStringLiteral("%1 %2: from the first steps to a project of your own")
                              .arg(topic)
                              .arg(n + 1)},
                 {"desc", QStringLiteral("<p>Twelve weeks of <b>%1</b> in short lessons, exercises and "
                                         "checks; part %2 of the series, with notes to download.</p>")
                              .arg(topic.toLower())
                              .arg(n % 12 + 1)}}}});
    }
    const QJsonObject root{{"lid", Hex(1, 1)},
                           {"info", QJsonObject{{"name", "A library of many courses"}}},
                           {"user", QJsonObject{{"confs", 0}, {"exams", QJsonArray()}}},
                           {"courses", courses}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

int WriteLicense(const QString& path, int count) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(LicenseJson(count)) < 0 || !file.flush()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 2;
    }
    return 0;
}

int Bench(int runs, int count) {
    const QByteArray prefix =
        count == kCourses ? QByteArray("courses.") : "courses" + QByteArray::number(count) + '.';
    QTemporaryDir data;
    qputenv("TARNEL_DATA_DIR", data.path().toUtf8());
    if (!data.isValid() || !Database::Open()) {
        std::fprintf(stderr, "no database\n");
        return 2;
    }
    Database::Schema();
    Configs configs;
    CONFS = &configs;
    const QString license = data.filePath(QStringLiteral("many.license"));
    if (WriteLicense(license, count) != 0)
        return 2;
    const QString error = License::Import(license);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "import: %s\n", qPrintable(error));
        return 2;
    }
    Main::Look(*qApp);
    Icon::Fill();
    Metrics::Init();

    QWidget window;
    auto* box = new QVBoxLayout(&window);
    box->setContentsMargins(0, 0, 0, 0);
    auto* side = new WSide(&window);
    box->addWidget(side);
    window.resize(350, 600);
    window.show();
    bench::Settle();
    SCourses* list = side->courses;

    bench::Print("list and shown",
                 bench::Measure(runs, bench::Settle,
                                [&] {
                                    side->Home();
                                    bench::Shown(window);
                                }),
                 (prefix + "list_shown").constData());
    bench::Print("whole list and shown",
                 bench::Measure(runs, bench::Settle,
                                [&] {
                                    side->Home();
                                    while (!list->Filled())
                                        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                                    bench::Shown(window);
                                }),
                 (prefix + "list_whole").constData());
    // The entries below the screen follow a search from the event loop after the paint.
    const auto searchedWhole = [&] {
        bench::Shown(window);
        while (!list->Searched())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    // A list that shows everything, laid out and painted, as the empty search leaves it.
    const auto clear = [&] {
        list->Search(QString());
        searchedWhole();
        bench::Settle();
        bench::Shown(window);
        bench::Settle();
    };
    const auto typed = [&] {
        clear();
        list->edit->setText(QStringLiteral("chemistry 1"));
        emit list->edit->textEdited(list->edit->text());
        list->timer->stop();
        // The delay has passed: what the keystroke made the window do is done.
        bench::Shown(window);
        bench::Settle();
    };
    const auto filtered = [&] {
        list->timer->start(0);
        while (list->Waiting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    const int entries = list->content->findChildren<WCourse*>().size();
    std::printf("%-22s %d entries\n", "", entries);
    for (const QString& word : {QStringLiteral("chemistry 1"), QStringLiteral("nowhere"), QString()}) {
        const bench::Figures f = bench::Measure(runs, clear, [&] { list->Search(word); });
        searchedWhole();
        int visible = 0;
        for (WCourse* c : list->content->findChildren<WCourse*>())
            visible += !c->isHidden();
        const QByteArray label = "search \"" + word.toUtf8() + "\"";
        bench::Print(label.constData(), f);
        std::printf("%-22s %d of %d entries match\n", "", visible, entries);
    }
    bench::Print("filter and shown",
                 bench::Measure(runs, typed,
                                [&] {
                                    filtered();
                                    bench::Shown(window);
                                }),
                 (prefix + "filter_shown").constData());
    bench::Print("filter, whole list",
                 bench::Measure(runs, typed,
                                [&] {
                                    filtered();
                                    searchedWhole();
                                }),
                 (prefix + "filter_whole").constData());
    CONFS = nullptr;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bench::QuietOffscreen();
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QLatin1String("--license"))
        return args.size() < 3 ? 2 : WriteLicense(args[2], args.value(3, QString::number(kCourses)).toInt());
    return Bench(std::max(1, args.value(1, QStringLiteral("21")).toInt()),
                 std::max(1, args.value(2, QString::number(kCourses)).toInt()));
}
