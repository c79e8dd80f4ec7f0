// The exam's score, pass, result record and retake wait text, each against a table of cases.
#include "exams/ExamRules.h"

#include <QtTest>

using exam_rules::Answer;
// Lets QVector<Answer> be stored in a test table and fetched again by QFETCH.
Q_DECLARE_METATYPE(Answer)

class TestExamRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The mark is compared with the rounded percent: 2 of 3 is 66.7, becomes 67, and passes a mark
    // of 67.
    void percentAndPass_data() {
        QTest::addColumn<int>("correct");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("mark");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("passes");
        QTest::newRow("2 of 3 is 67") << 2 << 3 << 67 << 67 << true;
        QTest::newRow("2 of 3 misses 68") << 2 << 3 << 68 << 67 << false;
        // Halves go up, 12.5 to 13 and 37.5 to 38. Rounding halves to the even number would give
        // 12 here.
        QTest::newRow("1 of 8, 12.5, rounds up") << 1 << 8 << 13 << 13 << true;
        QTest::newRow("1 of 8 misses 14") << 1 << 8 << 14 << 13 << false;
        QTest::newRow("3 of 8, 37.5, rounds up") << 3 << 8 << 38 << 38 << true;
        QTest::newRow("1 of 3, 33.3, rounds down") << 1 << 3 << 34 << 33 << false;
        QTest::newRow("all of 130") << 130 << 130 << 100 << 100 << true;
        QTest::newRow("none, mark 0 passes") << 0 << 5 << 0 << 0 << true;
        // Without questions the percent is 0, with no division by the count, so only a mark of 0
        // passes.
        QTest::newRow("no questions, mark 0") << 0 << 0 << 0 << 0 << true;
        QTest::newRow("no questions, mark 1") << 0 << 0 << 1 << 0 << false;
    }
    void percentAndPass() {
        QFETCH(int, correct);
        QFETCH(int, count);
        QFETCH(int, mark);
        QFETCH(int, percent);
        QFETCH(bool, passes);
        QCOMPARE(exam_rules::Percent(correct, count), percent);
        QCOMPARE(exam_rules::Passes(correct, count, mark), passes);
    }

    // A record is the 12-byte exam id, one byte for the correct count, then 13 bytes for each
    // answered question: its id and the answer. Two answers make 12 + 1 + 26 = 39 bytes. The zero
    // bytes are added as characters, since a string literal would end at them.
    void record_data() {
        const QByteArray exam = QByteArray::fromHex("e10000000000000000000001");
        const QByteArray q1 = QByteArray::fromHex("010000000000000000000001");
        const QByteArray q2 = QByteArray::fromHex("010000000000000000000002");
        QTest::addColumn<QByteArray>("exam");
        QTest::addColumn<int>("correct");
        QTest::addColumn<QVector<Answer>>("answers");
        QTest::addColumn<QByteArray>("record");
        QTest::newRow("two answered")
            << exam << 1 << QVector<Answer>{{q1, 0}, {q2, 3}} << exam + '\x01' + q1 + '\x00' + q2 + '\x03';
        // An answer of -1 means unanswered; neither its id nor a placeholder is written.
        QTest::newRow("unanswered left out")
            << exam << 0 << QVector<Answer>{{q1, -1}, {q2, 2}} << exam + '\x00' + q2 + '\x02';
        QTest::newRow("nothing answered") << exam << 0 << QVector<Answer>{{q1, -1}} << exam + '\x00';
        // 130 is stored as 127, the most a signed byte holds.
        QTest::newRow("a count past one byte is held to 127")
            << exam << 130 << QVector<Answer>{} << exam + '\x7F';
        QTest::newRow("ids cut to 12 bytes")
            << exam + "xx" << 1 << QVector<Answer>{{q1 + "yy", 127}} << exam + '\x01' + q1 + '\x7F';
    }
    void record() {
        QFETCH(QByteArray, exam);
        QFETCH(int, correct);
        QFETCH(QVector<Answer>, answers);
        QFETCH(QByteArray, record);
        // Compared as hex so that a failure message is readable.
        QCOMPARE(exam_rules::Record(exam, correct, answers).toHex(), record.toHex());
    }

    // Parts are not padded with zeros, and larger ones appear only when reached: 61 is 1:1 and
    // 3600 is 1:0:0. From a day on, hours, minutes and seconds all follow the day: 266465 seconds
    // is 3 days, 2 hours, 1 minute and 5 seconds, so 3d/2:1:5.
    void waitText_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        for (const auto& [s, t] : QList<QPair<qint64, QString>>{{5, "5"},
                                                                {59, "59"},
                                                                {60, "1:0"},
                                                                {61, "1:1"},
                                                                {3599, "59:59"},
                                                                {3600, "1:0:0"},
                                                                {3725, "1:2:5"},
                                                                {5400, "1:30:0"},
                                                                {86399, "23:59:59"},
                                                                {86400, "1d/0:0:0"},
                                                                {86401, "1d/0:0:1"},
                                                                {3LL * 86400 + 7200 + 65, "3d/2:1:5"}})
            QTest::addRow("%lld", s) << s << t;
    }
    void waitText() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(exam_rules::WaitText(seconds), text);
    }
};

// No widgets are used, so this main makes only a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestExamRules)
#include "tst_exam_rules.moc"
