/*
 * Checks how MVideoC draws frames and when it lets go of them. Each frame comes from frames::Rgb,
 * which takes a size and a function giving the colour of a pixel, and is handed over through
 * Paint. The result is read back as pixels from grab(), or as a reference count through BufferRef.
 * The BufferRef holds a reference of its own, so a count of 2 means the frame is still alive and 1
 * means it has been freed.
 */
#include "Frames.h"

#include "ui/MVideoC.h"

#include <QtTest>

namespace {

using frames::BufferRef;

// Left half red, right half blue; the top row green so the orientation shows.
QRgb Pattern(int x, int y, int width) {
    // This test comes first so that green wins over both halves; a picture drawn upside down would
    // then be red at y 0, where green is wanted.
    if (y == 0)
        return qRgb(0, 255, 0);
    return x < width / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
}

} // namespace

class TestRenderers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void painterDrawsTheFrameIntoItsRectangle_data() {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("frame of the rectangle's size") << QSize(200, 100) << QRect(55, 0, 200, 100);
        QTest::newRow("smaller frame is stretched") << QSize(100, 50) << QRect(0, 118, 300, 150);
        // 37 pixels of 4 bytes are 148 bytes, so a padded line is longer than its pixels, and the
        // next row must be found by linesize, not by the width.
        QTest::newRow("odd width, padded lines") << QSize(37, 21) << QRect(3, 4, 74, 42);
    }
    void painterDrawsTheFrameIntoItsRectangle() {
        QFETCH(QSize, frame);
        QFETCH(QRect, rect);
        QWidget view;
        view.resize(400, 400);
        auto* video = new MVideoC(&view);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        video->Show(1280, 720);
        video->Size(rect.topLeft(), rect.size());
        QCOMPARE(video->geometry(), rect);
        QCOMPARE(video->Target(), QRect(QPoint(0, 0), rect.size()));
        const int w = frame.width();
        AVFrame* f = frames::Rgb(w, frame.height(), [w](int x, int y) { return Pattern(x, y, w); });
        QVERIFY(f->linesize[0] >= w * 4);
        video->Paint(f);
        const QImage image = video->grab().toImage();
        QCOMPARE(image.size(), rect.size());
        const int h = rect.height();
        // Sampled at a quarter and three quarters of the width, far from the seam in the middle,
        // where stretching may mix the two colours.
        QCOMPARE(QColor(image.pixel(rect.width() / 4, h / 2)), QColor(255, 0, 0));
        QCOMPARE(QColor(image.pixel(rect.width() * 3 / 4, h / 2)), QColor(0, 0, 255));
        QCOMPARE(QColor(image.pixel(rect.width() / 4, 0)), QColor(0, 255, 0));
        QCOMPARE(QColor(image.pixel(rect.width() / 4, h - 1)), QColor(255, 0, 0));
    }

    void nullFrameIsBlack() {
        QWidget view;
        view.resize(300, 300);
        auto* video = new MVideoC(&view);
        view.show();
        video->Show(640, 360);
        video->Size(QPoint(0, 0), QSize(160, 90));
        // White goes in first, so the black below can only come from the null frame that follows.
        video->Paint(frames::Rgb(16, 9, [](int, int) { return qRgb(255, 255, 255); }));
        video->Paint(nullptr);
        QVERIFY(!video->Frame());
        const QImage image = video->grab().toImage();
        QCOMPARE(QColor(image.pixel(80, 45)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(0, 0)), QColor(Qt::black));
    }

    void showHidesAtWidthZeroAndDropsTheFrame_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("visible");
        QTest::newRow("audio: hidden") << 0 << false;
        QTest::newRow("video: shown") << 1280 << true;
    }
    void showHidesAtWidthZeroAndDropsTheFrame() {
        QFETCH(int, width);
        QFETCH(bool, visible);
        QWidget view;
        auto* video = new MVideoC(&view);
        view.show();
        AVFrame* f = frames::Rgb(4, 4, [](int, int) { return qRgb(9, 9, 9); });
        // Taken before Paint, which takes over the frame; from then on only the count tells
        // whether it still exists.
        BufferRef watch(f);
        video->Paint(f);
        QCOMPARE(watch.Count(), 2);
        video->Show(width, 720);
        QCOMPARE(video->isVisible(), visible);
        QCOMPARE(video->Width(), width);
        QCOMPARE(video->Height(), 720);
        // Holds for both rows: the frame is dropped by Show itself, whether the widget ends up
        // hidden or shown.
        QVERIFY(!video->Frame());
        QCOMPARE(watch.Count(), 1);
    }

    void framesAreFreedByTheRenderer() {
        auto* video = new MVideoC;
        AVFrame* first = frames::Rgb(4, 4, [](int, int) { return qRgb(1, 1, 1); });
        AVFrame* second = frames::Rgb(4, 4, [](int, int) { return qRgb(2, 2, 2); });
        BufferRef one(first);
        BufferRef two(second);
        video->Paint(first);
        QCOMPARE(one.Count(), 2);
        // A new frame frees the one before it at once, not when the widget goes.
        video->Paint(second);
        QCOMPARE(one.Count(), 1);
        QCOMPARE(two.Count(), 2);
        QCOMPARE(video->Frame(), second);
        delete video;
        QCOMPARE(two.Count(), 1);
    }
};

QTEST_MAIN(TestRenderers)
#include "tst_renderers.moc"
