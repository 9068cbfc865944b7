#pragma once

// A 4 x 4 matrix of doubles stored row by row: element (r, c) is
// m_dValues[4 * r + c]. The arithmetic on it belongs to the 2D map view.
class CMatrixD
{
public:
    // Sixteen values in row order, stored as they come.
    constexpr CMatrixD(double m00, double m01, double m02, double m03,
                       double m10, double m11, double m12, double m13,
                       double m20, double m21, double m22, double m23,
                       double m30, double m31, double m32, double m33)
        : m_dValues{m00, m01, m02, m03, m10, m11, m12, m13,
                    m20, m21, m22, m23, m30, m31, m32, m33}
    {
    }

    static const CMatrixD ZERO;
    static const CMatrixD IDENTITY;

    double m_dValues[16];
};
