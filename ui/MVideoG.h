#pragma once

#include "ui/MVideo.h"

#include <QOpenGLFunctions>
#include <QOpenGLWidget>

class QOpenGLShaderProgram;

// The OpenGL renderer: uploads the three planes of 8-bit YUV 4:2:0 frames as textures and turns
// them into colour in the fragment shader, so scaling and conversion happen on the graphics card.
class MVideoG : public MVideo, public QOpenGLWidget, protected QOpenGLFunctions {
public:
    // `quality` (the vquality setting) picks the float precision on OpenGL ES.
    explicit MVideoG(QWidget* parent = nullptr, int quality = 1);
    ~MVideoG() override;

    void Size(const QPoint& position, const QSize& size) override;
    void Show(int width, int height) override;
    void Paint(AVFrame* frame) override;

    static const char* const vertexShader;
    // The fragment shader, behind a precision line on OpenGL ES.
    static QString FragmentShader(bool es, int quality);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void Upload(int texture, int plane, int w, int h);

    int quality;
    QOpenGLShaderProgram* program = nullptr;
    GLuint textures[3] = {0, 0, 0}; // Y, U, V
    bool rowLength = true;          // GL_UNPACK_ROW_LENGTH is available
};
