#pragma once

// A width (dx) and a height (dy), in the units of the rectangle or point it
// goes with: degrees for viewports, NDS units for tile grid steps.
class CMSize
{
public:
    CMSize() = default;
    CMSize(double dx, double dy) : m_dDx(dx), m_dDy(dy) {}

    void SetDx(double dx) { m_dDx = dx; }
    void SetDy(double dy) { m_dDy = dy; }
    double Width() const { return m_dDx; }
    double Height() const { return m_dDy; }

    // Scales both sides by n.
    CMSize& operator*=(int n)
    {
        m_dDx *= static_cast<double>(n);
        m_dDy *= static_cast<double>(n);
        return *this;
    }

private:
    double m_dDx = 0;
    double m_dDy = 0;
};
