#pragma once

// Unit conversion of envelope bounds, shared by the 2D and 3D rectangles.
// Conversions to NDS or NAVI units multiply, the way back divides (the
// quotient, not a product with the reciprocal, so a round trip is exact
// where it can be).

#include <ogr_core.h>

namespace cm_envelope {

inline void Scale(OGREnvelope& env, double factor)
{
    env.MinX *= factor;
    env.MaxX *= factor;
    env.MinY *= factor;
    env.MaxY *= factor;
}

inline void Divide(OGREnvelope& env, double divisor)
{
    env.MinX /= divisor;
    env.MaxX /= divisor;
    env.MinY /= divisor;
    env.MaxY /= divisor;
}

// z is converted with x and y.
inline void Scale(OGREnvelope3D& env, double factor)
{
    Scale(static_cast<OGREnvelope&>(env), factor);
    env.MinZ *= factor;
    env.MaxZ *= factor;
}

inline void Divide(OGREnvelope3D& env, double divisor)
{
    Divide(static_cast<OGREnvelope&>(env), divisor);
    env.MinZ /= divisor;
    env.MaxZ /= divisor;
}

} // namespace cm_envelope
