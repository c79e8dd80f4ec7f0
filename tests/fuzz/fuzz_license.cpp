// Feeds arbitrary bytes to the license file import: first to the parser alone, then as a file
// through the whole import into a real library database in a temporary data folder. An import
// either stores the entry with each of its courses once, or reports a message and leaves the
// library as it was; the rows are removed again after each input so the library stays small.
#include "base/Configs.h"
#include "base/Database.h"
#include "library/License.h"
#include "support/ScratchLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdint>
#include <cstdlib>

namespace {

ScratchLibrary* library = nullptr;

void Check(bool ok) {
    if (!ok)
        abort();
}

int Count(const char* sql) {
    QSqlQuery q(QString::fromLatin1(sql));
    Check(q.next());
    return q.value(0).toInt();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static auto* app = new QCoreApplication(*argc, *argv);
    (void)app;
    CONFS = new Configs;
    library = new ScratchLibrary;
    Check(library->Open());
    // Durability is of no interest here, and waiting for the disk on every import would make
    // the search a hundred times slower.
    library->NoWaits(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const QByteArray json(reinterpret_cast<const char*>(bytes), int(size));
    License license;
    QString key;
    const bool parsed = License::Parse(json, &license, &key);
    if (parsed) {
        Check(license.lid.size() == 12 && !license.courses.isEmpty());
        for (const License::Course& c : license.courses)
            Check(c.cid.size() == 12);
    } else {
        Check(key == QLatin1String("License Unreadable.") || key == QLatin1String("License Invalid."));
    }

    const QString path = library->Path() + QStringLiteral("/entry.license");
    QFile file(path);
    Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Check(file.write(json) == json.size());
    file.close();

    const QString message = License::Import(path);
    Check(message.isEmpty() == parsed);
    if (parsed) {
        QSet<QByteArray> cids;
        for (const License::Course& c : license.courses)
            cids.insert(c.cid);
        Check(Count("SELECT COUNT(*) FROM licenses") == 1);
        Check(Count("SELECT COUNT(*) FROM courses") == cids.size());
        Check(Count("SELECT COUNT(DISTINCT path) FROM courses") == cids.size());
        QSqlQuery(QStringLiteral("DELETE FROM courses"));
        QSqlQuery(QStringLiteral("DELETE FROM licenses"));
    }
    Check(Count("SELECT COUNT(*) FROM licenses") == 0 && Count("SELECT COUNT(*) FROM courses") == 0);
    return 0;
}
