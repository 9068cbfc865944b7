#pragma once

#include "NDSReader/LandmarkKey.h"
#include "NDSReader/NDSLandmarkRecord.h"

// One pole of the landmark block (type code LANDMARK_POLE, 1071): besides
// the shared landmark fields the positions of its foot and, when the map
// gives it, its top (both measured from the landmark's position, so NDS
// units like it until NDS2WGS and degrees after; z is the position's height
// plus the map's height offset, unscaled), its diameter, top diameter and
// height as the map stores them (0 where the map gives none), and its pole
// type (LandmarkObjectPoleType, 7 unclassified when not set; cut to 8 bits).
class NDSLandmarkPole : public NDSLandmarkRecord<TileFeatureIndex>
{
public:
    // The pole type of a pole the map does not classify.
    static constexpr unsigned int UNCLASSIFIED = 7;

    NDSLandmarkPole() : NDSLandmarkRecord<TileFeatureIndex>(LANDMARK_POLE) {}
    ~NDSLandmarkPole() override = default;

    // (0, 0) until set.
    const CMPoint& GetPositionGround() const { return m_ptGround; }
    const CMPoint& GetPositionTop() const { return m_ptTop; }
    bool HasPositionGround() const { return m_bHasGround; }
    bool HasPositionTop() const { return m_bHasTop; }
    void SetPositionGround(const CMPoint& pt)
    {
        m_ptGround = pt;
        m_bHasGround = true;
    }
    void SetPositionTop(const CMPoint& pt)
    {
        m_ptTop = pt;
        m_bHasTop = true;
    }

    unsigned short GetDiameter() const { return m_usDiameter; }
    void SetDiameter(unsigned short usDiameter) { m_usDiameter = usDiameter; }
    unsigned short GetDiameterTop() const { return m_usDiameterTop; }
    void SetDiameterTop(unsigned short usDiameter) { m_usDiameterTop = usDiameter; }
    unsigned short GetHeight() const { return m_usHeight; }
    void SetHeight(unsigned short usHeight) { m_usHeight = usHeight; }
    // The pole type.
    unsigned int GetType() const { return m_uiType; }
    void SetType(unsigned int uiType) { m_uiType = uiType; }

    // Position, then the ground and top positions that are set, to degrees,
    // once. 0.
    int NDS2WGS()
    {
        if (BeginNDS2WGS())
        {
            if (m_bHasGround)
                m_ptGround.NDS2WGS();
            if (m_bHasTop)
                m_ptTop.NDS2WGS();
        }
        return 0;
    }

private:
    CMPoint m_ptGround;
    CMPoint m_ptTop;
    bool m_bHasGround = false;
    bool m_bHasTop = false;
    unsigned short m_usDiameter = 0;
    unsigned short m_usDiameterTop = 0;
    unsigned short m_usHeight = 0;
    unsigned int m_uiType = UNCLASSIFIED;
};
