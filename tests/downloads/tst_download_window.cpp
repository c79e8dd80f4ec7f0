// The download window's rules: what a stored window means, whether a moment is inside it, and when
// it next opens or closes.
#include "downloads/DownloadWindow.h"

#include <QtTest>

namespace {

const QDate kDay(2026, 3, 10);

// The day offset is applied to the date, so a window's closing midnight is written At(0, 0, 0, 1):
// QTime has no hour 24.
QDateTime At(int hour, int minute = 0, int second = 0, int days = 0) {
    return QDateTime(kDay.addDays(days), QTime(hour, minute, second));
}

} // namespace

class TestDownloadWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalised_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("till");
        QTest::addColumn<int>("normalFrom");
        QTest::addColumn<int>("normalTill");
        QTest::newRow("as stored") << 8 << 12 << 8 << 12;
        QTest::newRow("to midnight") << 0 << 24 << 0 << 24;
        QTest::newRow("till past midnight is midnight") << 22 << 30 << 22 << 24;
        // A till at or before from doesn't wrap past midnight: it becomes from + 1, so 10 to 4
        // turns into 10 to 11.
        QTest::newRow("till before from: one hour") << 10 << 4 << 10 << 11;
        QTest::newRow("till equal to from: one hour") << 23 << 23 << 23 << 24;
        QTest::newRow("off") << -1 << 0 << -1 << 0;
        // Off is stored as from -1, and the one-hour rule no longer applies: till stays 24 here,
        // not 25. An off window's till is still raised to 0 when negative, as the last row shows.
        QTest::newRow("from past the last hour is off") << 24 << 24 << -1 << 24;
        QTest::newRow("negative from is off") << -7 << 5 << -1 << 5;
        QTest::newRow("off, till below 0") << -1 << -3 << -1 << 0;
    }
    void normalised() {
        QFETCH(int, from);
        QFETCH(int, till);
        QFETCH(int, normalFrom);
        QFETCH(int, normalTill);
        const download_window::Hours h = download_window::Normalised(from, till);
        QCOMPARE(h.from, normalFrom);
        QCOMPARE(h.till, normalTill);
    }

    void insideAndNext_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("till");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<QDateTime>("next");
        QTest::newRow("before: opens today") << 8 << 12 << At(6) << false << At(8);
        // Both ends lie outside the window. At exactly 8:00 the next boundary is that same moment,
        // so the wait until it is zero, and one second later the window counts as open.
        QTest::newRow("at the start: not yet, opens now") << 8 << 12 << At(8) << false << At(8);
        QTest::newRow("a second in") << 8 << 12 << At(8, 0, 1) << true << At(12);
        QTest::newRow("inside: closes at its end") << 8 << 12 << At(10, 30) << true << At(12);
        QTest::newRow("at the end: over, opens tomorrow") << 8 << 12 << At(12) << false << At(8, 0, 0, 1);
        QTest::newRow("after: opens tomorrow") << 8 << 12 << At(23, 59) << false << At(8, 0, 0, 1);
        // Hour 24 has to come out as 0:00 of the following day.
        QTest::newRow("to midnight: closes at midnight") << 20 << 24 << At(23, 30) << true << At(0, 0, 0, 1);
        QTest::newRow("whole day") << 0 << 24 << At(13) << true << At(0, 0, 0, 1);
        // The last value only fills the column; the test doesn't compare it for an off window.
        QTest::newRow("off is never inside") << -1 << 0 << At(13) << false << At(13);
    }
    void insideAndNext() {
        QFETCH(int, from);
        QFETCH(int, till);
        QFETCH(QDateTime, at);
        QFETCH(bool, inside);
        QFETCH(QDateTime, next);
        // Built directly, without Normalised, so each row has to give hours already in normal
        // form.
        const download_window::Hours h{from, till};
        QCOMPARE(download_window::Inside(h, at), inside);
        if (from != -1)
            QCOMPARE(download_window::NextBoundary(h, at), next);
    }
};

QTEST_GUILESS_MAIN(TestDownloadWindow)
#include "tst_download_window.moc"
