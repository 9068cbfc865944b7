#pragma once

#include "Common/CMRect3D.h"
#include "NDSReader/LandmarkKey.h"
#include "NDSReader/NDSLandmarkRecord.h"

// One wall perpendicular to the road, from the landmark block (type code
// LANDMARK_WALL, 1074): besides the shared landmark fields the bounding box of
// its outline (empty until the converter fills it).
class NDSLandmarkWall : public NDSLandmarkRecord<TileFeatureIndex>
{
public:
    NDSLandmarkWall() : NDSLandmarkRecord<TileFeatureIndex>(LANDMARK_WALL) {}
    ~NDSLandmarkWall() override = default;

    // NDS units until NDS2WGS, then degrees (z divided as well).
    const CMRect3D& GetBoundingBox() const { return m_rctBoundingBox; }
    CMRect3D& GetBoundingBox() { return m_rctBoundingBox; }

    // Position and bounding box to degrees, once. 0.
    int NDS2WGS()
    {
        if (BeginNDS2WGS())
            m_rctBoundingBox.NDS2WGS();
        return 0;
    }

private:
    CMRect3D m_rctBoundingBox;
};
