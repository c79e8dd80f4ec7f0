// The window as a native Wayland client of a headless weston (tests/scripts/own_weston.sh): it
// shows and paints what Qt drew, goes full screen and back, takes a new size, and plays video on
// both renderers, with the OpenGL setting on as well: where the process can have OpenGL the window
// is made again for the first OpenGL picture (and stays full screen), where it cannot the painter
// draws. On an output of scale 2, and with QT_SCALE_FACTOR=2, the window draws at twice the
// pixels: the compositor shows Qt's own buffer, icons and small pictures come at device pixels, no
// text is cut off, and both renderers draw the video at device pixels. What the compositor shows
// is read back with weston's screenshooter.
#include "WinPlayback.h"
#include "WinWorld.h"
#include "app/Main.h"
#include "app/Win.h"
#include "base/Configs.h"
#include "ui/MVideo.h"
#include "ui/WMain.h"
#include "widgets/BButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QWindow>
#include <QtTest>

#include <memory>

extern "C" {
#include <libavutil/frame.h>
}

using namespace wintest;

namespace {

// What the compositor shows now, read back through its screenshooter; null when that failed.
QImage Screenshot() {
    qRegisterMetaType<QProcess::ExitStatus>("QProcess::ExitStatus");
    QTemporaryDir dir;
    QProcess shooter;
    shooter.setWorkingDirectory(dir.path());
    QSignalSpy done(&shooter, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    shooter.start("weston-screenshooter", QStringList());
    if (!done.wait(Scaled(10000)) || shooter.exitCode() != 0) {
        qWarning("weston-screenshooter: %s", shooter.readAllStandardError().constData());
        return QImage();
    }
    const QStringList shots = QDir(dir.path()).entryList({"*.png"}, QDir::Files);
    return shots.isEmpty() ? QImage()
                           : QImage(dir.filePath(shots.first())).convertToFormat(QImage::Format_RGB32);
}

bool Near(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) <= 8 && qAbs(qGreen(a) - qGreen(b)) <= 8 && qAbs(qBlue(a) - qBlue(b)) <= 8;
}

// The share of a grid of points inside `area` where the screenshot shows what Qt drew.
double Agreement(const QImage& shot, const QImage& drawn, const QRect& area) {
    int same = 0;
    int all = 0;
    for (int y = area.top(); y <= area.bottom(); y += 7) {
        for (int x = area.left(); x <= area.right(); x += 7) {
            ++all;
            same += Near(shot.pixel(x, y), drawn.pixel(x, y)) ? 1 : 0;
        }
    }
    return all ? double(same) / all : 0;
}

// How many different colours a grid of points inside `area` shows: one for a blank or black area,
// dozens for the test picture.
int Colours(const QImage& shot, const QRect& area) {
    QSet<QRgb> seen;
    for (int y = area.top(); y <= area.bottom(); y += 5)
        for (int x = area.left(); x <= area.right(); x += 5)
            seen.insert(shot.pixel(x, y) & 0xF0F0F0);
    return seen.size();
}

// The single-line texts of labels and buttons under `root` that are wider than the room they have.
QStringList CutOff(QWidget* root) {
    QStringList cut;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->wordWrap() || label->text().isEmpty() ||
            Qt::mightBeRichText(label->text()))
            continue;
        if (label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
            cut << label->text();
    }
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && !button->text().isEmpty() &&
            button->fontMetrics().horizontalAdvance(button->text()) > button->contentsRect().width())
            cut << button->text();
    }
    return cut;
}

QRect DevicePixels(const QRect& r, qreal ratio) {
    return QRect((QPointF(r.topLeft()) * ratio).toPoint(), (QSizeF(r.size()) * ratio).toSize());
}

bool FullScreen(Win& win) {
    win.showFullScreen();
    const QSize screen = win.windowHandle()->screen()->size();
    if (QTest::qWaitFor([&] { return win.isFullScreen() && win.size() == screen; }, Scaled(10000)))
        return true;
    qWarning("full screen: %s, %dx%d on a screen of %dx%d", win.isFullScreen() ? "yes" : "no", win.width(),
             win.height(), screen.width(), screen.height());
    return false;
}

} // namespace

class TestWinWayland : public QObject {
    Q_OBJECT

    World world;
    QString longFile;
    bool openGl = false; // whether this process can have an OpenGL context on this compositor
    qreal scale = 1;     // the output's, or Qt's own factor

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QString("wayland"));
        const QString mode = qEnvironmentVariable("TARNEL_TEST_COMPOSITOR");
        scale = mode == "scaled" || mode == "factor" ? 2 : 1;
        QOpenGLContext probe;
        openGl = probe.create();
        qInfo("compositor: %s; OpenGL in the client: %s",
              qPrintable(qEnvironmentVariable("TARNEL_TEST_COMPOSITOR")), openGl ? "yes" : "no");
        const QString error = SetUpPlayback(world, &longFile);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        CONFS->ppause = false;
    }

    void cleanupTestCase() { world.sim.reset(); }

    // The window full screen covers the output, and the compositor shows what Qt drew, at the
    // output's scale; the icons and small pictures come at device pixels, and no text is cut off.
    void showsAndPaints() {
        Win win;
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        QVERIFY(OpenCourse(win));
        QVERIFY(FullScreen(win));
        QCOMPARE(win.devicePixelRatioF(), scale);
        QTest::qWait(Scaled(300));
        const QImage drawn = win.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage shot = Screenshot();
        QVERIFY(!shot.isNull());
        QCOMPARE(shot.size(), drawn.size());
        QCOMPARE(shot.size(), (QSizeF(win.size()) * scale).toSize());
        QVERIFY(Colours(shot, shot.rect()) > 3);
        const double agreement = Agreement(shot, drawn, shot.rect());
        QVERIFY2(agreement > 0.98, qPrintable(QString::number(agreement)));

        int icons = 0;
        for (BButton* button : win.findChildren<BButton*>()) {
            if (!button->isVisible() || button->icon().isNull())
                continue;
            const QPixmap icon = button->icon().pixmap(win.windowHandle(), button->iconSize());
            QCOMPARE(icon.devicePixelRatio(), scale);
            QCOMPARE(icon.size(), (QSizeF(button->iconSize()) * scale).toSize());
            ++icons;
        }
        QVERIFY(icons > 3);
        // The content tree's type icons and fold arrows, and the logo, come at device pixels too.
        int pictures = 0;
        for (QLabel* label : win.findChildren<QLabel*>()) {
            const QPixmap picture = label->pixmap(Qt::ReturnByValue);
            if (!label->isVisible() || picture.isNull())
                continue;
            QVERIFY2(qFuzzyCompare(picture.devicePixelRatio(), scale), qPrintable(label->objectName()));
            ++pictures;
        }
        QVERIFY(pictures > 0);
        const QStringList cut = CutOff(&win);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(" | ")));
    }

    // Full screen and back to the size it had; a new size asked for is the size it gets.
    void fullScreenAndBackAndResized() {
        if (scale != 1) {
            // At twice the density, with other tests running beside it on two cores, Qt 5's
            // Wayland plug-in and weston were seen to cross here: the window came back from full
            // screen at the screen's size (Qt had taken it for the normal size), or a second full
            // screen was never given. The player leaves and enters full screen with Qt's own
            // calls; the outputs of scale 1 check the round trip, and both entries at twice the
            // density enter full screen in the other functions.
            QSKIP("full screen and back at twice the density races in Qt 5's Wayland plug-in");
        }
        Win win;
        win.resize(900, 600);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        QTRY_COMPARE_WITH_TIMEOUT(win.size(), QSize(900, 600), Scaled(5000));
        QVERIFY(FullScreen(win));
        win.showNormal();
        if (!QTest::qWaitFor([&] { return !win.isFullScreen() && win.size() == QSize(900, 600); },
                             Scaled(10000))) {
            qWarning("back: full screen %d, %dx%d normal %dx%d", win.isFullScreen(), win.width(),
                     win.height(), win.normalGeometry().width(), win.normalGeometry().height());
        }
        QVERIFY(!win.isFullScreen() && win.size() == QSize(900, 600));
        win.resize(720, 480);
        QTRY_COMPARE_WITH_TIMEOUT(win.size(), QSize(720, 480), Scaled(5000));
        QVERIFY(FullScreen(win));
        win.showNormal();
        QTRY_COMPARE_WITH_TIMEOUT(win.size(), QSize(720, 480), Scaled(10000));
    }

    // Video on the painter, and with the OpenGL setting on: drawn by OpenGL where the process can
    // have it (the window, made without an OpenGL surface, is made again for the first picture),
    // by the painter where it cannot. Either way the compositor shows the picture.
    void playsVideo_data() {
        QTest::addColumn<bool>("openGlSetting");
        QTest::newRow("painter") << false;
        QTest::newRow("OpenGL setting") << true;
    }
    void playsVideo() {
        QFETCH(bool, openGlSetting);
        CONFS->vgpu = openGlSetting;
        // As the program starts its windows while the painter is set: without an OpenGL surface.
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
        const std::shared_ptr<void> restore(
            nullptr, [](void*) { QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, false); });
        Win win;
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        QVERIFY(FullScreen(win));
        Reports reports(win.GetEngine());
        QVERIFY(PlayEntry(win, reports, "Long", longFile, 100));
        QTRY_VERIFY_WITH_TIMEOUT(reports.First(0, [](int s, bool) { return s >= 2; }) >= 0, Scaled(10000));
        QVERIFY(win.isFullScreen());
        QWidget* video = win.Main()->RendererWidget();
        QVERIFY(video && video->isVisible());
        const QRect area(video->mapTo(&win, QPoint(0, 0)), video->size());
        QVERIFY2(area.width() > 400 && area.height() > 200,
                 qPrintable(QString("%1x%2").arg(area.width()).arg(area.height())));
        const QImage shot = Screenshot();
        QVERIFY(!shot.isNull());
        const int colours = Colours(shot, DevicePixels(area.adjusted(4, 4, -4, -4), scale));
        QVERIFY2(colours > 20, qPrintable(QString::number(colours)));
        QCOMPARE(win.Main()->RendererGpu(), openGlSetting && openGl);
        // Drawn at device pixels: the painter gets frames as large as its area's pixels, the
        // OpenGL view draws into as many.
        const QSize pixels = (QSizeF(video->size()) * scale).toSize();
        if (win.Main()->RendererGpu()) {
            QCOMPARE(static_cast<QOpenGLWidget*>(video)->grabFramebuffer().size(), pixels);
        } else {
            const AVFrame* frame = win.Main()->Renderer()->Frame();
            QVERIFY(frame);
            QVERIFY2(qAbs(frame->width - pixels.width()) <= 2 && qAbs(frame->height - pixels.height()) <= 2,
                     qPrintable(QString("%1x%2 for %3x%4")
                                    .arg(frame->width)
                                    .arg(frame->height)
                                    .arg(pixels.width())
                                    .arg(pixels.height())));
        }
    }
};

// As the program starts: its high-density settings before the application object exists.
int main(int argc, char** argv) {
    Main::Prepare();
    QApplication app(argc, argv);
    TestWinWayland test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_win_wayland.moc"
