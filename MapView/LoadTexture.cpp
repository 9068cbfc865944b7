/*
 * Turns a picture file into an OpenGL texture and releases such textures again, checking for a
 * current context before any OpenGL call. The widget variant brackets the plain deletion with the
 * widget's own context.
 */
#include "MapView/LoadTexture.h"

#include <GL/gl.h>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLWidget>

#include "Common/log/CMLog.h"

unsigned LoadTexture(QString path)
{
    if (QOpenGLContext::currentContext() == nullptr)
    {
        CMLogError("LoadTexture: no current OpenGL context for " + path.toStdString());
        return 0;
    }
    QImage image;
    if (!image.load(path) || image.isNull())
    {
        CMLogError("LoadTexture: cannot read " + path.toStdString());
        return 0;
    }
    // OpenGL's layout: RGBA bytes, rows from the bottom up.
    const QImage pixels = image.convertToFormat(QImage::Format_RGBA8888).mirrored();

    GLuint uTexture = 0;
    glGenTextures(1, &uTexture);
    glBindTexture(GL_TEXTURE_2D, uTexture);
    // The default minifying filter needs mipmaps; just level 0 is uploaded, so without this line
    // the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // RGBA rows are whole words
    // OpenGL copies the pixels before this call returns, so the local image may go out of scope
    // afterwards.
    glTexImage2D(GL_TEXTURE_2D, 0, 4, pixels.width(), pixels.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.constBits());
    return uTexture;
}

void DeleteTextures(unsigned* ids, std::size_t n)
{
    const bool bCurrent = QOpenGLContext::currentContext() != nullptr;
    for (std::size_t i = 0; i < n; ++i)
    {
        if (ids[i] != 0 && bCurrent)
        {
            const GLuint uTexture = ids[i];
            glDeleteTextures(1, &uTexture);
        }
        // Zeroed names are skipped, so a repeated call is harmless.
        ids[i] = 0;
    }
}

void DeleteWidgetTextures(QOpenGLWidget* pWidget, unsigned* ids, std::size_t n)
{
    if (pWidget->context() == nullptr)
    {
        DeleteTextures(ids, n);
        return;
    }
    pWidget->makeCurrent();
    DeleteTextures(ids, n);
    // This leaves no context current, even if another one was current before the call.
    pWidget->doneCurrent();
}
