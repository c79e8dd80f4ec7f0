/*
 * Drives the MImage viewer and the LImage label with real picture files and checks what they show,
 * what they turn down and what they paint. initTestCase fills one temporary data folder with good
 * pictures, damaged files and odd file system entries, and the tests name these files by path. The
 * viewer tests point it at a folder with SetDir, call Show with a name, then read back visibility,
 * Picture and Blurred. Painting is compared with a drawing built by hand, and memory is measured
 * around a picture too large to decode. The last tests cover how the label derives its height from
 * its width.
 */
#include "app/Main.h"
#include "library/LImage.h"
#include "library/MImage.h"
#include "support/Memory.h"
#include "support/SparsePng.h"
#include "widgets/CoursePicture.h"

#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// The viewer's own blur, to draw the backdrop as it looked before the copy was scaled down.
Q_WIDGETS_EXPORT void qt_blurImage(QPainter* p, QImage& blurImage, qreal radius, bool quality, bool alphaOnly,
                                   int transposed = 0);

namespace {

// False when the file cannot be opened or takes fewer bytes than given. The QFile closes as it
// goes out of scope, so the caller can read the file back at once.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Four quadrants of distinct colours, so stretching and placement both show.
QImage Quadrants(int width, int height) {
    // A new QImage holds undefined pixels, so the right and bottom rectangles take whatever
    // halving leaves over: at width 5 the left part is 2 wide and the right 3, with no column
    // unpainted.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height / 2, Qt::red);
    p.fillRect(width / 2, 0, width - width / 2, height / 2, Qt::green);
    p.fillRect(0, height / 2, width / 2, height - height / 2, Qt::blue);
    p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::yellow);
    return image;
}

// What the viewer paints, on a transparent ground so the backdrop's opacity shows in alpha.
QImage Painted(MImage& view) {
    QImage out(view.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out DrawWindowBackground, which would fill the transparent
    // ground and hide the alpha. The empty region means the whole widget.
    view.render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    return out;
}

} // namespace

class TestMImage : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    // Set in initTestCase, which QtTest runs before the _data functions, so the rows can copy it.
    QString data;

private Q_SLOTS:
    void initTestCase() {
        Main::Look(*qApp);
        data = tmp.path() + "/course/data";
        QVERIFY(QDir().mkpath(data));
        QVERIFY(Quadrants(40, 40).save(data + "/cover.png", "PNG"));
        QVERIFY(Quadrants(64, 32).save(data + "/wide.jpg", "JPEG"));
        QVERIFY(Quadrants(64, 32).save(data + "/wide.png", "PNG"));
        // A perfectly good picture, one level above the data folder: the rows that reach it by
        // "..", by absolute path or through the link concern where it lies, not what it holds.
        QVERIFY(Quadrants(40, 40).save(tmp.path() + "/course/outside.png", "PNG"));
        QFile broken(data + "/broken.png");
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // The name and the first four bytes are those of a PNG, but the rest of the signature is
        // not.
        broken.write("\x89PNG but not really a picture");
        broken.close();
        // Opening for writing is enough to create the file; nothing is written, so it stays at
        // zero bytes.
        QFile empty(data + "/empty.png");
        QVERIFY(empty.open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(tmp.path() + "/course/outside.png", data + "/link.png"));
        QCOMPARE(::mkfifo(QFile::encodeName(data + "/pipe.png").constData(), 0600), 0);
        const QByteArray huge = fixture::BlackPng(20000, 20000);
        // Few bytes on disk for 400 million announced pixels: rows that use this file turn on its
        // dimensions, not on its length.
        QVERIFY2(huge.size() < 128 * 1024, qPrintable(QString::number(huge.size())));
        QVERIFY(WriteBytes(data + "/huge.png", huge));
    }

    void show_data() {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("picture"); // invalid: the viewer hides
        const QString d = data;
        QTest::newRow("png") << d << "cover.png" << QSize(40, 40);
        QTest::newRow("jpeg") << d << "wide.jpg" << QSize(64, 32);
        QTest::newRow("empty name") << d << "" << QSize();
        QTest::newRow("missing") << d << "none.png" << QSize();
        QTest::newRow("not a picture") << d << "broken.png" << QSize();
        QTest::newRow("empty file") << d << "empty.png" << QSize();
        QTest::newRow("climbing out") << d << "../outside.png" << QSize();
        QTest::newRow("absolute") << d << tmp.path() + "/course/outside.png" << QSize();
        QTest::newRow("no folder yet") << QString() << "cover.png" << QSize();
        QTest::newRow("a link in its place") << d << "link.png" << QSize();
        // Opening a pipe to read would wait for a writer for ever.
        QTest::newRow("a pipe in its place") << d << "pipe.png" << QSize();
        QTest::newRow("20,000 x 20,000 pixels") << d << "huge.png" << QSize();
    }
    // Each name is shown twice. A new widget starts hidden, so on a first call a hidden viewer
    // proves little; the second call comes after cover.png was visible and must actively hide it.
    void show() {
        QFETCH(QString, dir);
        QFETCH(QString, name);
        QFETCH(QSize, picture);
        MImage view;
        view.resize(400, 300);
        view.SetDir(dir);
        view.Show(name);
        QCOMPARE(view.isVisible(), picture.isValid());
        if (picture.isValid()) {
            QCOMPARE(view.Picture().size(), picture);
            QCOMPARE(view.Blurred().size(), picture);
        }
        // Whatever showed before, a later failure hides the viewer.
        view.SetDir(data);
        view.Show("cover.png");
        QVERIFY(view.isVisible());
        view.SetDir(dir);
        view.Show(name);
        QCOMPARE(view.isVisible(), picture.isValid());
    }

    // The size a header announces decides, before anything is decoded: up to 8192 x 8192 pixels
    // in all, in whatever shape.
    void decodable_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("decodable");
        // The limit is on the product and is inclusive: 8192 x 8192 and 65536 x 1024 both make
        // 67,108,864 pixels and pass, while one more row of 8192 does not. A limit on each side
        // would wrongly refuse the long one.
        QTest::newRow("8192 x 8192") << QSize(8192, 8192) << true;
        QTest::newRow("a row more") << QSize(8192, 8193) << false;
        QTest::newRow("long and thin") << QSize(65536, 1024) << true;
        QTest::newRow("20,000 x 20,000") << QSize(20000, 20000) << false;
    }
    void decodable() {
        QFETCH(QSize, size);
        QFETCH(bool, decodable);
        QByteArray bytes = fixture::BlackPng(size.width(), size.height());
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        // Confirms that the header was read as intended before the verdict on it is tested. The
        // reader opens the buffer itself.
        QCOMPARE(reader.size(), size);
        QCOMPARE(course_picture::Decodable(reader), decodable);
    }

    // A picture of 20,000 x 20,000 pixels (a few tens of KiB of file) is never decoded: the
    // viewer and the label show nothing, and the process's memory stays far below the 50 MiB that
    // even its one bit a pixel would take, let alone the 1.5 GiB of a picture on screen.
    void aHugePictureIsNotDecoded() {
        QVERIFY(memory::ResetPeak());
        // The baseline is read after the reset and before any widget exists. Because a peak does
        // not fall when memory is freed, even a decode that is thrown away at once would show in
        // the difference.
        const qint64 before = memory::PeakKb();
        QVERIFY(before > 0);
        MImage view;
        view.resize(400, 300);
        view.SetDir(data);
        view.Show("cover.png");
        QVERIFY(view.isVisible());
        view.Show("huge.png");
        QVERIFY(!view.isVisible());
        QWidget window;
        LImage label(&window);
        QVERIFY(label.Load(data + "/cover.png"));
        QVERIFY(!label.Load(data + "/huge.png"));
        // Unlike the viewer, which hides, the label keeps its earlier picture and natural size
        // when a load fails.
        QCOMPARE(label.Natural(), QSize(40, 40));
        QCOMPARE(label.pixmap(Qt::ReturnByValue).size(), QSize(40, 40));
        QVERIFY(course_picture::Read(data + "/huge.png").isNull());
        const qint64 grown = memory::PeakKb() - before;
        qInfo("the peak grew by %lld KiB", grown);
        // At one bit a pixel the picture would need 50,000,000 bytes, about 48,800 KiB, three
        // times this bound of 16,384 KiB.
        QVERIFY(grown < 16 * 1024);
    }

    // A picture larger than the screen is kept, and blurred, at the screen's size, and its
    // backdrop looks as the full picture's did.
    void aLargePictureIsKeptAtTheScreensSize() {
        MImage view;
        view.resize(400, 300);
        view.SetDir(data);
        const QSize shown = view.Shown();
        QVERIFY(shown.width() > 0 && shown.width() == shown.height());
        // Twice as wide as high and larger than the square bound both ways. If Shown() were 1000 x
        // 1000, the file would be 3000 x 1500 and the kept picture 1000 x 500.
        const QSize natural(shown.width() * 3, shown.width() * 3 / 2);
        const QImage full = Quadrants(natural.width(), natural.height());
        QVERIFY(full.save(data + "/large.png", "PNG"));
        view.Show("large.png");
        QVERIFY(view.isVisible());
        const QSize kept = natural.scaled(shown, Qt::KeepAspectRatio);
        QCOMPARE(view.Picture().size(), kept);
        QCOMPARE(view.Blurred().size(), kept);

        // The full picture blurred as before, then brought to the same size.
        QImage source = full.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage before(natural, QImage::Format_ARGB32_Premultiplied);
        before.fill(Qt::transparent);
        {
            // The braces end the painter before the image is read for scaling.
            QPainter p(&before);
            qt_blurImage(&p, source, 60.0, false, false);
        }
        const QImage want = before.scaled(kept, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage got = view.Blurred().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Needs 64 bits: a pixel can add up to 4 x 255 = 1020, so a little over two million pixels
        // could overflow an int.
        qint64 difference = 0;
        for (int y = 0; y < kept.height(); ++y)
            for (int x = 0; x < kept.width(); ++x) {
                const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
                difference += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) +
                              qAbs(qBlue(a) - qBlue(b)) + qAbs(qAlpha(a) - qAlpha(b));
            }
        // Averaged over four channels. Blurring then scaling does not give exactly the pixels of
        // scaling then blurring, hence a tolerance of 2 levels in 255 instead of equality.
        const double mean = double(difference) / (4.0 * kept.width() * kept.height());
        QVERIFY2(mean < 2.0, qPrintable(QString("the backdrop is %1 levels off on average").arg(mean)));
    }

    void blur() {
        MImage view;
        view.SetDir(data);
        view.Show("cover.png");
        const QImage sharp = view.Picture().toImage();
        const QImage soft = view.Blurred().toImage();
        QCOMPARE(QColor(sharp.pixel(10, 10)), QColor(Qt::red));
        // Radius 60 over 40 pixels: every colour reaches every corner, the own one still ahead.
        const QColor corner = soft.pixelColor(2, 2);
        QVERIFY2(corner.red() > corner.blue() && corner.blue() > 0 && corner.green() > 0,
                 qPrintable(corner.name()));
        QCOMPARE(QColor(sharp.pixel(37, 37)), QColor(Qt::yellow));
        // Yellow has no blue in it, so any blue here has spread from another quadrant.
        QVERIFY(soft.pixelColor(37, 37).blue() > 0);
        // Qt's blur spreads into the transparent surroundings too.
        QVERIFY(soft.pixelColor(2, 2).alpha() < 255);
    }

    // All four backdrops fit one rule. With L the longer side and m = L / 60 in whole numbers, the
    // width is L + m, the height L + 2m, the left edge (width − L) / 2 − m and the top (height −
    // L) / 2. For 450x800, m is 13: left −175 − 13 = −188, top 0, size 813 x 826.
    void rects_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("backdrop");
        QTest::addColumn<QRect>("square");
        QTest::newRow("800x450") << QSize(800, 450) << QRect(-13, -175, 813, 826) << QRect(250, 75, 300, 300);
        QTest::newRow("450x800") << QSize(450, 800) << QRect(-188, 0, 813, 826) << QRect(75, 250, 300, 300);
        QTest::newRow("600x600") << QSize(600, 600) << QRect(-10, 0, 610, 620) << QRect(100, 100, 400, 400);
        // Odd halves round towards zero: (197 − 250) / 2 is −26.
        QTest::newRow("250x197") << QSize(250, 197) << QRect(-4, -26, 254, 258) << QRect(59, 32, 132, 132);
    }
    // Both rectangles follow from the size alone, without a widget or a picture. The square is
    // centred, with a side of two thirds of the shorter side: 450 gives 300, and 197 gives 132,
    // rounded up from 131.3.
    void rects() {
        QFETCH(QSize, size);
        QFETCH(QRect, backdrop);
        QFETCH(QRect, square);
        QCOMPARE(MImage::BackdropRect(size), backdrop);
        QCOMPARE(MImage::PictureRect(size), square);
    }

    // The painting, pixel for pixel, against the same drawing made by hand.
    void painting_data() {
        // These rows repeat two from rects_data, so a change of geometry has to be made in both
        // tables.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("backdrop");
        QTest::addColumn<QRect>("square");
        QTest::newRow("800x450") << QSize(800, 450) << QRect(-13, -175, 813, 826) << QRect(250, 75, 300, 300);
        QTest::newRow("250x197") << QSize(250, 197) << QRect(-4, -26, 254, 258) << QRect(59, 32, 132, 132);
    }
    // The expected image borrows the viewer's own Picture and Blurred, so this tests placement,
    // opacity, order and scaling, not the blur. The rectangles come from the table.
    void painting() {
        QFETCH(QSize, size);
        QFETCH(QRect, backdrop);
        QFETCH(QRect, square);
        MImage view;
        view.resize(size);
        view.SetDir(data);
        view.Show("wide.png"); // not square: stretched
        const QImage got = Painted(view);

        QImage want(size, QImage::Format_ARGB32_Premultiplied);
        want.fill(Qt::transparent);
        {
            QPainter p(&want);
            // The comparison is exact, so the hints must match the viewer's: smooth scaling alone
            // changes the pixels of a stretched picture.
            p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                             QPainter::SmoothPixmapTransform);
            p.setOpacity(0.8);
            p.drawPixmap(backdrop, view.Blurred());
            p.setOpacity(1);
            p.drawPixmap(square, view.Picture());
        }
        QCOMPARE(got, want);

        // The square is opaque to its edge, the backdrop around it at 80 % at most.
        for (const QPoint& in :
             {square.topLeft(), square.bottomRight(), square.topRight(), square.bottomLeft()})
            QCOMPARE(qAlpha(got.pixel(in)), 255);
        // QRect's bottomRight is the last pixel inside, (549, 374) for the 800x450 row, so one
        // step further is already backdrop.
        for (const QPoint& out : {square.topLeft() - QPoint(1, 0), square.topLeft() - QPoint(0, 1),
                                  square.bottomRight() + QPoint(1, 0), square.bottomRight() + QPoint(0, 1),
                                  QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1)}) {
            // 204 is 80 % of 255. Being above zero at the window's corners shows that the backdrop
            // reaches them.
            QVERIFY(qAlpha(got.pixel(out)) <= 204);
            QVERIFY(qAlpha(got.pixel(out)) > 0);
        }
        // Stretched, not fitted: the quadrants fill the square's quarters.
        const int q = square.width() / 4;
        // For a side of 300, q is 75: the samples sit mid-quarter, away from the seams where
        // smooth scaling mixes colours.
        QCOMPARE(got.pixelColor(square.topLeft() + QPoint(q, q)), QColor(Qt::red));
        QCOMPARE(got.pixelColor(square.bottomRight() - QPoint(q, q)), QColor(Qt::yellow));
    }

    // Height is width x natural height / natural width, cut to a whole number: 301 x 200 / 300 =
    // 200.67 gives 200. Without a natural size the 77 set by the test stays.
    void aspect_data() {
        QTest::addColumn<QSize>("natural");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("half") << QSize(300, 200) << 150 << 100;
        QTest::newRow("rounds down") << QSize(300, 200) << 301 << 200;
        QTest::newRow("tall") << QSize(100, 400) << 50 << 200;
        QTest::newRow("no natural size") << QSize(0, 0) << 150 << 77;
    }
    void aspect() {
        QFETCH(QSize, natural);
        QFETCH(int, width);
        QFETCH(int, height);
        QWidget window;
        window.resize(width, 500);
        LImage label(&window);
        label.SetNatural(natural.width(), natural.height());
        label.resize(width, 77);
        // Qt holds back the resize event of a hidden widget until it is shown, so the height is
        // read only after this.
        window.show();
        QCOMPARE(label.height(), height);
        QCOMPARE(label.width(), width);
    }

    void picture() {
        QWidget window;
        window.resize(500, 500);
        LImage label(&window);
        label.SetPicture(QPixmap::fromImage(Quadrants(64, 32)));
        QVERIFY(label.hasScaledContents());
        QCOMPARE(label.minimumSize(), QSize(1, 1));
        QCOMPARE(label.Natural(), QSize(64, 32));
        window.show();
        label.resize(200, 10);
        // The requested height of 10 gives way to the 2:1 shape: 200 wide makes 100 high.
        QCOMPARE(label.size(), QSize(200, 100));
        // Scaled contents: the picture fills the label.
        const QImage shown = label.grab().toImage();
        QCOMPARE(QColor(shown.pixel(10, 10)), QColor(Qt::red));
        // This point lies beyond 64 x 32, so it is yellow only if the picture was stretched over
        // the label.
        QCOMPARE(QColor(shown.pixel(190, 90)), QColor(Qt::yellow));
    }
};

// Creates the application object that widgets and pixmaps need, then runs the slots. The moc
// include has to follow because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestMImage)
#include "tst_mimage.moc"
