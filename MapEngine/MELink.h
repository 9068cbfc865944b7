#pragma once

#include <memory>
#include <vector>

#include "Common/CMLine.h"
#include "Common/CMPoint.h"
#include "MapModel/DMAttribute.h"
#include "MapModel/DMOwnedStore.h"
#include "MapModel/DMStore.h"
#include "MapModel/MEMapKey.h"
#include "NDSReader/NDSGuideAttrFts.h"
#include "NDSReader/NDSKeys.h"

class MELaneSection;
class MENode;
class METile;
class NDSCurvature;
class NDSDownLinkRef;
class NDSGuideAttr;
class NDSLandMarkMarking;
class NDSLandMarkSign;
class NDSLandmarkPole;
class NDSLandmarkTrafficLight;
class NDSLandmarkWall;
class NDSLaneWidth;
class NDSLink;
class NDSRoadFixedAttr;
class NDSRuleTurnAttr;
class NDSSlope;
class NDSUpLinkRef;

// A link's travel direction (GetTravelDirection): the NDS Direction values,
// and TRAVEL_UNSET for a link whose attribute set is not applied yet.
enum MELinkTravel : int
{
    TRAVEL_NONE = 0,     // open in no direction
    TRAVEL_ALONG = 1,    // along its digitisation only
    TRAVEL_AGAINST = 2,  // against its digitisation only
    TRAVEL_BOTH = 3,
    TRAVEL_UNSET = 4,
};

// A road link of the map model: made by the routing layer from an NDS link,
// or as a virtual link (a piece of a route link, or a line of the display
// block) by the geo-line and basic-map-display layers. It carries its key,
// shape, nodes, length, average speed, angles, road class and flags (copied
// from its fixed road attribute set) and a table of attribute records by
// type code, one record per code. It owns only the landmark lists it makes
// itself; every other record, its nodes and its lane sections belong to
// others. Accessors called before the tile step that fills a field give the
// field's default: null attribute, speed limit -2, lane count 0, travel
// direction 4.
class MELink
{
public:
    typedef DMInlineStore<AttributeTypeCode, DMAttribute> AttributeStore;

    MELink();
    // Deletes the landmark lists the link made and releases its own data.
    ~MELink();

    // Identity, geometry and topology.
    GeoLineKey GetKey() const { return m_stKey; }
    void SetKey(const GeoLineKey& key) { m_stKey = key; }
    bool IsVirtual() const { return m_bVirtual; }
    void SetVirtual(bool bVirtual) { m_bVirtual = bVirtual; }
    // Link flags bit 1: a route link (a chain of geo-line pieces); always set
    // for a virtual link.
    bool IsRoutLink() const { return (m_ucLinkFlags & LINK_FLAG_ROUTE) != 0; }
    bool IsBaseLink() const { return !IsRoutLink(); }
    void SetRoutLink(bool bRoute) { SetLinkFlag(LINK_FLAG_ROUTE, bRoute); }
    // Link flags bit 2: the key's tile is the tile that holds the link.
    bool IsInternalLink() const { return (m_ucLinkFlags & LINK_FLAG_INTERNAL) != 0; }
    bool IsExteranlLink() const { return !IsInternalLink(); }
    void SetInternalLink(bool bInternal) { SetLinkFlag(LINK_FLAG_INTERNAL, bInternal); }
    METile* GetTile() const { return m_pTile; }
    void SetTile(METile* pTile) { m_pTile = pTile; }
    // The NDS level of the link's tile; 0 for a link without a tile.
    unsigned char GetLevel() const;
    // The NDS link the link was made from (a piece of a link of the same tile
    // points to that link's record); null for other virtual links.
    NDSLink* GetNDSLink() const { return m_pNDSLink; }
    void SetNDSLink(NDSLink* pLink) { m_pNDSLink = pLink; }
    // The shape itself, modifiable: NDS units until NDS2WGS, then degrees.
    CMLine* GetShapePoints() { return &m_lnShape; }
    const CMLine* GetShapePoints() const { return &m_lnShape; }
    // Converts the shape to degrees unless it already is. 0.
    int NDS2WGS();
    MENode* GetStartNode() const { return m_pStartNode; }
    MENode* GetEndNode() const { return m_pEndNode; }
    void SetStartNode(MENode* pNode) { m_pStartNode = pNode; }
    void SetEndNode(MENode* pNode) { m_pEndNode = pNode; }
    // Metres from the point (degrees) to the shape; -1 for an empty shape.
    double Distance(const CMPoint& point) const;
    // Projects the point on the shape: the foot point in `out`, the metres
    // along the shape as result (0 and `out` untouched for fewer than two
    // shape points).
    double Project(const CMPoint& point, CMPoint& out) const;

    // Lengths (metres), speeds (km/h) and angles (degrees clockwise from north).
    float GetLength() const { return m_fLength; }
    void SetLength(float fLength) { m_fLength = fLength; }
    // The whole NDS link's length (centimetres / 100) when the link has one,
    // else the stored length.
    float GetLength4RC() const;
    unsigned char GetAverageSpeed() const { return m_ucAverageSpeed; }
    void SetAverageSpeed(unsigned char ucSpeed) { m_ucAverageSpeed = ucSpeed; }
    float GetStartAngle() const { return m_fStartAngle; }
    float GetEndAngle() const { return m_fEndAngle; }
    void SetStartAngle(float fAngle) { m_fStartAngle = fAngle; }
    void SetEndAngle(float fAngle) { m_fEndAngle = fAngle; }
    // The NDS link's diff id; 0 without an NDS link.
    unsigned char GetDiffId() const;

    // Road class and flags, copied from the fixed road attribute set (NDS
    // codes; travel direction and toll are NDS Direction values, travel
    // direction TRAVEL_UNSET until a set is applied).
    int GetPriorityRoadClass() const { return m_iPriorityRoadClass; }
    int GetLinkType() const { return m_iLinkType; }
    int GetTravelDirection() const { return m_iTravelDirection; }
    // Open both ways, or no direction recorded: map matching may match the
    // link either way.
    bool IsTwoWay() const { return m_iTravelDirection == TRAVEL_BOTH || m_iTravelDirection == TRAVEL_UNSET; }
    int GetFunctionalRoadClass() const { return m_iFunctionalRoadClass; }
    int GetToll() const { return m_iToll; }
    void SetPriorityRoadClass(int value) { m_iPriorityRoadClass = value; }
    void SetLinkType(int value) { m_iLinkType = value; }
    void SetTravelDirection(int value) { m_iTravelDirection = value; }
    void SetFunctionalRoadClass(int value) { m_iFunctionalRoadClass = value; }
    void SetToll(int value) { m_iToll = value; }
    bool IsFerry() const { return GetRoadFlag(ROAD_FLAG_FERRY); }
    bool IsTunnel() const { return GetRoadFlag(ROAD_FLAG_TUNNEL); }
    bool IsBridge() const { return GetRoadFlag(ROAD_FLAG_BRIDGE); }
    bool IsControlledAccess() const { return GetRoadFlag(ROAD_FLAG_CONTROLLED_ACCESS); }
    bool IsSeviceArea() const { return GetRoadFlag(ROAD_FLAG_SERVICE_AREA); }
    bool IsUrban() const { return GetRoadFlag(ROAD_FLAG_URBAN); }
    bool IsComplexIntesection() const { return GetRoadFlag(ROAD_FLAG_COMPLEX_INTERSECTION); }
    bool IsMotorway() const { return (m_ucLinkFlags & LINK_FLAG_MOTORWAY) != 0; }
    void SetFerry(bool b) { SetRoadFlag(ROAD_FLAG_FERRY, b); }
    void SetTunnel(bool b) { SetRoadFlag(ROAD_FLAG_TUNNEL, b); }
    void SetBridge(bool b) { SetRoadFlag(ROAD_FLAG_BRIDGE, b); }
    void SetControlledAccess(bool b) { SetRoadFlag(ROAD_FLAG_CONTROLLED_ACCESS, b); }
    void SetSeviceArea(bool b) { SetRoadFlag(ROAD_FLAG_SERVICE_AREA, b); }
    void SetUrban(bool b) { SetRoadFlag(ROAD_FLAG_URBAN, b); }
    void SetComplexIntesection(bool b) { SetRoadFlag(ROAD_FLAG_COMPLEX_INTERSECTION, b); }
    // Stored; no accessor reads it back but the raw flag word.
    void SetPluralJunction(bool b) { SetRoadFlag(ROAD_FLAG_PLURAL_JUNCTION, b); }
    void SetMotorway(bool b) { SetLinkFlag(LINK_FLAG_MOTORWAY, b); }
    // Copies road class, link type, directions and every flag of the set.
    void SetFixedRoadAttr(const NDSRoadFixedAttr& attr);
    // The raw flag words (road flags bits 0 .. 7: ferry, tunnel, bridge,
    // controlled access, service area, urban, complex intersection, plural
    // junction; link flags bits 0 .. 2: motorway, route link, internal).
    unsigned char GetRoadFlags() const { return m_ucRoadFlags; }
    unsigned char GetLinkFlags() const { return m_ucLinkFlags; }

    // Attributes: the record under the code, or null (also when the record
    // under the code is of another kind).
    DMAttribute* GetAttribute(AttributeTypeCode code) const { return m_stAttributes.Find(code); }
    NDSRoadFixedAttr* GetFixedRoadAttributeSet() const;
    NDSRuleTurnAttr* GetTransitionAttr() const;
    NDSGuideAttr* GetGuideAttribute() const;
    NDSGuideAttrFts* GetGuideAttributeAppend() const;
    NDSCurvature* GetCurvature() const;
    NDSSlope* GetSlope() const;
    NDSLaneWidth* GetLaneWidth() const;
    // True when a curvature or slope record is present.
    bool HasAdasAttr() const;
    // The guidance record's speed limit / minimum speed (map codes); -2 without.
    int GetMaxSpeed() const;
    int GetMinSpeed() const;
    // The guidance record's lane counts; 0 without.
    int GetLaneNumTotal() const;
    int GetLaneNumRight() const;
    int GetLaneNumLeft() const;
    // Lists of the range guidance record (2003); null without.
    const std::vector<LINK_NUM_LANES_RANGE>* GetLinkNumLanesRange() const;
    const NDSGuideAttrFts::ShoulderLaneMap* GetShoulderLaneType() const;
    const std::vector<struct LANE_MARKING>* GetLaneMarking() const;
    // The landmark lists (codes 1070 .. 1074); null without.
    const DMAttributeVectorT<NDSLandMarkSign>* GetLandmarkSigns() const;
    const DMAttributeVectorT<NDSLandmarkPole>* GetLandmarkPoles() const;
    const DMAttributeVectorT<NDSLandMarkMarking>* GetLandmarkMarkings() const;
    const DMAttributeVectorT<NDSLandmarkTrafficLight>* GetLandmarkTrafficLights() const;
    const DMAttributeVectorT<NDSLandmarkWall>* GetLandmarkWalls() const;
    const AttributeStore::DataMap& GetAttributes() const { return m_stAttributes.GetData(); }

    // Adds the record under its own code unless the code is taken (the first
    // record stays). -1 for null, else 0.
    int InsertAttribute(DMAttribute* pAttr);
    // Appends a landmark record (codes 1070 .. 1074) to the link's list of its
    // kind, making the list on the first one; a record the list holds
    // already is not appended again (each lane link of the landmark hands it
    // on to its road link). Records of other codes, or whose kind does not
    // match their code, are not taken. 0.
    int InsertAttributeElement(DMAttribute* pAttr);

    // Files the lane section under the positive or the opposite sections by
    // its direction flag, after every section that does not order after it
    // (MELaneSection::operator<), so each list stays sorted and equal
    // sections keep their insertion order. Null does nothing. 0.
    int InsertLaneSection(MELaneSection* pSection);
    // Lane sections laid on the link in its positive / opposite direction,
    // in section order.
    const std::vector<MELaneSection*>& GetPositiveLaneSections() const;
    const std::vector<MELaneSection*>& GetOppositeLaneSections() const;

    // Level references through the tile's container, for (key tile, key
    // index); null without a record, a tile or a container.
    NDSUpLinkRef* GetUpLinkReference() const;
    NDSDownLinkRef* GetDownLinkReference() const;
    // first / second = entries 0 and 1 of the down links when the record
    // holds more than one; otherwise both untouched. 0.
    int GetDownLinkReference(DownLink& first, DownLink& second) const;
    // The down links of the finest level (see the source); `out` untouched
    // without a record. 0.
    int GetDownLinkReferenceLowest(std::vector<DownLink>& out) const;

private:
    MELink(const MELink&) = delete;
    MELink& operator=(const MELink&) = delete;

    enum : unsigned char
    {
        ROAD_FLAG_FERRY = 0x01,
        ROAD_FLAG_TUNNEL = 0x02,
        ROAD_FLAG_BRIDGE = 0x04,
        ROAD_FLAG_CONTROLLED_ACCESS = 0x08,
        ROAD_FLAG_SERVICE_AREA = 0x10,
        ROAD_FLAG_URBAN = 0x20,
        ROAD_FLAG_COMPLEX_INTERSECTION = 0x40,
        ROAD_FLAG_PLURAL_JUNCTION = 0x80,
        LINK_FLAG_MOTORWAY = 0x01,
        LINK_FLAG_ROUTE = 0x02,
        LINK_FLAG_INTERNAL = 0x04,
    };

    bool GetRoadFlag(unsigned char flag) const { return (m_ucRoadFlags & flag) != 0; }
    void SetRoadFlag(unsigned char flag, bool b) { m_ucRoadFlags = b ? (m_ucRoadFlags | flag) : (m_ucRoadFlags & ~flag); }
    void SetLinkFlag(unsigned char flag, bool b) { m_ucLinkFlags = b ? (m_ucLinkFlags | flag) : (m_ucLinkFlags & ~flag); }
    // The record under the code when it is of kind T, else null.
    template <class T>
    T* GetAttributeAs(AttributeTypeCode code) const
    {
        return dynamic_cast<T*>(m_stAttributes.Find(code));
    }

    // What only some links have (lane sections, landmark lists), made on
    // first use: most links of a plain road map carry neither.
    struct Extras
    {
        // Lane sections; the lane layer files them and owns them.
        std::vector<MELaneSection*> vecPositiveSections;
        std::vector<MELaneSection*> vecOppositeSections;
        // The landmark lists the link made (m_stAttributes files them too).
        DMFlatOwnedStore<AttributeTypeCode, DMAttribute> stOwnedLists;
    };
    Extras& GetExtras();

    // Ordered by size, so that no padding falls between the fields.
    GeoLineKey m_stKey;
    CMLine m_lnShape;
    METile* m_pTile;
    NDSLink* m_pNDSLink;
    MENode* m_pStartNode;
    MENode* m_pEndNode;
    AttributeStore m_stAttributes;
    std::unique_ptr<Extras> m_pExtras;
    float m_fLength;
    float m_fStartAngle;
    float m_fEndAngle;
    int m_iPriorityRoadClass;
    int m_iLinkType;
    int m_iTravelDirection;
    int m_iFunctionalRoadClass;
    int m_iToll;
    unsigned char m_ucAverageSpeed;
    unsigned char m_ucRoadFlags;
    unsigned char m_ucLinkFlags;
    bool m_bVirtual;
};
