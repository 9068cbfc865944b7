#pragma once

// The small value types of the 2D map canvas. World coordinates are
// 1/3,686,400-degree units (x longitude, y latitude); screen coordinates are
// pixels from the bottom-left corner of the canvas, y upwards.

// A point: x, y and a height z (doubles), all zero by default.
struct QPoint3D
{
    double x = 0;
    double y = 0;
    double z = 0;

    QPoint3D() = default;
    QPoint3D(double dX, double dY, double dZ) : x(dX), y(dY), z(dZ) {}
    void set(double dX, double dY, double dZ)
    {
        x = dX;
        y = dY;
        z = dZ;
    }
};

// A box by its left, bottom, right and top edges (doubles, zero by default);
// the edges belong to the box.
struct QBoxF
{
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;

    QBoxF() = default;
    QBoxF(double dLeft, double dBottom, double dRight, double dTop)
        : left(dLeft), bottom(dBottom), right(dRight), top(dTop)
    {
    }

    void set(double dLeft, double dBottom, double dRight, double dTop)
    {
        left = dLeft;
        bottom = dBottom;
        right = dRight;
        top = dTop;
    }
    // A box w wide and h high centred on the point (its z ignored).
    void set(const QPoint3D& center, double w, double h)
    {
        set(center.x - w / 2, center.y - h / 2, center.x + w / 2, center.y + h / 2);
    }
    // Centre with z = 0.
    QPoint3D center() const { return QPoint3D((left + right) / 2, (bottom + top) / 2, 0); }
    double width() const { return right - left; }
    double height() const { return top - bottom; }
    // The box with the same centre and f times the width and the height.
    QBoxF scale(double f) const
    {
        QBoxF box;
        box.set(center(), width() * f, height() * f);
        return box;
    }
    // True when left <= x <= right and bottom <= y <= top.
    bool isContain(double x, double y) const { return left <= x && x <= right && bottom <= y && y <= top; }
};

// A 2D point of a polygon handed to the triangulation (x, y doubles).
class Vector2d
{
public:
    Vector2d() = default;
    Vector2d(double x, double y) : m_dX(x), m_dY(y) {}

    double GetX() const { return m_dX; }
    double GetY() const { return m_dY; }
    void Set(double x, double y)
    {
        m_dX = x;
        m_dY = y;
    }

private:
    double m_dX = 0;
    double m_dY = 0;
};
