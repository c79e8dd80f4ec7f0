/*
 * Draws planar YUV frames with OpenGL. initializeGL prepares the program, the vertex arrays and
 * one texture per plane; Paint stores a frame and requests a redraw; paintGL then uploads the
 * planes and draws one quad. The frame is kept after drawing, because Qt can call paintGL again
 * without a new one, for example after a resize. GL calls need a current context, which Qt
 * provides for the GL callbacks and the destructor obtains itself.
 */
#include "ui/MVideoG.h"

#include <QOpenGLContext>
#include <QOpenGLShaderProgram>

#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#ifndef GL_UNPACK_ROW_LENGTH
#define GL_UNPACK_ROW_LENGTH 0x0CF2
#endif

namespace {

const GLfloat kPositions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
// The image's first row at the top.
const GLfloat kTexCoords[] = {0, 1, 1, 1, 0, 0, 1, 0};

} // namespace

const char* const MVideoG::vertexShader =
    "attribute vec4 vIn;attribute vec2 tIn;varying vec2 tOut;void main(void) {gl_Position = vIn;tOut = tIn;}";

// Worked through for grey pixels: limited-range white, Y = 235, samples as 0.92; less 0.07 and
// times 1.2 that is 1.02, which clamps to 1. Black, Y = 16, lands just below 0 and clamps to 0.
QString MVideoG::FragmentShader(bool es, int quality) {
    // Column by column: red = 1.2 Y' + 1.6 V', green = 1.2 Y' - 0.4 U' - 0.8 V', blue = 1.2 Y' + 2 U'.
    const QString body = QStringLiteral(
        "varying vec2 tOut;uniform sampler2D tY;uniform sampler2D tU;uniform sampler2D tV;void main(void) "
        "{vec3 "
        "yuv; vec3 rgb;yuv.x = texture2D(tY, tOut).r - 0.07;yuv.y = texture2D(tU, tOut).r - 0.5;yuv.z = "
        "texture2D(tV, tOut).r - 0.5;rgb = mat3(1.2, 1.2, 1.2, 0, -0.40, 2.00, 1.6, -0.80, 0) * "
        "yuv;gl_FragColor "
        "= vec4(rgb, 1);}");
    // GLSL ES has no default float precision in fragment shaders, so the body would not compile
    // there without the extra line.
    if (!es)
        return body;
    const char* precision = quality == 3 ? "lowp" : quality == 2 ? "mediump" : "highp";
    return QStringLiteral("precision %1 float;").arg(QLatin1String(precision)) + body;
}

MVideoG::MVideoG(QWidget* parent, int quality) : QOpenGLWidget(parent), quality(quality) {
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

MVideoG::~MVideoG() {
    // Without a context initializeGL never ran, so there are no GL objects to delete.
    if (!context())
        return;
    makeCurrent();
    glDeleteTextures(3, textures);
    delete program;
    program = nullptr;
    doneCurrent();
}

void MVideoG::Size(const QPoint& position, const QSize& size) {
    move(position);
    setFixedSize(size);
}

void MVideoG::Show(int w, int h) {
    setVisible(w > 0);
    Paint(nullptr);
    videoWidth = w;
    videoHeight = h;
}

void MVideoG::Paint(AVFrame* next) {
    Hold(next);
    update();
}

void MVideoG::initializeGL() {
    initializeOpenGLFunctions();
    glEnable(GL_DEPTH_TEST);

    const bool es = context()->isOpenGLES();
    // OpenGL ES 2 has no row length for unpacking unless an extension adds it.
    rowLength = !es || context()->format().majorVersion() >= 3 ||
                context()->hasExtension(QByteArrayLiteral("GL_EXT_unpack_subimage"));

    delete program;
    program = new QOpenGLShaderProgram;
    program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertexShader);
    program->addShaderFromSourceCode(QOpenGLShader::Fragment, FragmentShader(es, quality));
    // Attribute locations take effect only when the program is linked, so they are set before
    // that.
    program->bindAttributeLocation("vIn", 0);
    program->bindAttributeLocation("tIn", 1);
    program->link();
    program->bind();

    // No vertex buffer is bound, so GL keeps these addresses and reads them at each draw; the
    // arrays must outlive the widget.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kPositions);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, kTexCoords);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);

    glGenTextures(3, textures);
    for (int i = 0; i < 3; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    program->setUniformValue("tY", 0);
    program->setUniformValue("tU", 1);
    program->setUniformValue("tV", 2);

    glClearColor(0, 0, 0, 0);
}

void MVideoG::resizeGL(int w, int h) {
    glViewport(0, 0, w, h == 0 ? 1 : h);
}

void MVideoG::Upload(int texture, int plane, int w, int h) {
    // Each texture stays on its own unit, where the sampler uniforms expect it.
    glActiveTexture(GL_TEXTURE0 + texture);
    glBindTexture(GL_TEXTURE_2D, textures[texture]);
    // Rows may have any length: under the default alignment of 4, a tightly packed chroma row of
    // 959 bytes would be read as 960.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int stride = frame->linesize[plane];
    const uint8_t* data = frame->data[plane];
    // Declared outside the branch because data may point into it until glTexImage2D has copied the
    // pixels.
    std::vector<uint8_t> packed;
    if (rowLength) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, stride);
    } else if (stride != w) {
        packed.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(packed.data() + size_t(y) * size_t(w), data + size_t(y) * size_t(stride), size_t(w));
        data = packed.data();
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, w, h, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, data);
    // Back to the default, as the setting belongs to the context and would skew other uploads made
    // in it.
    if (rowLength)
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void MVideoG::paintGL() {
    // The quad has the same depth in each frame, so against an uncleared depth buffer the default
    // less-than test would reject it. Clearing first also leaves an empty picture when there is
    // nothing to draw.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Only 8-bit planar 4:2:0 frames have the three planes read below.
    if (!frame || (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P) ||
        frame->linesize[0] <= 0 || frame->linesize[1] <= 0 || frame->linesize[2] <= 0)
        return;
    const int w = frame->width;
    const int h = frame->height;
    Upload(0, 0, w, h);
    Upload(1, 1, w / 2, h / 2);
    Upload(2, 2, w / 2, h / 2);
    program->bind();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}
