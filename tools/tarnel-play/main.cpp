#include <QApplication>
#include <QCoreApplication>

#include <cstring>
#include <memory>

#include "Options.h"
#include "Session.h"

namespace {

// The download queue is a page of the side panel, so it needs the widgets' application; playback
// alone does not.
bool WantsWidgets(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--queue") == 0 || std::strncmp(argv[i], "--queue=", 8) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    std::unique_ptr<QCoreApplication> app;
    if (WantsWidgets(argc, argv)) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
        Q_INIT_RESOURCE(tarnel); // the queue's page draws its icons
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    Options options;
    if (!ParseOptions(QCoreApplication::arguments(), options))
        return 2;
    Session session(options);
    return session.Run();
}
