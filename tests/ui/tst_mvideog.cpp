/*
 * Draws small frames of known colours through the OpenGL video widget, reads the picture back and
 * compares its pixels with colours worked out on the CPU. A drawing test calls Show with the
 * frame's size, Size with the place and size in the window, and Paint with the frame, then grabs
 * the framebuffer, which makes the widget draw. Paint hands the frame over: the widget keeps it
 * until the next Paint or its own end. Two tests go through the main window instead, which makes
 * the renderer and replaces it when the settings change.
 */
#include "Frames.h"

#include "exams/MExam.h"
#include "library/MImage.h"
#include "library/MText.h"
#include "ui/MVideoC.h"
#include "ui/MVideoG.h"
#include "ui/WMain.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <array>
#include <memory>

namespace {

using Yuv = std::array<uint8_t, 3>;

// The colour the shader makes of a YUV triple.
QColor Expected(const Yuv& c) {
    // Repeats the fragment shader's sums, so the offsets and factors must change in both places
    // together. For {81, 90, 240}, y is 0.248, u is -0.147 and v is 0.441; red comes to 1.003 and
    // is clamped, green and blue to 0.003, which gives (255, 1, 1).
    const double y = c[0] / 255.0 - 0.07;
    const double u = c[1] / 255.0 - 0.5;
    const double v = c[2] / 255.0 - 0.5;
    // Clamped first, as the framebuffer also holds only 0 to 1. Adding 0.5 before the cut to int
    // rounds to the nearest step.
    auto byte = [](double x) { return int(std::clamp(x, 0.0, 1.0) * 255 + 0.5); };
    return QColor(byte(1.2 * y + 1.6 * v), byte(1.2 * y - 0.40 * u - 0.80 * v), byte(1.2 * y + 2.00 * u));
}

// Shader precision and rounding differ between drivers, so each channel may be off by 3 of 255
// steps: 252 passes for 255, 251 does not.
bool Near(const QColor& got, const QColor& want) {
    return std::abs(got.red() - want.red()) <= 3 && std::abs(got.green() - want.green()) <= 3 &&
           std::abs(got.blue() - want.blue()) <= 3;
}

using frames::BufferRef;

} // namespace

class TestMVideoG : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // GLSL ES has no default float precision in fragment shaders, so one has to be stated there,
    // while the desktop row expects none. A lower quality number asks for more precision, and 1
    // and 0 are the same.
    void fragmentShader_data() {
        QTest::addColumn<bool>("es");
        QTest::addColumn<int>("quality");
        QTest::addColumn<QString>("precision");
        QTest::newRow("desktop") << false << 3 << "";
        QTest::newRow("ES, quality 3") << true << 3 << "precision lowp float;";
        QTest::newRow("ES, quality 2") << true << 2 << "precision mediump float;";
        QTest::newRow("ES, quality 1") << true << 1 << "precision highp float;";
        QTest::newRow("ES, quality 0") << true << 0 << "precision highp float;";
    }
    void fragmentShader() {
        QFETCH(bool, es);
        QFETCH(int, quality);
        QFETCH(QString, precision);
        // Compared character by character, so even a changed space fails. mat3 is filled column by
        // column: the first three numbers weigh Y for red, green and blue, the next three U, the
        // last three V.
        const QString body =
            "varying vec2 tOut;uniform sampler2D tY;uniform sampler2D tU;uniform sampler2D tV;void "
            "main(void) "
            "{vec3 yuv; vec3 rgb;yuv.x = texture2D(tY, tOut).r - 0.07;yuv.y = texture2D(tU, tOut).r - "
            "0.5;yuv.z = texture2D(tV, tOut).r - 0.5;rgb = mat3(1.2, 1.2, 1.2, 0, -0.40, 2.00, 1.6, -0.80, "
            "0) * "
            "yuv;gl_FragColor = vec4(rgb, 1);}";
        QCOMPARE(MVideoG::FragmentShader(es, quality), precision + body);
        QCOMPARE(QString(MVideoG::vertexShader),
                 QString("attribute vec4 vIn;attribute vec2 tIn;varying vec2 "
                         "tOut;void main(void) {gl_Position = vIn;tOut = tIn;}"));
    }

    // Four quadrants of known YUV colours end up as the shader's colours in the same quadrants of
    // the widget, at any size (a resize only changes the viewport).
    void quadrants_data() {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QSize>("widget");
        QTest::newRow("padded lines, 2x") << QSize(40, 24) << QSize(80, 48);
        QTest::newRow("wide widget") << QSize(64, 32) << QSize(320, 100);
        QTest::newRow("shrunk") << QSize(200, 120) << QSize(100, 60);
    }
    void quadrants() {
        QFETCH(QSize, frame);
        QFETCH(QSize, widget);
        // Grey, red, green and blue by the shader's sums, in the order top left, top right, bottom
        // left, bottom right. A picture turned over or mirrored therefore puts a wrong colour at
        // the points checked.
        const Yuv colours[4] = {{128, 128, 128}, {81, 90, 240}, {145, 54, 34}, {41, 240, 110}};
        const int fw = frame.width();
        const int fh = frame.height();
        // The index is twice the row plus the column of the quadrant. In a 40 by 24 frame, pixel
        // (30, 5) gives 0 * 2 + 1, the second colour.
        AVFrame* f =
            frames::Yuv(fw, fh, [&](int x, int y) { return colours[(y >= fh / 2) * 2 + (x >= fw / 2)]; });
        QVERIFY(f);
        QWidget view;
        view.resize(400, 300);
        auto* video = new MVideoG(&view, 1);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        video->Show(fw, fh);
        video->Size(QPoint(10, 20), widget);
        video->Paint(f);
        // The widget holds the very frame it was given, not a copy, so the test must not free it.
        QCOMPARE(video->Frame(), f);
        // Grabbing renders at once, so there is no need to wait for a repaint.
        const QImage image = video->grabFramebuffer();
        QVERIFY(video->context());
        QCOMPARE(image.size(), widget);
        const int w = widget.width();
        const int h = widget.height();
        // The middle of each quadrant, well away from the edges where scaling mixes neighbouring
        // colours. A widget of 80 by 48 is read at (20, 12), (60, 12), (20, 36) and (60, 36).
        const QPoint centres[4] = {
            {w / 4, h / 4}, {w * 3 / 4, h / 4}, {w / 4, h * 3 / 4}, {w * 3 / 4, h * 3 / 4}};
        for (int i = 0; i < 4; ++i) {
            const QColor got = image.pixelColor(centres[i]);
            const QColor want = Expected(colours[i]);
            QVERIFY2(Near(got, want),
                     qPrintable(QString("quadrant %1: got %2, want %3").arg(i).arg(got.name(), want.name())));
        }
    }

    void nullAndForeignFramesClear() {
        QWidget view;
        view.resize(200, 200);
        auto* video = new MVideoG(&view, 1);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        video->Show(16, 16);
        video->Size(QPoint(0, 0), QSize(64, 64));
        video->Paint(frames::Yuv(16, 16, [](int, int) { return Yuv{200, 128, 128}; }));
        // Red should be about 219 here. Without this proof that something was drawn, the black
        // checked below could come from a widget that never draws.
        QVERIFY(QColor(video->grabFramebuffer().pixel(32, 32)).red() > 150);
        video->Paint(nullptr);
        QCOMPARE(QColor(video->grabFramebuffer().pixel(32, 32)), QColor(Qt::black));
        // A frame in another pixel format is held but not drawn.
        video->Paint(frames::Rgb(16, 16, [](int, int) { return qRgb(255, 255, 255); }));
        QCOMPARE(QColor(video->grabFramebuffer().pixel(32, 32)), QColor(Qt::black));
    }

    void frameBeforeTheContextIsKept() {
        QWidget view;
        view.resize(200, 200);
        auto* video = new MVideoG(&view, 1);
        video->Show(16, 16);
        video->Size(QPoint(0, 0), QSize(32, 32));
        video->Paint(frames::Yuv(16, 16, [](int, int) { return Yuv{41, 240, 110}; }));
        // QOpenGLWidget makes its context when it is first shown, so the frame arrives with
        // nowhere to upload it and has to be held until then.
        QVERIFY(!video->context());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(Near(video->grabFramebuffer().pixelColor(16, 16), Expected({41, 240, 110})));
    }

    void framesAreFreedByTheRenderer() {
        QWidget view;
        auto* video = new MVideoG(&view, 1);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        video->Show(8, 8);
        AVFrame* first = frames::Yuv(8, 8, [](int, int) { return Yuv{1, 2, 3}; });
        AVFrame* second = frames::Yuv(8, 8, [](int, int) { return Yuv{4, 5, 6}; });
        // Adds a reference of the test's own to the frame's data, so the count can still be read
        // after the widget has let the frame go.
        BufferRef one(first);
        BufferRef two(second);
        video->Paint(first);
        video->grabFramebuffer();
        video->Paint(second);
        // A count of 1 is the test's reference alone, so the first frame was freed when the second
        // came. A count of 2 means the widget still holds the second.
        QCOMPARE(one.Count(), 1);
        QCOMPARE(two.Count(), 2);
        // Deleting the child also takes it out of its parent, so the view does not delete it
        // again.
        delete video;
        QCOMPARE(two.Count(), 1);
    }

    // A window made without an OpenGL surface, as the program makes it while the painter draws the
    // video, is given one for the first OpenGL picture and then shows it, where it stood and as
    // large; the raster part of the window still draws.
    void aWindowWithoutOpenGlGetsItForTheFirstPicture() {
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
        // Whatever happens here, the windows of the other tests are made as before.
        const std::shared_ptr<void> restore(
            nullptr, [](void*) { QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets, false); });
        WMain view;
        view.setStyleSheet("WMain {background: #0000FF}");
        view.Init(new MImage(&view), new MText(&view), new MExam(nullptr, &view));
        view.resize(320, 240);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Makes sure that the window really starts without OpenGL; otherwise the change checked
        // below would prove nothing.
        QCOMPARE(view.windowHandle()->surfaceType(), QSurface::RasterSurface);
        const QRect before = view.geometry();

        auto* video = dynamic_cast<MVideoG*>(view.PrepareRenderer(true, 1));
        QVERIFY(video);
        QVERIFY(!QCoreApplication::testAttribute(Qt::AA_ForceRasterWidgets));
        QCOMPARE(view.windowHandle()->surfaceType(), QSurface::RasterGLSurface);
        // A surface type takes effect when the native window is created, so the window on screen
        // is a new one. It has to be waited for again, and its place compared with the old one.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.isVisible());
        QCOMPARE(view.geometry(), before);
        video->Show(16, 16);
        video->Size(QPoint(0, 0), QSize(160, 120));
        video->Paint(frames::Yuv(16, 16, [](int, int) { return Yuv{41, 240, 110}; }));
        QVERIFY(Near(video->grabFramebuffer().pixelColor(80, 60), Expected({41, 240, 110})));
        QVERIFY(video->context());
        // Asked again, the window is left as it is.
        QCOMPARE(view.PrepareRenderer(true, 1), static_cast<MVideo*>(video));
        QCOMPARE(view.windowHandle()->surfaceType(), QSurface::RasterGLSurface);
    }

    // With OpenGL to be had, the setting picks the renderer: a change makes a new one, below the
    // view's other children, ready for the first picture and hidden until a medium plays.
    void rendererFollowsSettings() {
        WMain view;
        view.Init(new MImage(&view), new MText(&view), new MExam(nullptr, &view));
        view.resize(320, 240);
        view.show();
        MVideo* first = view.PrepareRenderer(false, 1);
        QVERIFY(dynamic_cast<MVideoC*>(first));
        // A QPointer turns null when its object is deleted, so the checks on it show that the
        // former renderer is gone and not just hidden.
        QPointer<QWidget> old = view.RendererWidget();
        MVideo* gpu = view.PrepareRenderer(true, 2);
        QVERIFY(old.isNull());
        QVERIFY(dynamic_cast<MVideoG*>(gpu));
        QVERIFY(view.RendererGpu());
        QCOMPARE(view.RendererQuality(), 2);
        QVERIFY(view.RendererWidget()->testAttribute(Qt::WA_OpaquePaintEvent));
        QVERIFY(!view.RendererWidget()->autoFillBackground());
        QVERIFY(view.RendererWidget()->isHidden());
        old = view.RendererWidget();
        // The quality alone differs from the call before, and that is enough for a new renderer.
        view.PrepareRenderer(true, 3);
        QVERIFY(old.isNull());
        // Children are kept in stacking order with the lowest first, so index 0 means that the
        // image, text and exam views lie above the video.
        QCOMPARE(view.children().indexOf(view.RendererWidget()), 0);
    }

    void showHides() {
        QWidget view;
        auto* video = new MVideoG(&view, 1);
        view.show();
        video->Show(1280, 720);
        QVERIFY(video->isVisible());
        // A size of 0 by 0 stands for no video: the widget hides and holds no frame.
        video->Show(0, 0);
        QVERIFY(!video->isVisible());
        QVERIFY(!video->Frame());
        QVERIFY(video->testAttribute(Qt::WA_OpaquePaintEvent));
    }
};

// OpenGL needs a real display: the test command runs Xvfb and names it.
int main(int argc, char** argv) {
    // Set before the application object is made, since Qt connects to the display while
    // constructing it. That is why main() is written out here and not left to QTEST_MAIN.
    const QByteArray display = qgetenv("TARNEL_TEST_DISPLAY");
    if (!display.isEmpty())
        qputenv("DISPLAY", display);
    QApplication app(argc, argv);
    // Resources linked in from a static library do not register themselves, so Qt needs this call
    // to find them.
    Q_INIT_RESOURCE(tarnel);
    TestMVideoG test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mvideog.moc"
