#pragma once

#include <cstdlib>

#include <QColor>
#include <QImage>

namespace mapviewtest {

// Colours equal within a tolerance per channel (filtering, blending).
inline bool NearColour(const QColor& a, const QColor& b, int iTolerance = 12)
{
    return std::abs(a.red() - b.red()) <= iTolerance && std::abs(a.green() - b.green()) <= iTolerance &&
           std::abs(a.blue() - b.blue()) <= iTolerance;
}

// The colour at a screen position (y upwards) of a grabbed canvas.
inline QColor PixelAt(const QImage& image, int x, int y)
{
    return image.pixelColor(x, image.height() - 1 - y);
}

// Whether the colour is found within r pixels of the screen point (y
// upwards) of a grabbed canvas; points outside the picture count as not.
inline bool ColourNear(const QImage& image, double x, double y, const QColor& colour, int r = 3,
                       int iTolerance = 12)
{
    for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy)
        {
            const int px = static_cast<int>(x) + dx;
            const int py = static_cast<int>(y) + dy;
            if (px >= 0 && py >= 0 && px < image.width() && py < image.height() &&
                NearColour(PixelAt(image, px, py), colour, iTolerance))
                return true;
        }
    return false;
}

}  // namespace mapviewtest
