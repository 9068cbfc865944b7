#pragma once

// Internal to the map view library: one textured quad in the current GL
// matrices, for the canvas's texture helpers and the on-map controls.

// Draws the texture (enabled, bound and disabled again) on the quad from
// (left, bottom) to (right, top) at height z in white, with texture
// coordinates (0, 1) top-left, (1, 1) top-right, (1, 0) bottom-right and
// (0, 0) bottom-left.
void DrawTexturedQuad(unsigned uTexture, double dLeft, double dBottom, double dRight, double dTop, double dZ);
