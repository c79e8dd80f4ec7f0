// Settings rows nobody could have chosen (out of range, of the wrong SQL type, a language without a
// catalogue) in a real database file: loading gives a value the program can work with, the
// settings page shows what the program uses, and the other rows stay as they were.
#include "base/Configs.h"
#include "base/Database.h"
#include "settings/SSettings.h"
#include "support/ScratchLibrary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <QtTest>

namespace {

// Good values for every other setting; none of them is the record's default, so a row reset to
// its default shows.
const QList<QPair<QString, QVariant>> kOthers{
    {"plang", QByteArray("Farsi")},  {"ppause", QByteArray("1")},    {"pcont", QByteArray("0")},
    {"prate", QByteArray("12")},     {"pratea", QByteArray("1")},    {"pgain", QByteArray("73")},
    {"pcache", QByteArray("9")},     {"dlfrom", QByteArray("2")},    {"dltill", QByteArray("6")},
    {"vlow", QByteArray("1")},       {"vgpu", QByteArray("1")},      {"vquality", QByteArray("2")},
    {"adevice", QByteArray("sink")}, {"arate", QByteArray("22050")}, {"asample", QByteArray("Int16")},
    {"amono", QByteArray("1")},      {"aamp", QByteArray("1")}};

void Store(const QString& key, const QVariant& val) {
    QSqlQuery q;
    q.prepare("REPLACE INTO configs (key, val) VALUES (?, ?)");
    q.addBindValue(key);
    q.addBindValue(val);
    QVERIFY2(q.exec(), qPrintable(key));
}

QMap<QString, QString> Rows() {
    QMap<QString, QString> rows;
    QSqlQuery q("SELECT key, quote(val) FROM configs");
    while (q.next())
        rows.insert(q.value(0).toString(), q.value(1).toString());
    return rows;
}

// What the record holds, as the text a stored row would have.
QMap<QString, QString> Loaded(const Configs& c) {
    return {{"plang", c.plang},
            {"ppause", QString::number(int(c.ppause))},
            {"pcont", QString::number(int(c.pcont))},
            {"prate", QString::number(c.prate)},
            {"pratea", QString::number(int(c.pratea))},
            {"pgain", QString::number(c.pgain)},
            {"pcache", QString::number(c.pcache)},
            {"dlfrom", QString::number(c.dlfrom)},
            {"dltill", QString::number(c.dltill)},
            {"vlow", QString::number(int(c.vlow))},
            {"vgpu", QString::number(int(c.vgpu))},
            {"vquality", QString::number(c.vquality)},
            {"adevice", c.AudioDevice()},
            {"arate", QString::number(c.arate)},
            {"asample", c.SampleType()},
            {"amono", QString::number(c.amono)},
            {"aamp", QString::number(c.aamp)}};
}

} // namespace

class TestConfigsInputs : public QObject {
    Q_OBJECT
    ScratchLibrary library;

private Q_SLOTS:
    void init() { QVERIFY2(library.Open(), qPrintable(library.Error())); }
    void cleanup() {
        delete CONFS;
        CONFS = nullptr;
        library.Close();
    }

    void impossibleValueLoadsSoundly_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored"); // bound as is: text, blob, integer, real or null
        QTest::addColumn<QString>("loaded");

        // Amplifying is on or off; any other number multiplied the volume by itself.
        QTest::newRow("aamp 1000 is on") << "aamp" << QVariant(QByteArray("1000")) << "1";
        QTest::newRow("aamp -1 is off") << "aamp" << QVariant(QByteArray("-1")) << "0";
        QTest::newRow("aamp -5 is off, not a negative volume") << "aamp" << QVariant(qlonglong(-5)) << "0";
        QTest::newRow("amono 7 is on") << "amono" << QVariant(QByteArray("7")) << "1";
        // A sample rate no device takes is "Auto", as the page shows it.
        QTest::newRow("arate negative is auto") << "arate" << QVariant(QByteArray("-8000")) << "0";
        QTest::newRow("arate beyond any device is auto") << "arate" << QVariant(qlonglong(2147483647)) << "0";
        QTest::newRow("arate beyond int is auto") << "arate" << QVariant(QByteArray("99999999999")) << "0";
        QTest::newRow("arate real is auto") << "arate" << QVariant(44100.5) << "0";
        QTest::newRow("arate listed is kept") << "arate" << QVariant(QByteArray("44100")) << "44100";
        // The download window: hours of a day, or off. A start hour that is no hour is off rather
        // than a window nobody chose.
        QTest::newRow("dlfrom 30 is off") << "dlfrom" << QVariant(QByteArray("30")) << "-1";
        QTest::newRow("dlfrom -5 is off") << "dlfrom" << QVariant(QByteArray("-5")) << "-1";
        QTest::newRow("dlfrom text is off") << "dlfrom" << QVariant(QByteArray("midnight")) << "-1";
        QTest::newRow("dlfrom null is off") << "dlfrom" << QVariant(QVariant::ByteArray) << "-1";
        QTest::newRow("dlfrom 23 kept") << "dlfrom" << QVariant(qlonglong(23)) << "23";
        QTest::newRow("dltill 99 is the day's end") << "dltill" << QVariant(QByteArray("99")) << "24";
        QTest::newRow("dltill -3 is midnight") << "dltill" << QVariant(QByteArray("-3")) << "0";
        // A language without a catalogue counts as not chosen: the start asks for one.
        QTest::newRow("unknown language") << "plang" << QVariant(QByteArray("Klingon")) << "";
        QTest::newRow("language in other case") << "plang" << QVariant(QByteArray("english")) << "";
        QTest::newRow("language with a space") << "plang" << QVariant(QByteArray("English ")) << "";
        QTest::newRow("language not UTF-8") << "plang" << QVariant(QByteArray("\xff\xfe\x00", 3)) << "";
        QTest::newRow("language as a number") << "plang" << QVariant(qlonglong(1)) << "";
        QTest::newRow("language known") << "plang" << QVariant(QByteArray("Kurdi")) << "Kurdi";
        // Wrong SQL types for the ranges that were there before.
        QTest::newRow("vquality blob") << "vquality" << QVariant(QByteArray("\x02", 1)) << "1";
        QTest::newRow("vquality integer 2") << "vquality" << QVariant(qlonglong(2)) << "2";
        QTest::newRow("vquality huge") << "vquality" << QVariant(qlonglong(1) << 40) << "1";
        QTest::newRow("pcache null") << "pcache" << QVariant(QVariant::ByteArray) << "1";
        QTest::newRow("pcache negative") << "pcache" << QVariant(qlonglong(-100)) << "1";
    }
    void impossibleValueLoadsSoundly() {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, loaded);
        for (const auto& other : kOthers)
            Store(other.first, other.second);
        Store(key, stored);
        const QMap<QString, QString> rows = Rows();

        CONFS = new Configs;
        CONFS->Load();
        QMap<QString, QString> expected;
        for (const auto& other : kOthers)
            expected.insert(other.first, QString::fromUtf8(other.second.toByteArray()));
        expected.insert(key, loaded);
        QCOMPARE(Loaded(*CONFS), expected);
        QCOMPARE(Rows(), rows); // loading writes nothing

        // Writing one setting later leaves every other row as it was.
        QVERIFY(CONFS->Set(key == "vgpu" ? Configs::Vlow : Configs::Vgpu, 0));
        QMap<QString, QString> after = Rows();
        after.remove(key == "vgpu" ? "vlow" : "vgpu");
        QMap<QString, QString> before = rows;
        before.remove(key == "vgpu" ? "vlow" : "vgpu");
        QCOMPARE(after, before);
    }

    // The settings page built on such a record shows what the program uses, and hands the download
    // queue a window of hours of the day.
    void pageShowsWhatIsUsed_data() {
        QTest::addColumn<QByteArray>("dlfrom");
        QTest::addColumn<QByteArray>("dltill");
        QTest::addColumn<QByteArray>("arate");
        QTest::addColumn<QByteArray>("aamp");
        QTest::addColumn<QString>("from"); // the page's choices
        QTest::addColumn<QString>("till");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("amplify");
        QTest::addColumn<QString>("window"); // what the queue was told last, "" for nothing
        QTest::newRow("start hour 30")
            << QByteArray("30") << QByteArray("6") << QByteArray("0") << QByteArray("0") << "Off"
            << "Off"
            << "Auto" << false << "-1 6";
        QTest::newRow("end hour 99") << QByteArray("5") << QByteArray("99") << QByteArray("0")
                                     << QByteArray("0") << "5"
                                     << "24"
                                     << "Auto" << false << "5 24";
        QTest::newRow("end before start")
            << QByteArray("20") << QByteArray("-4") << QByteArray("0") << QByteArray("0") << "20"
            << "21"
            << "Auto" << false << "20 21";
        QTest::newRow("negative rate, amplify 1000")
            << QByteArray("-1") << QByteArray("0") << QByteArray("-44100") << QByteArray("1000") << "Off"
            << "Off"
            << "Auto" << true << "-1 0";
        QTest::newRow("amplify -1") << QByteArray("-1") << QByteArray("0") << QByteArray("48000")
                                    << QByteArray("-1") << "Off"
                                    << "Off"
                                    << "48000" << false << "-1 0";
    }
    void pageShowsWhatIsUsed() {
        QFETCH(QByteArray, dlfrom);
        QFETCH(QByteArray, dltill);
        QFETCH(QByteArray, arate);
        QFETCH(QByteArray, aamp);
        QFETCH(QString, from);
        QFETCH(QString, till);
        QFETCH(QString, rate);
        QFETCH(bool, amplify);
        QFETCH(QString, window);
        Store("plang", QByteArray("English"));
        Store("dlfrom", dlfrom);
        Store("dltill", dltill);
        Store("arate", arate);
        Store("aamp", aamp);
        CONFS = new Configs;
        CONFS->Load();
        QString told;
        SSettings page([&told](int f, int t) { told = QString("%1 %2").arg(f).arg(t); });
        QList<QComboBox*> boxes = page.findChildren<QComboBox*>();
        // In the order the page adds them: language, from, till, device, sample type, rate.
        QCOMPARE(boxes.size(), 6);
        QCOMPARE(boxes[1]->currentText(), from);
        QCOMPARE(boxes[2]->currentText(), till);
        QCOMPARE(boxes[5]->currentText(), rate);
        QCOMPARE(rate == "Auto" ? 0 : rate.toInt(), int(CONFS->arate));
        QCheckBox* amplifier = nullptr;
        for (QCheckBox* box : page.findChildren<QCheckBox*>())
            if (box->text() == "Amplify Audio")
                amplifier = box;
        QVERIFY(amplifier);
        QCOMPARE(amplifier->isChecked(), amplify);
        QCOMPARE(int(CONFS->aamp), amplify ? 1 : 0);
        QCOMPARE(told, window);
        if (from != "Off") {
            QCOMPARE(int(CONFS->dlfrom), from.toInt());
            QCOMPARE(int(CONFS->dltill), till.toInt());
        }
    }
};

QTEST_MAIN(TestConfigsInputs)
#include "tst_configs_inputs.moc"
