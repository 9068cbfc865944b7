#pragma once

#include <cstddef>

#include <QString>

class QOpenGLWidget;

// Loads a picture file (a path relative to the working directory, format
// from the file) into a 2D RGBA texture of the current OpenGL context, with
// linear filtering and clamped wrapping; the texture stays bound. Returns the
// texture name; 0, with no texture made, when the file cannot be read or no
// context is current (logged once per call). The caller owns the texture and
// deletes it in the same context (DeleteTextures).
unsigned LoadTexture(QString path);

// Deletes the non-zero names among ids[0 .. n) in the current context and
// sets them to 0. Nothing is deleted without a current context (the names
// are still zeroed: a destroyed context took its textures with it).
void DeleteTextures(unsigned* ids, std::size_t n);

// The same with the widget's context made current for the call; without a
// context (not shown yet) there is nothing to delete and the names are only
// zeroed.
void DeleteWidgetTextures(QOpenGLWidget* pWidget, unsigned* ids, std::size_t n);
