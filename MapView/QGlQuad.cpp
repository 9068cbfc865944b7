/*
 * Draws one textured rectangle in immediate mode and switches texturing off again, so that
 * untextured drawing afterwards keeps its plain colours.
 */
#include "MapView/QGlQuad.h"

#include <GL/gl.h>

void DrawTexturedQuad(unsigned uTexture, double dLeft, double dBottom, double dRight, double dTop, double dZ)
{
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, uTexture);
    // By default OpenGL multiplies the texture by the current colour; without white, the last line
    // colour would tint the picture.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2d(0, 1);
    glVertex3d(dLeft, dTop, dZ);
    glTexCoord2d(1, 1);
    glVertex3d(dRight, dTop, dZ);
    glTexCoord2d(1, 0);
    glVertex3d(dRight, dBottom, dZ);
    glTexCoord2d(0, 0);
    glVertex3d(dLeft, dBottom, dZ);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}
