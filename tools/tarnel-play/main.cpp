#include <QCoreApplication>

#include "Options.h"
#include "Session.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options options;
    if (!ParseOptions(QCoreApplication::arguments(), options))
        return 2;
    Session session(options);
    return session.Run();
}
