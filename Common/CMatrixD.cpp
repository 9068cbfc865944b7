/*
 * Defines the shared ZERO and IDENTITY constants, the row-major product, which accumulates into a
 * copy of ZERO, and the in-place write of the diagonal.
 */
#include "Common/CMatrixD.h"

// Constant-initialised: usable from other static initialisers.
const CMatrixD CMatrixD::ZERO(0, 0, 0, 0,
                              0, 0, 0, 0,
                              0, 0, 0, 0,
                              0, 0, 0, 0);

const CMatrixD CMatrixD::IDENTITY(1, 0, 0, 0,
                                  0, 1, 0, 0,
                                  0, 0, 1, 0,
                                  0, 0, 0, 1);

CMatrixD CMatrixD::concatenate(const CMatrixD& m) const
{
    CMatrixD r = ZERO;
    for (int row = 0; row < 4; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            double dSum = 0;
            // For row 1, column 2 this pairs elements 4, 5, 6, 7 of this matrix with 2, 6, 10, 14
            // of m.
            for (int k = 0; k < 4; ++k)
                dSum += m_dValues[4 * row + k] * m.m_dValues[4 * k + col];
            r.m_dValues[4 * row + col] = dSum;
        }
    }
    return r;
}

void CMatrixD::setScale(const Ogre::Vector3& v)
{
    // Diagonal element r sits at 4 * r + r, hence 0, 5, 10; old values are replaced, not
    // multiplied.
    m_dValues[0] = v.x;
    m_dValues[5] = v.y;
    m_dValues[10] = v.z;
}
