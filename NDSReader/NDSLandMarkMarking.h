#pragma once

#include "Common/CMLine.h"
#include "NDSReader/LandmarkKey.h"
#include "NDSReader/NDSLandmarkRecord.h"

// One road marking of the landmark block (type code LANDMARK_MARKING, 1072):
// besides the shared landmark fields its marking type
// (LandmarkObjectMarkingType: 0 text, 1 .. 6 arrows, 7 line element, 8 stop
// line, 9 crosswalk, 10 sign, 11 dashed line element), its colour
// (LaneMarkingColor; 15, no colour, when the map gives none), the bounding
// box of its outline and its centre line, each empty when the map gives
// none. Values are the map's, cut to 8 bits.
class NDSLandMarkMarking : public NDSLandmarkBoxRecord<LandmarkKey>
{
public:
    // The colour of a marking without one.
    static constexpr unsigned int NO_COLOR = 15;

    NDSLandMarkMarking() : NDSLandmarkBoxRecord<LandmarkKey>(LANDMARK_MARKING) {}
    ~NDSLandMarkMarking() override = default;

    unsigned int GetMarkingType() const { return m_uiMarkingType; }
    void SetMarkingType(unsigned int uiType) { m_uiMarkingType = uiType; }
    unsigned int GetColor() const { return m_uiColor; }
    void SetColor(unsigned int uiColor) { m_uiColor = uiColor; }
    // NDS units until NDS2WGS, then degrees (z kept).
    const CMLine& GetCenterline() const { return m_lnCenterline; }
    CMLine& GetCenterline() { return m_lnCenterline; }

    // The centre line has a point.
    bool HasCenterline() const { return m_lnCenterline.getNumPoints() > 0; }
    // The map gave the marking an outline (the converter built the box from
    // it), whether or not it gave a centre line as well.
    bool HasBoundingBox() const { return m_bHasBoundingBox; }
    void SetHasBoundingBox(bool bHas) { m_bHasBoundingBox = bHas; }

    // Position, centre line and bounding box to degrees, once. 0.
    int NDS2WGS()
    {
        if (BeginNDS2WGS())
        {
            m_lnCenterline.NDS2WGS();
            GetBoundingBox().NDS2WGS();
        }
        return 0;
    }

private:
    unsigned int m_uiMarkingType = 0;
    unsigned int m_uiColor = NO_COLOR;
    CMLine m_lnCenterline;
    bool m_bHasBoundingBox = false;
};
