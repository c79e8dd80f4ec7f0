/*
 * Runs a simulator over a temporary root and derives an edition that reaches it by proxy. Start
 * must succeed before Script, which uses the simulator it creates.
 */
#include "SimWorld.h"

#include <QDir>

QString SimWorld::Start() {
    if (!root.isValid())
        return QStringLiteral("no temporary folder");
    hosts = Edition::Load(QString());
    sim = std::make_unique<remote::Simulator>(hosts, root.path());
    const QString problem = sim->Start();
    if (!problem.isEmpty())
        return problem;
    edition = hosts;
    edition.proxy = QStringLiteral("http://127.0.0.1:%1").arg(sim->Port());
    edition.caFile = sim->CaFile();
    return QString();
}

QString SimWorld::Script(const QByteArray& json) {
    QString error;
    // Each apostrophe is replaced, so {'a':1} parses as {"a":1} and a string value cannot contain
    // one.
    const remote::Script s = remote::Script::FromJson(QByteArray(json).replace('\'', '"'), &error);
    if (error.isEmpty())
        sim->SetScript(s);
    return error;
}

QString SimWorld::Served(const QByteArray& lid, const QByteArray& cid) const {
    const QString dir = QString::fromLatin1(lid + '/' + cid);
    QDir(root.path()).mkpath(dir);
    return root.filePath(dir);
}
