#pragma once

namespace Ogre {
// Three floats, the argument of CMatrixD::setScale.
struct Vector3
{
    float x = 0;
    float y = 0;
    float z = 0;

    Vector3() = default;
    Vector3(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ) {}
};
}  // namespace Ogre

// A 4 x 4 matrix of doubles stored row by row: element (r, c) is
// m_dValues[4 * r + c]. The 2D map view's matrix path uses the arithmetic.
class CMatrixD
{
public:
    // The identity.
    constexpr CMatrixD() : CMatrixD(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1) {}
    // Sixteen values in row order, stored as they come.
    constexpr CMatrixD(double m00, double m01, double m02, double m03,
                       double m10, double m11, double m12, double m13,
                       double m20, double m21, double m22, double m23,
                       double m30, double m31, double m32, double m33)
        : m_dValues{m00, m01, m02, m03, m10, m11, m12, m13,
                    m20, m21, m22, m23, m30, m31, m32, m33}
    {
    }

    // This times m (row-major product).
    CMatrixD concatenate(const CMatrixD& m) const;
    CMatrixD operator*(const CMatrixD& m) const { return concatenate(m); }
    // Writes x, y, z onto the first three diagonal elements; the rest stays.
    void setScale(const Ogre::Vector3& v);

    static const CMatrixD ZERO;
    static const CMatrixD IDENTITY;

    double m_dValues[16];
};
