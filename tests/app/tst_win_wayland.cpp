// The window as a native Wayland client of a headless weston (tests/scripts/own_weston.sh): it
// shows and paints what Qt drew, goes full screen and back, takes a new size, and plays video on
// both renderers, with the OpenGL setting on as well: where the process can have OpenGL the window
// is made again for the first OpenGL picture (and stays full screen), where it cannot the painter
// draws. What the compositor shows is read back with weston's screenshooter.
#include "WinPlayback.h"
#include "WinWorld.h"
#include "app/Win.h"
#include "base/Configs.h"
#include "ui/WMain.h"

#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <memory>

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

bool FullScreen(Win& win) {
    win.showFullScreen();
    const QSize screen = win.windowHandle()->screen()->size();
    return QTest::qWaitFor([&] { return win.isFullScreen() && win.size() == screen; }, Scaled(10000));
}

} // namespace

class TestWinWayland : public QObject {
    Q_OBJECT

    World world;
    QString longFile;
    bool openGl = false; // whether this process can have an OpenGL context on this compositor

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QString("wayland"));
        QOpenGLContext probe;
        openGl = probe.create();
        qInfo("compositor: %s; OpenGL in the client: %s",
              qPrintable(qEnvironmentVariable("TARNEL_TEST_COMPOSITOR")), openGl ? "yes" : "no");
        const QString error = SetUpPlayback(world, &longFile);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        CONFS->ppause = false;
    }

    void cleanupTestCase() { world.sim.reset(); }

    // The window full screen covers the output, and the compositor shows what Qt drew.
    void showsAndPaints() {
        Win win;
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        QVERIFY(FullScreen(win));
        QTest::qWait(Scaled(300));
        const QImage drawn = win.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage shot = Screenshot();
        QVERIFY(!shot.isNull());
        QCOMPARE(shot.size(), drawn.size());
        QVERIFY(Colours(shot, shot.rect()) > 3);
        const double agreement = Agreement(shot, drawn, shot.rect());
        QVERIFY2(agreement > 0.98, qPrintable(QString::number(agreement)));
    }

    // Full screen and back to the size it had; a new size asked for is the size it gets.
    void fullScreenAndBackAndResized() {
        Win win;
        win.resize(900, 600);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        QTRY_COMPARE_WITH_TIMEOUT(win.size(), QSize(900, 600), Scaled(5000));
        QVERIFY(FullScreen(win));
        win.showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(!win.isFullScreen() && win.size() == QSize(900, 600), Scaled(10000));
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
        Reports reports(win.GetDecoder());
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
        const int colours = Colours(shot, area.adjusted(4, 4, -4, -4));
        QVERIFY2(colours > 20, qPrintable(QString::number(colours)));
        QCOMPARE(win.Main()->RendererGpu(), openGlSetting && openGl);
    }
};

QTEST_MAIN(TestWinWayland)
#include "tst_win_wayland.moc"
