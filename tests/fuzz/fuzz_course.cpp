// Feeds arbitrary bytes to the course page as the body of a course refresh answer: the answer is
// read as the window reads it, and a course it replaces is built into the content tree of a real
// page (offscreen), searched and painted. Contents must come out numbered in the publisher's order.
// The course's description is laid out and painted as its entry in the course list shows it too.
// The course folder holds one picture, "data/huge.png" (20,000 x 20,000 pixels in a few KiB), and
// the working directory is the course folder, so that markup of the corpus can name it.
#include "app/Main.h"
#include "base/Configs.h"
#include "library/CourseRefresh.h"
#include "library/Icon.h"
#include "library/Metrics.h"
#include "library/SCourse.h"
#include "library/SCourses.h"
#include "library/TreeFixture.h"
#include "library/WContent.h"
#include "support/SparsePng.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdint>
#include <cstdlib>

namespace {

TreeHost* host = nullptr;
QTemporaryDir* folder = nullptr;
QWidget* list = nullptr; // stands in for the course list: an entry laid out at the side panel's width

void Check(bool ok) {
    if (!ok)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto* app = new QApplication(*argc, *argv);
    Main::Look(*app);
    CONFS = new Configs;
    Icon::Fill();
    Metrics::Init();
    folder = new QTemporaryDir;
    QDir course(folder->path());
    Check(course.mkpath(QStringLiteral("data")));
    QFile huge(course.filePath(QStringLiteral("data/huge.png")));
    Check(huge.open(QIODevice::WriteOnly) && huge.write(fixture::BlackPng(20000, 20000)) > 0);
    huge.close();
    Check(QDir::setCurrent(course.path()));
    host = new TreeHost;
    host->show();
    list = new QWidget;
    list->setFixedWidth(host->width());
    new QVBoxLayout(list);
    list->show();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const CourseRefresh answer =
        CourseRefresh::Parse(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), int(size)));
    if (!answer.course)
        return 0;
    CONFS->ltr = size == 0 || (bytes[0] & 1);
    host->page->Course(QDir(folder->path()), answer.info, answer.data, answer.user);

    int last = 0;
    for (const WContent* content : host->page->content->findChildren<WContent*>()) {
        Check(content->number > last && content->number <= answer.data.size());
        last = content->number;
    }
    host->page->Search(QStringLiteral("a"));
    host->grab();
    host->page->Search(QString());

    auto* entry = new WCourse(QByteArray(12, '\1'), QByteArray(12, '\2'), folder->path(), answer.info, list);
    list->layout()->addWidget(entry);
    list->adjustSize();
    list->grab();
    delete entry;
    // The old tree goes with the next turn of the event loop; here that is now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
