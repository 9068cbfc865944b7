#pragma once

#include "Common/CMPoint.h"
#include "Common/CMRect3D.h"
#include "MapModel/DMAttribute.h"
#include "NDSReader/AdasAttrKey.h"
#include "NDSReader/NDSLaneRange.h"

// What every landmark record of the landmark block carries: its key (packed
// tile id and running index of its kind in the tile), the feature it belongs
// to (link reference: tile, link id, road geo line id, 0xFFFF where not
// given), the direction of that feature it belongs to (1 positive, also when
// the reference gives no direction; 0 negative), its position, the map's
// confidence in it (100 until set) and the lane range mask of its attribute
// entry (owned, null when the entry gives none).
//
// The position is NDS units (x longitude, y latitude) when the landmark tile
// makes the record and degrees once NDS2WGS has run; z is the map's height
// value, unscaled, and is never converted. Not copyable: the record owns its
// mask.
template <class Key>
class NDSLandmarkRecord : public DMAttribute
{
public:
    ~NDSLandmarkRecord() override { delete m_pLaneRangeMask; }

    Key GetKey() const { return m_stKey; }
    void SetKey(const Key& key) { m_stKey = key; }

    AdasAttrKey GetLinkReference() const { return m_stLinkReference; }
    void SetLinkReference(const AdasAttrKey& key) { m_stLinkReference = key; }
    // The link id / road geo line id of the link reference (0xFFFF: not given).
    unsigned short GetLinkID() const { return m_stLinkReference.m_usLinkId; }
    unsigned short GetGeoLineID() const { return m_stLinkReference.m_usRoadGeoLineId; }

    unsigned char GetDirection() const { return m_ucDirection; }
    void SetDirection(unsigned char ucDirection) { m_ucDirection = ucDirection; }

    const CMPoint& GetPosition() const { return m_ptPosition; }
    void SetPosition(const CMPoint& pt) { m_ptPosition = pt; }

    unsigned char GetConfidenceLevel() const { return m_ucConfidence; }
    void SetConfidenceLevel(unsigned char ucConfidence) { m_ucConfidence = ucConfidence; }

    // The mask, or null.
    NDSLaneRangeMask* GetLaneRangeMask() const { return m_pLaneRangeMask; }
    // Takes ownership of pMask (may be null), releasing the mask held before.
    void SetLaneRangeMask(NDSLaneRangeMask* pMask)
    {
        if (pMask == m_pLaneRangeMask)
            return;
        delete m_pLaneRangeMask;
        m_pLaneRangeMask = pMask;
    }

    // True once the record's coordinates are degrees.
    bool IsWgs() const { return m_bWgs; }

    NDSLandmarkRecord(const NDSLandmarkRecord&) = delete;
    NDSLandmarkRecord& operator=(const NDSLandmarkRecord&) = delete;

protected:
    explicit NDSLandmarkRecord(AttributeTypeCode code) { SetATC(code); }

    // For the kinds' NDS2WGS: converts the position and marks the record
    // converted; false (nothing done) when it was converted before, so a
    // second conversion leaves the record alone.
    bool BeginNDS2WGS()
    {
        if (m_bWgs)
            return false;
        m_ptPosition.NDS2WGS();
        m_bWgs = true;
        return true;
    }

private:
    Key m_stKey;
    AdasAttrKey m_stLinkReference;
    unsigned char m_ucDirection = 1;
    CMPoint m_ptPosition;
    unsigned char m_ucConfidence = 100;
    NDSLaneRangeMask* m_pLaneRangeMask = nullptr;
    bool m_bWgs = false;
};

// A landmark record with the bounding box of its outline (signs, markings,
// traffic lights, walls): empty until the converter extends it by the
// outline's vertices; NDS units until NDS2WGS, then degrees (z divided as
// well).
template <class Key>
class NDSLandmarkBoxRecord : public NDSLandmarkRecord<Key>
{
public:
    const CMRect3D& GetBoundingBox() const { return m_rctBoundingBox; }
    CMRect3D& GetBoundingBox() { return m_rctBoundingBox; }

    // Position and bounding box to degrees, once. 0.
    int NDS2WGS()
    {
        if (this->BeginNDS2WGS())
            m_rctBoundingBox.NDS2WGS();
        return 0;
    }

protected:
    explicit NDSLandmarkBoxRecord(AttributeTypeCode code) : NDSLandmarkRecord<Key>(code) {}

private:
    CMRect3D m_rctBoundingBox;
};
