/*
 * Checks how the settings record moves values between its fields and the configs table of a
 * scratch library. The loading tests seed rows with raw bytes through Store, load a Configs and
 * compare its fields, which covers defaults, clamping and text that does not parse. The writing
 * test goes the other way: it changes a Configs and reads the table back through Stored and
 * StoredType, bypassing the record. All three helpers use Qt's default database connection, so
 * they work only between init and cleanup.
 */
#include "base/Configs.h"
#include "base/Database.h"
#include "support/ScratchLibrary.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <QtTest>

namespace {

// Binds the value as a QByteArray, which SQLite keeps as a blob. A failed QVERIFY marks the
// running test as failed but returns only from this helper.
void Store(const QString& key, const QByteArray& val) {
    QSqlQuery q;
    q.prepare("REPLACE INTO configs (key, val) VALUES (?, ?)");
    q.addBindValue(key);
    q.addBindValue(val);
    QVERIFY(q.exec());
}

QByteArray Stored(const QString& key) {
    QSqlQuery q;
    q.prepare("SELECT val FROM configs WHERE key=?");
    q.addBindValue(key);
    q.exec();
    return q.next() ? q.value(0).toByteArray() : QByteArray("<none>");
}

// Asks SQLite for the storage class, since the bytes alone cannot tell text from a blob. Without a
// row the result is a null string.
QString StoredType(const QString& key) {
    QSqlQuery q;
    q.prepare("SELECT typeof(val) FROM configs WHERE key=?");
    q.addBindValue(key);
    q.exec();
    return q.next() ? q.value(0).toString() : QString();
}

} // namespace

class TestConfigs : public QObject {
    Q_OBJECT
    ScratchLibrary library;

private Q_SLOTS:
    // Qt Test runs init and cleanup around each data row as well as each plain test, so the
    // library is opened anew for every row of loadConverts. When this check fails, the test
    // function is not run.
    void init() { QVERIFY2(library.Open(), qPrintable(library.Error())); }
    void cleanup() { library.Close(); }

    void emptyTableGivesDefaults() {
        Configs c;
        c.Load();
        // QString comparison treats null and empty as equal, so this accepts either.
        QCOMPARE(c.plang, QString());
        QCOMPARE(bool(c.ppause), false);
        QCOMPARE(bool(c.pcont), true);
        QCOMPARE(int(c.prate), 5);
        QCOMPARE(bool(c.pratea), false);
        QCOMPARE(int(c.pgain), 50);
        QCOMPARE(int(c.pcache), 2);
        QCOMPARE(int(c.dlfrom), -1);
        QCOMPARE(int(c.dltill), 0);
        QCOMPARE(bool(c.vlow), false);
        QCOMPARE(bool(c.vgpu), false);
        QCOMPARE(int(c.vquality), 1);
        QCOMPARE(c.AudioDevice(), QString("Default Output Device"));
        QCOMPARE(int(c.arate), 0);
        QCOMPARE(c.SampleType(), QString("Auto"));
        QCOMPARE(int(c.amono), 0);
        QCOMPARE(int(c.aamp), 0);
    }

    void loadConverts_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QVariant>("loaded");
        QTest::newRow("vquality 7 clamps to 3") << "vquality" << QByteArray("7") << QVariant(3);
        QTest::newRow("vquality 0 clamps to 1") << "vquality" << QByteArray("0") << QVariant(1);
        QTest::newRow("pcache 0 clamps to 1") << "pcache" << QByteArray("0") << QVariant(1);
        QTest::newRow("pcache 500 clamps to 100") << "pcache" << QByteArray("500") << QVariant(100);
        QTest::newRow("pcache 42 kept") << "pcache" << QByteArray("42") << QVariant(42);
        // Text that is no number counts as 0, not as the default of 5. The next row takes the same
        // path one step further: "x" becomes 0, which pcache's lower bound then raises to 1.
        QTest::newRow("unparsable prate is 0") << "prate" << QByteArray("fast") << QVariant(0);
        QTest::newRow("unparsable pcache is 0 then 1") << "pcache" << QByteArray("x") << QVariant(1);
        QTest::newRow("negative dlfrom") << "dlfrom" << QByteArray("-1") << QVariant(-1);
        // Unlike vquality and pcache, prate is not clamped on loading.
        QTest::newRow("prate out of range kept") << "prate" << QByteArray("99") << QVariant(99);
        QTest::newRow("bool 2 is true") << "pcont" << QByteArray("2") << QVariant(true);
        QTest::newRow("bool 0 is false") << "pcont" << QByteArray("0") << QVariant(false);
        // Booleans are read as numbers: "2" is nonzero and so true, while "yes" counts as 0 and so
        // false.
        QTest::newRow("bool garbage is false") << "vgpu" << QByteArray("yes") << QVariant(false);
        QTest::newRow("text utf-8") << "plang" << QByteArray("Kurdi") << QVariant(QString("Kurdi"));
        QTest::newRow("device utf-8")
            << "adevice" << QString("بلندگو").toUtf8() << QVariant(QString("بلندگو"));
    }
    void loadConverts() {
        QFETCH(QString, key);
        QFETCH(QByteArray, stored);
        QFETCH(QVariant, loaded);
        Store(key, stored);
        Store("nonsense", "1"); // unknown keys are skipped
        Configs c;
        c.Load();
        // The casts give each QVariant a plain int or bool, matching the type in the "loaded"
        // column. A key missing from this map yields an invalid QVariant, so a data row for a new
        // key needs an entry here too.
        const QMap<QString, QVariant> actual = {{"vquality", int(c.vquality)},
                                                {"pcache", int(c.pcache)},
                                                {"prate", int(c.prate)},
                                                {"dlfrom", int(c.dlfrom)},
                                                {"pcont", bool(c.pcont)},
                                                {"vgpu", bool(c.vgpu)},
                                                {"plang", c.plang},
                                                {"adevice", c.AudioDevice()}};
        QCOMPARE(actual.value(key), loaded);
    }

    // Each change is checked in the table, and for most keys in the field as well, because a
    // setter has to update both.
    void writesStoreDecimalTextAndUtf8Bytes() {
        Configs c;
        c.Load();
        QVERIFY(c.Set(Configs::Pgain, 73));
        QCOMPARE(Stored("pgain"), QByteArray("73"));
        QCOMPARE(int(c.pgain), 73);
        QVERIFY(c.Set(Configs::Dlfrom, -1));
        QCOMPARE(Stored("dlfrom"), QByteArray("-1"));
        QVERIFY(c.Set(Configs::Asample, QString("Int16")));
        QCOMPARE(Stored("asample"), QByteArray("Int16"));
        QCOMPARE(c.SampleType(), QString("Int16"));
        QVERIFY(c.Set(Configs::Vgpu, 1));
        QCOMPARE(Stored("vgpu"), QByteArray("1"));
        QVERIFY(c.vgpu);
        // Out of range: brought into it as loading does, and stored as brought.
        QVERIFY(c.Set(Configs::Pcache, 500));
        QCOMPARE(Stored("pcache"), QByteArray("100"));
        QCOMPARE(int(c.pcache), 100);
        // A slider moves the field; the close sequence stores what it holds then.
        c.prate = 12;
        // Assigning the field leaves the table alone; the row changes only with the Store call
        // that follows.
        QVERIFY(Stored("prate") != "12");
        QVERIFY(c.Store(Configs::Prate));
        QCOMPARE(Stored("prate"), QByteArray("12"));
        // QCOMPARE compares doubles with a tolerance, so the rate for position 12 need not equal
        // 1.7 bit for bit.
        QCOMPARE(c.Rate(), 1.7);
        QVERIFY(c.Set(Configs::Adevice, QString("Sortie 2 – ہیڈفون")));
        QCOMPARE(Stored("adevice"), QString("Sortie 2 – ہیڈفون").toUtf8());
        // Text settings are written as UTF-8 blobs, the same form the Store helper seeds.
        QCOMPARE(StoredType("adevice"), QString("blob"));
        c.Lang("Farsi");
        c.Quality(2);
        c.DlTill(24);
        QCOMPARE(Stored("plang"), QByteArray("Farsi"));
        QCOMPARE(Stored("vquality"), QByteArray("2"));
        QCOMPARE(Stored("dltill"), QByteArray("24"));
        QCOMPARE(c.plang, QString("Farsi"));
        QCOMPARE(int(c.vquality), 2);
        QCOMPARE(int(c.dltill), 24);

        // A second record has only the table to read from, so matching values show that the
        // changes were really stored and survive a reload.
        Configs again;
        again.Load();
        QCOMPARE(again.plang, QString("Farsi"));
        QCOMPARE(int(again.pgain), 73);
        QCOMPARE(again.AudioDevice(), QString("Sortie 2 – ہیڈفون"));
        QCOMPARE(Stored("ver"), QByteArray("1")); // the schema row is not the record's
    }
};

// Runs under a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestConfigs)
#include "tst_configs.moc"
