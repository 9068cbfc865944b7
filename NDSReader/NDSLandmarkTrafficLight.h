#pragma once

#include "Common/CMRect3D.h"
#include "NDSReader/LandmarkKey.h"
#include "NDSReader/NDSLandmarkRecord.h"

// One traffic light of the landmark block (type code LANDMARK_TRAFFIC_LIGHT,
// 1073): besides the shared landmark fields the bounding box of its outline
// (empty until the converter fills it).
class NDSLandmarkTrafficLight : public NDSLandmarkRecord<TileFeatureIndex>
{
public:
    NDSLandmarkTrafficLight() : NDSLandmarkRecord<TileFeatureIndex>(LANDMARK_TRAFFIC_LIGHT) {}
    ~NDSLandmarkTrafficLight() override = default;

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
