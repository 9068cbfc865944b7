/*
 * Holds the raw routing-geometry tile and its ADAS and guidance attribute layers, and converts
 * them into keyed stores of geo lines, map-line references, profiles and guidance records. The
 * setters take the raw data; Parse then converts what an application's content flags ask for, each
 * content once, and drops raw data that has no further use. Two bit sets, one of contents and one
 * of applications, are shared by these steps. Geo lines take attributes from links found through
 * the owning tile, so those links have to be there before Parse runs. Damaged entries are counted
 * while converting and reported as totals.
 */
#include "NDSReader/NDSRoutingGeoTile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Common/CMBits.h"
#include "Common/CMSize.h"
#include "Common/CMTile.h"
#include "Common/log/CMLog.h"
#include "NDSReader/NDSAttributeMapWalk.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSLaneWidth.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/NDSReadHelpers.h"
#include "NDSReader/NDSSlope.h"
#include "NDSReader/NDSTileImpl.h"

namespace {

namespace attrmaps = nds::common::flexattr::attrmaps;
namespace attrdefs = nds::common::flexattr::attrdefs;
using attrmaps::AttributeValue;
using attrmaps::ReferenceType;

log4cplus::Logger Logger()
{
    return GetSubLogger("NDSReader");
}

// Positions in the tile's lists become 16-bit ids; entries beyond are not
// addressable and are left out.
constexpr std::size_t MAX_LIST_POSITIONS = std::numeric_limits<unsigned short>::max() + std::size_t(1);

// The guidance type codes without a record type of their own.
constexpr int SPEED_LIMIT_CODE = static_cast<int>(attrdefs::AttributeTypeCode::SPEED_LIMIT);
constexpr int MINIMUM_SPEED_CODE = static_cast<int>(attrdefs::AttributeTypeCode::MINIMUM_SPEED);
constexpr int NUM_LANES_CODE = static_cast<int>(attrdefs::AttributeTypeCode::NUM_LANES);
constexpr int SHOULDER_LANE_TYPE_CODE = static_cast<int>(attrdefs::AttributeTypeCode::SHOULDER_LANE_TYPE);

// The tile in log lines.
std::string Where(int iTile)
{
    return "routing-geometry tile " + std::to_string(iTile);
}

// Caps a list length at 65536, so that the highest position is 65535 and the casts to unsigned
// short further down cannot wrap. A list of 70000 entries gives 65536; position 65536 would
// otherwise become id 0 again.
std::size_t Addressable(std::size_t entries, int iTile, const char* szWhat)
{
    if (entries > MAX_LIST_POSITIONS)
    {
        NDS_REPAIR_WARN_FMT(Logger(), "routing-geometry tile %d: %s holds %zu entries; only the first %zu have ids",
                            iTile, szWhat, entries, MAX_LIST_POSITIONS);
        return MAX_LIST_POSITIONS;
    }
    return entries;
}

// Callers count during their loops and report here once per kind, so a badly damaged tile gives a
// few lines with totals and an undamaged one gives none.
void LogSkipped(std::size_t skipped, int iTile, const char* szWhat)
{
    if (skipped > 0)
        NDS_REPAIR_WARN_FMT(Logger(), "routing-geometry tile %d: %zu %s; skipped", iTile, skipped, szWhat);
}

// The record of the key, made and stored on the first call.
template <class V>
V* RecordOf(DMFlatOwnedStore<AdasAttrKey, V>& store, const AdasAttrKey& key)
{
    // Looking first lets several entries of one feature fill the same record, for instance a speed
    // limit and a lane count that come from different attribute maps.
    V* pRecord = store.Find(key);
    if (pRecord == nullptr)
        pRecord = store.Insert(key, std::unique_ptr<V>(new V(key)));
    return pRecord;
}

// A new record of type R filled by parse from the value, appended under the
// key; false, nothing made, when the value is not of the kind parse reads.
template <class R, class In>
bool AppendProfile(const In* pIn, int (*parse)(const In&, R&), DMAttributeLists<AdasAttrKey>& lists,
                   const AdasAttrKey& key)
{
    // The callers pass what the value's accessor returned for the expected kind, so null means
    // that the value holds something else. The caller counts the false result.
    if (pIn == nullptr)
        return false;
    std::unique_ptr<R> pRecord(new R());
    parse(*pIn, *pRecord);
    lists.Append(key, std::move(pRecord));
    return true;
}

// Grid steps of one tile, its box worked out once: the step (dx, dy) in the
// unit of numBits of the tile (GetGridUnitViaTileId), NDS units.
class TileSteps
{
public:
    explicit TileSteps(int iTile) : m_box(GetBoxViaTileId(iTile)) {}
    CMSize operator()(unsigned char ucNumBits, std::int32_t dx, std::int32_t dy)
    {
        // A line's points share their unit: worked out once per unit.
        if (!m_bUnit || ucNumBits != m_ucNumBits)
        {
            // ldexp scales by a power of two: the unit is the box side divided by 2^numBits. With
            // numBits 10 it is 1/1024 of the width, so a dx of 512 moves half the tile's width.
            m_dUnitX = std::ldexp(m_box.Width(), -ucNumBits);
            m_dUnitY = std::ldexp(m_box.Height(), -ucNumBits);
            m_ucNumBits = ucNumBits;
            m_bUnit = true;
        }
        return CMSize(static_cast<double>(dx) * m_dUnitX, static_cast<double>(dy) * m_dUnitY);
    }

private:
    CMRect m_box;
    // Needed because 0 is also the starting value of m_ucNumBits: without the flag, a first call
    // with 0 bits would take the unit as known and multiply by 0.0.
    bool m_bUnit = false;
    unsigned char m_ucNumBits = 0;
    double m_dUnitX = 0.0;
    double m_dUnitY = 0.0;
};

// Bit i stands for lane i + 1, and bit 15 takes the mask's notUsed member. A mask with the first
// and third lanes set gives bits 0 and 2, the value 5.
std::bitset<16> LaneFlags(const attrdefs::LaneMask& mask)
{
    const bool flags[16] = {mask.isFirstLane,    mask.isSecondLane,     mask.isThirdLane,    mask.isFourthLane,
                            mask.isFifthLane,    mask.isSixthLane,      mask.isSeventhLane,  mask.isEighthLane,
                            mask.isNinthLane,    mask.isTenthLane,      mask.isEleventhLane, mask.isTwelfthLane,
                            mask.isThirteenthLane, mask.isFourteenthLane, mask.isFifteenthLane, mask.notUsed};
    std::bitset<16> bits;
    for (std::size_t i = 0; i < 16; ++i)
        bits[i] = flags[i];
    return bits;
}

// The walk of an attribute layer: links and road geo lines in both
// directions, the directed kinds too when bDirected (else their entries come
// with no id); maps without a type code and entries whose feature is not of
// their map's reference type are skipped. Count mismatches and maps without
// a code are logged when bLogMaps, and Skipped() counts the skipped entries
// (a layer walked twice logs each once).
class LayerWalk : public NDSAttributeMapWalk
{
public:
    LayerWalk(int iTile, bool bDirected, bool bLogMaps, const char* szLayer)
        : NDSAttributeMapWalk(ReferenceTypeBit(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS) |
                                  ReferenceTypeBit(ReferenceType::ROUTING_ROAD_GEO_LINE_BOTH_DIRECTIONS) |
                                  (bDirected ? LINK_AND_GEO_LINE_REFERENCES : 0u),
                              true, true),
          m_iTile(iTile), m_bLogMaps(bLogMaps), m_strLayer(szLayer)
    {
    }

    std::size_t Skipped() const { return m_skipped; }

protected:
    void MapCountMismatch(std::size_t given, std::size_t types, std::size_t maps) override
    {
        // A map can be read only with its type, so the shorter of the two lists is what the layer
        // holds. With 4 types and 3 maps, a given count of 3 is silent and 5 is logged as 5
        // against 3.
        const std::size_t held = BoundedCount(types, maps);
        if (m_bLogMaps && given != held)
            LogCountMismatch(given, held, Where(m_iTile), m_strLayer + " attribute maps");
    }
    void CodeCountMismatch(std::size_t map, std::size_t given, std::size_t held) override
    {
        if (m_bLogMaps)
            LogCountMismatch(given, held, Where(m_iTile), MapName(map) + " type codes");
    }
    void UncodedMapSkipped(std::size_t map) override
    {
        if (m_bLogMaps)
            NDS_REPAIR_WARN_FMT(Logger(), "%s: %s names no type code; skipped", Where(m_iTile).c_str(),
                                MapName(map).c_str());
    }
    void EntryCountMismatch(std::size_t map, std::size_t given, std::size_t held) override
    {
        if (m_bLogMaps)
            LogCountMismatch(given, held, Where(m_iTile), MapName(map));
    }
    void ForeignFeature(std::size_t /*map*/, std::size_t /*entry*/, ReferenceType /*type*/) override
    {
        // Counted without a log line of its own; the parser that ran the walk reports the total
        // through Skipped().
        ++m_skipped;
    }

private:
    std::string MapName(std::size_t map) const { return m_strLayer + " map " + std::to_string(map); }

    int m_iTile;
    bool m_bLogMaps;
    std::string m_strLayer;
    std::size_t m_skipped = 0;
};

}  // namespace

NDSRoutingGeoTile::NDSRoutingGeoTile(NDSTileImpl* pTile)
    : NDSBuildingBlock(pTile), m_uiParsedContents(0), m_uiParsedApps(0)
{
}

NDSRoutingGeoTile::~NDSRoutingGeoTile()
{
    Free();
}

// Empties the stores and drops the raw data; the destructor calls it as well.
int NDSRoutingGeoTile::Free()
{
    // This index holds plain pointers to lines that live in m_stGeoLines, so it is cleared before
    // they are freed.
    m_stRoadGeoLines.Clear();
    m_stGeoLines.Free();
    m_stMapLineRefs.Free();
    m_stGuideAttrs.Free();
    m_stGuideAttrFts.Free();
    m_stCurvatures.Free();
    m_stSlopes.Free();
    m_stLaneWidths.Free();
    m_pRawGeoTile.reset();
    m_pRawAdasLayer.reset();
    m_pRawGuideLayer.reset();
    // A released flag tells raw data dropped after conversion from raw data that was never set.
    // With the stores empty too, the first meaning no longer applies.
    m_bGeoTileReleased = false;
    m_bAdasLayerReleased = false;
    m_bGuideLayerReleased = false;
    return 0;
}

int NDSRoutingGeoTile::SetRawData4RoutingGeoTile(nds::routing::main::RoutingGeoTile tile)
{
    // The tile comes by value and is moved on, so a caller that moves it in pays for no copy. Raw
    // data set earlier is destroyed here.
    m_pRawGeoTile.reset(new nds::routing::main::RoutingGeoTile(std::move(tile)));
    return 0;
}

int NDSRoutingGeoTile::SetRawData4AdasAttributeLayer(nds::common::flexattr::attrmaps::AttributeLayer layer)
{
    m_pRawAdasLayer.reset(new nds::common::flexattr::attrmaps::AttributeLayer(std::move(layer)));
    return 0;
}

int NDSRoutingGeoTile::SetRawData4GuideAttributeLayer(nds::common::flexattr::attrmaps::AttributeLayer layer)
{
    m_pRawGuideLayer.reset(new nds::common::flexattr::attrmaps::AttributeLayer(std::move(layer)));
    return 0;
}

// The released flag is passed along because Parse may already have dropped the raw tile, and a
// null pointer alone would not show that it had been there.
bool NDSRoutingGeoTile::IsLoadRoutingAuxTile(MAP_APPLICATION app) const
{
    return IsLoad(m_pRawGeoTile.get(), app, MAP_CONTENT_LINK, m_bGeoTileReleased);
}

bool NDSRoutingGeoTile::IsLoadADAS(MAP_APPLICATION app) const
{
    return IsLoad(m_pRawAdasLayer.get(), app, MAP_CONTENT_LINK, m_bAdasLayerReleased);
}

bool NDSRoutingGeoTile::IsLoadGuidance(MAP_APPLICATION app) const
{
    return IsLoad(m_pRawGuideLayer.get(), app, MAP_CONTENT_LINK, m_bGuideLayerReleased);
}

// True when the application wants the content and no earlier Parse covered it. If geo lines were
// read for one application and the next wants geo lines and BMD, only BMD gives true.
bool NDSRoutingGeoTile::IsParse(MAP_APPLICATION app, MAP_CONTENT content) const
{
    const unsigned char bit = static_cast<unsigned char>(content);
    return !GetBit<unsigned int>(m_uiParsedContents, bit) && GetBit<unsigned int>(GetMapContentFlags(app), bit);
}

// Converts for one application what earlier applications have not yet caused to be converted. A
// second call for the same application returns at once.
int NDSRoutingGeoTile::Parse(MAP_APPLICATION app)
{
    if (GetFlag(m_uiParsedApps, app))
        return 0;
    if (IsParse(app, MAP_CONTENT_GEO_LINE))
        ParseGeoLines();
    if (IsParse(app, MAP_CONTENT_BMD))
        ParseMapLineReferences();
    if (IsParse(app, MAP_CONTENT_ADAS_ATTR))
        ParseAdasLayer();
    if (IsParse(app, MAP_CONTENT_GUIDANCE_ATTR))
        ParseGuidanceLayer();
    // Updated after the parsers, since IsParse tests these bits: set earlier, they would make each
    // of the checks above fail.
    m_uiParsedContents |= GetMapContentFlags(app);
    SetFlag(m_uiParsedApps, app);

    // Release what nothing can be converted from any more.
    const auto read = [this](MAP_CONTENT content) {
        return GetBit<unsigned int>(m_uiParsedContents, static_cast<unsigned char>(content));
    };
    // The flag is raised only if there was something to drop, so a layer that was never set is not
    // marked as released.
    const auto release = [](auto& pRaw, bool& bReleased) {
        if (pRaw)
        {
            pRaw.reset();
            bReleased = true;
        }
    };
    // Two parsers read the raw tile, so it stays until both are done. If only geo lines were asked
    // for and the tile has a reference list, it is kept for a later application that wants BMD;
    // without such a list it goes at once.
    if (m_pRawGeoTile && read(MAP_CONTENT_GEO_LINE) &&
        (!m_pRawGeoTile->routeLinkMapLineReferenceList || read(MAP_CONTENT_BMD)))
        release(m_pRawGeoTile, m_bGeoTileReleased);
    if (read(MAP_CONTENT_ADAS_ATTR))
        release(m_pRawAdasLayer, m_bAdasLayerReleased);
    if (read(MAP_CONTENT_GUIDANCE_ATTR))
        release(m_pRawGuideLayer, m_bGuideLayerReleased);
    return 0;
}

// Works in stages: collect a key for each usable shape entry and road geo line, bring the keys
// into order, make one line per distinct key, then index the road geo lines by their position.
// Returns -1 when no raw tile is held. Links are looked up in the owning tile both to flag route
// links and to copy attributes, so a link that is absent then is only counted.
int NDSRoutingGeoTile::ParseGeoLines()
{
    if (!m_pRawGeoTile)
        return -1;
    const int iTile = GetKey();
    const nds::routing::main::RoutingGeoTile& raw = *m_pRawGeoTile;
    TileSteps step(iTile);
    const std::vector<nds::routing::main::ShapePointInfo>* pInfos =
        raw.roadShapes ? &raw.roadShapes->shapePointInfo : nullptr;
    const std::size_t nShapes = pInfos == nullptr ? 0 : Addressable(pInfos->size(), iTile, "roadShapes");
    const std::vector<nds::routing::main::RoadGeoLine>& lines = raw.roadGeoLine.roadGeoLine;
    const std::size_t nRoadLines = Addressable(lines.size(), iTile, "roadGeoLine");

    // The keys first, each with where its line comes from (shape entry i is
    // source i, road geo line j source nShapes + j); the lines are then made
    // in key order, so that the store only ever appends. Among equal keys
    // the earliest source keeps the key: base-link shapes before road geo
    // lines, road geo lines by position.
    struct Source
    {
        GeoLineKey key;
        std::size_t source;
        // Uses nothing but < on the keys; equal keys fall back to the source number. That makes
        // the order total, so std::sort, which does not keep equal elements in place, still puts
        // the earliest source first.
        bool operator<(const Source& other) const
        {
            return key < other.key || (!(other.key < key) && source < other.source);
        }
    };
    std::vector<Source> sources;
    sources.reserve(nShapes + nRoadLines);
    std::size_t missingLinks = 0;
    std::size_t missingPoints = 0;
    std::size_t unknownTypes = 0;
    // Base-link shapes: entry i belongs to link i of the routing tile.
    for (std::size_t i = 0; i < nShapes; ++i)
    {
        const auto ucType = static_cast<unsigned char>((*pInfos)[i].shapePointType);
        const auto usIndex = static_cast<unsigned short>(i);
        // A route link's entry yields no line here. It only flags the link, and the geometry comes
        // from the road geo lines below.
        if (ucType == ROUTE_LINK)
        {
            NDSLink* pLink = FindLink(LinkKey(iTile, usIndex));
            if (pLink != nullptr)
                pLink->SetRoutLink(true);
            else
                ++missingLinks;
            continue;
        }
        if (ucType != BASE_LINK_NO_GEOMETRY && ucType != BASE_LINK_WITH_GEOMETRY)
        {
            ++unknownTypes;
            continue;
        }
        // Base-link shapes use 0 as the last part of the key, where road geo lines put their
        // ordinal number. A road geo line with ordinal 0 on the same link therefore has an equal
        // key.
        sources.push_back(Source{GeoLineKey(iTile, usIndex, 0), i});
    }
    const std::size_t nShapeSources = sources.size();
    // Road geo lines: the pieces of route links, by position.
    const std::map<unsigned short, int>& externalTiles = GetExternalTiles();
    std::size_t unknownTiles = 0;
    for (std::size_t j = 0; j < nRoadLines; ++j)
    {
        const nds::routing::main::RoadGeoLine& line = lines[j];
        GeoLineKey key(0, 0, line.ordinalNumber);
        const nds::routing::main::LinkIdReferenceChoice& choice = line.routeLinkFeatureId.linkReferenceChoice;
        if (const nds::routing::main::ExternalLinkId* pExternal = choice.externalLinkId())
        {
            // extTileIdx is an index into the external tile-id list, not a tile id, and has to be
            // translated before it can be part of a key.
            const auto it = externalTiles.find(pExternal->extTileIdx);
            if (it == externalTiles.end())
            {
                // The route link of the piece cannot be named: no geo line
                // and no position for it.
                ++unknownTiles;
                continue;
            }
            key.m_iTileId = it->second;
            key.m_usIndex = pExternal->linkId;
        }
        else if (const std::uint16_t* pInternal = choice.internalLinkId())
        {
            key.m_iTileId = iTile;
            key.m_usIndex = *pInternal;
        }
        sources.push_back(Source{key, nShapes + j});
    }
    // The shapes come in key order; the road geo lines, a few per tile, are
    // sorted on their own and merged in.
    const auto roadSources = sources.begin() + static_cast<std::ptrdiff_t>(nShapeSources);
    // Road geo lines often need no sorting, and the check costs a single pass. No element is added
    // to sources after roadSources was taken, which would invalidate the iterator.
    if (!std::is_sorted(roadSources, sources.end()))
        std::sort(roadSources, sources.end());
    // With both halves in order, comparing the two elements at the seam is enough to tell whether
    // a merge is needed. The two tests before it keep the comparison from reading outside the
    // vector when either half is empty.
    if (roadSources != sources.begin() && roadSources != sources.end() && *roadSources < *(roadSources - 1))
        std::inplace_merge(sources.begin(), roadSources, sources.end());

    m_stGeoLines.Reserve(sources.size());
    // The line each road geo line position names (null: none).
    std::vector<NDSGeoLine*> roadLines(nRoadLines, nullptr);
    std::size_t repeatedKeys = 0;
    // The line kept for the current run of equal keys. It has to outlive one turn of the loop,
    // because the repeats of a key follow in later turns.
    NDSGeoLine* pKept = nullptr;
    for (std::size_t s = 0; s < sources.size(); ++s)
    {
        const GeoLineKey& key = sources[s].key;
        const std::size_t source = sources[s].source;
        // Equal keys are neighbours after sorting, so a key is new exactly when the one before it
        // is smaller.
        const bool bFirst = s == 0 || sources[s - 1].key < key;
        NDSGeoLine* pLine = nullptr;
        if (bFirst)
        {
            // Null when the store held the key before this parse.
            pLine = m_stGeoLines.Make(key);
            pKept = pLine != nullptr ? pLine : m_stGeoLines.Find(key);
        }
        if (pLine == nullptr)
        {
            // A repeated key keeps its first line; the position then names
            // the line kept.
            if (source >= nShapes)
            {
                ++repeatedKeys;
                roadLines[source - nShapes] = pKept;
            }
            continue;
        }
        pLine->SetKey(key);
        if (source < nShapes)
        {
            const nds::routing::main::ShapePointInfo& info = (*pInfos)[source];
            const auto ucType = static_cast<unsigned char>(info.shapePointType);
            pLine->m_ucShapePointType = ucType;
            if (ucType == BASE_LINK_WITH_GEOMETRY)
            {
                if (info.shapePoints)
                {
                    const nds::common::CoordXYDiff& coord = info.shapePoints->coord;
                    // The points are stored as steps in NDS units, not as absolute positions. One
                    // numBits applies to the whole list here.
                    pLine->m_vecSteps.reserve(coord.offsets.size());
                    for (const nds::common::CoordXYOffset& offset : coord.offsets)
                        pLine->m_vecSteps.push_back(step(coord.numBits, offset.dx, offset.dy));
                }
                else
                {
                    ++missingPoints;
                }
            }
            // A shape entry brings neither length nor road attributes, so both are copied from the
            // link with the same index in the routing tile.
            const NDSLink* pLink = FindLink(LinkKey(iTile, key.m_usIndex));
            if (pLink != nullptr)
            {
                pLine->SetFixedRoadAttrIndex(pLink->GetFixedRoadAttrIndex());
                pLine->SetLength(static_cast<int>(pLink->GetLength()));
            }
            else
            {
                // The line stays in the store with its geometry; only its length and attribute
                // index are not filled in.
                ++missingLinks;
            }
            continue;
        }
        const std::size_t j = source - nShapes;
        const nds::routing::main::RoadGeoLine& line = lines[j];
        pLine->m_ucShapePointType = ROUTE_LINK;
        const nds::common::CoordXYDiffWithStart& shapes = line.shapes;
        // One more than the offsets, for the start point v0, which becomes the first step. Here
        // each entry has its own numBits, so the unit may change within a line.
        pLine->m_vecSteps.reserve(shapes.offsets.size() + 1);
        pLine->m_vecSteps.push_back(step(shapes.numBits, shapes.v0.dx, shapes.v0.dy));
        for (const nds::common::CoordXYDiffEntry& entry : shapes.offsets)
            pLine->m_vecSteps.push_back(step(entry.numBits, entry.dx, entry.dy));
        // The accessor gives null when attrInfo holds another alternative; the index then stays as
        // the new line had it.
        if (const std::uint16_t* pIndex = line.attrInfo.fixedRoadAttributeSetListIndex())
            pLine->SetFixedRoadAttrIndex(*pIndex);
        pLine->SetLength(line.length);
        roadLines[j] = pLine;
    }
    m_stRoadGeoLines.GetData().reserve(m_stRoadGeoLines.GetData().size() + nRoadLines);
    // A separate loop because the lines were made in key order while this index goes by position.
    // Positions without a line are left out and the others keep their numbers, so position j still
    // means entry j of the raw list.
    for (std::size_t j = 0; j < nRoadLines; ++j)
    {
        if (roadLines[j] != nullptr)
            m_stRoadGeoLines.Insert(static_cast<unsigned short>(j), roadLines[j]);
    }

    if (pInfos != nullptr)
    {
        LogSkipped(unknownTypes, iTile, "shape entries of an unknown shape point type");
        if (missingPoints > 0)
            NDS_REPAIR_WARN_FMT(Logger(), "routing-geometry tile %d: %zu shape entries with geometry hold no points",
                                iTile, missingPoints);
        if (missingLinks > 0)
            NDS_REPAIR_WARN_FMT(Logger(),
                                "routing-geometry tile %d: %zu shape entries name no link of the routing tile", iTile,
                                missingLinks);
    }
    LogSkipped(repeatedKeys, iTile, "road geo lines repeat the key of an earlier geo line");
    LogSkipped(unknownTiles, iTile, "road geo lines name an external tile index outside the external tile-id list");
    return 0;
}

// Makes one record per route link, also for a link without references, and numbers the references
// by their position in the raw list. Returns -1 when the tile or its reference list is absent.
int NDSRoutingGeoTile::ParseMapLineReferences()
{
    if (!m_pRawGeoTile || !m_pRawGeoTile->routeLinkMapLineReferenceList)
        return -1;
    const int iTile = GetKey();
    const nds::routing::main::RouteLinkMapLineReferenceList& list = *m_pRawGeoTile->routeLinkMapLineReferenceList;
    // Bounded twice: first by the entries really held, then by what a 16-bit id can address. A
    // numLinks of 10 with 8 collections reads 8 and logs the mismatch.
    const std::size_t n = Addressable(
        BoundedCount(list.numLinks, list.routeLinkMapLineReference.size(), Where(iTile),
                     "routeLinkMapLineReferenceList"),
        iTile, "routeLinkMapLineReferenceList");
    const std::map<unsigned short, int>& externalTiles = GetExternalTiles();
    std::size_t unknownTiles = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const nds::routing::main::MapLineReferenceCollection& collection = list.routeLinkMapLineReference[i];
        // The texts of the log lines are made only when one is written.
        std::size_t m = collection.mapLineReference.size();
        if (static_cast<std::size_t>(collection.numMapLineReferences) != m || m > MAX_LIST_POSITIONS)
        {
            const std::string what = "map-line references of route link " + std::to_string(i);
            m = Addressable(BoundedCount(collection.numMapLineReferences, m, Where(iTile), what), iTile, what.c_str());
        }
        const LinkKey key(iTile, static_cast<unsigned short>(i));
        std::unique_ptr<NDSLinktoMapLineRef> pRecord(new NDSLinktoMapLineRef(key));
        for (std::size_t k = 0; k < m; ++k)
        {
            const nds::routing::main::MapLineReference& ref = collection.mapLineReference[k];
            MapLine line;
            line.m_iTileId = iTile;
            // extTileIdx counts only when this flag is set; otherwise the map line belongs to this
            // tile.
            if (ref.referenceMode.extTileReferenceOfRouteLink)
            {
                // Tile 0 is no packed tile id: the map line is found nowhere.
                const auto it = externalTiles.find(ref.extTileIdx);
                line.m_iTileId = it == externalTiles.end() ? 0 : it->second;
                if (it == externalTiles.end())
                    ++unknownTiles;
            }
            line.m_usMapLineId = ref.roadMapLineId;
            line.m_ucForwardSegmentSeq = ref.referenceMode.forwardSegmentSeq ? 1 : 0;
            line.m_iMapLineLength = ref.mapLineLength;
            // A reference whose tile is unknown is inserted too, so that the ones after it keep
            // the position k they have in the raw list.
            pRecord->InsertMapLine(static_cast<unsigned short>(k), line);
        }
        m_stMapLineRefs.Insert(key, std::move(pRecord));
    }
    LogSkipped(unknownTiles, iTile,
               "map-line references name an external tile index outside the external tile-id list (kept under tile 0)");
    return 0;
}

// Turns curvature, slope and lane-width entries into profiles, choosing the store by the entry's
// first type code and reading the first value only. Profiles are appended, so a feature may have
// several of one kind.
int NDSRoutingGeoTile::ParseAdasLayer()
{
    if (!m_pRawAdasLayer)
        return -1;
    const int iTile = GetKey();
    std::size_t wrongKinds = 0;
    LayerWalk walk(iTile, false, true, "ADAS");
    walk.Walk(m_pRawAdasLayer->attributeMapList, [&](const NDSAttributeMapEntry& entry) {
        // Comes before front(), which is undefined on an empty vector.
        if (entry.m_values.empty())
            return;
        const AttributeValue& value = entry.m_values.front();
        const AdasAttrKey key = AdasKeyOf(iTile, entry.m_feature);
        bool bMade = false;
        switch (entry.FirstCode())
        {
            case CURVATURE:
                bMade = AppendProfile<NDSCurvature>(value.curvaturePointList(), NDSParser::ParseCurvature,
                                                    m_stCurvatures, key);
                break;
            case SLOPE_ARRAY:
                bMade = AppendProfile<NDSSlope>(value.slopeArray(), NDSParser::ParseSlope, m_stSlopes, key);
                break;
            case LANE_WIDTH_ARRAY:
                bMade = AppendProfile<NDSLaneWidth>(value.laneWidthArray(), NDSParser::ParseLaneWidth, m_stLaneWidths,
                                                    key);
                break;
            default:
                // Returns instead of breaking, so that a code this parser does not handle is not
                // counted as a value of the wrong kind.
                return;
        }
        if (!bMade)
            ++wrongKinds;
    });
    LogSkipped(walk.Skipped(), iTile, "ADAS entries whose feature is not of their map's reference type");
    LogSkipped(wrongKinds, iTile, "ADAS entries whose value is not of their type code's kind");
    return 0;
}

// Walks the layer twice. The first pass fills m_stGuideAttrs from entries whose values stand
// alone; the second fills m_stGuideAttrFts from entries whose first value is qualified by a second
// one. wrongKinds adds up over both passes and is logged once at the end.
int NDSRoutingGeoTile::ParseGuidanceLayer()
{
    if (!m_pRawGuideLayer)
        return -1;
    const int iTile = GetKey();
    std::size_t wrongKinds = 0;

    // First pass: one guidance record per feature; the last value wins.
    LayerWalk values(iTile, false, true, "guidance");
    values.Walk(m_pRawGuideLayer->attributeMapList, [&](const NDSAttributeMapEntry& entry) {
        const int iCode = entry.FirstCode();
        const bool bSpeed = iCode == SPEED_LIMIT_CODE;
        const bool bMinimum = iCode == MINIMUM_SPEED_CODE;
        // NUM_LANES with a single code applies to the whole feature. With two codes it comes with
        // a validity range and is left to the second pass, so no entry is handled in both.
        const bool bLanes = iCode == NUM_LANES_CODE && entry.m_codes == 1;
        if (!bSpeed && !bMinimum && !bLanes)
            return;
        NDSGuideAttr* pRecord = RecordOf(m_stGuideAttrs, AdasKeyOf(iTile, entry.m_feature));
        // Each fitting value overwrites the one before: speed limits 50 and then 80 leave 80.
        for (const AttributeValue& value : entry.m_values)
        {
            if (bSpeed && value.speedLimit() != nullptr)
                pRecord->SetSpeedLimit(*value.speedLimit());
            else if (bMinimum && value.minimumSpeed() != nullptr)
                pRecord->SetMinimumSpeed(*value.minimumSpeed());
            else if (bLanes && value.numLanes() != nullptr)
            {
                pRecord->SetNumLanes(value.numLanes()->normalLanes);
                pRecord->SetLanesRight(value.numLanes()->exitLanesRight);
                pRecord->SetLanesLeft(value.numLanes()->exitLanesLeft);
            }
            else
                ++wrongKinds;
        }
    });

    // Second pass: ranges, lane markings and shoulder lanes, which need the
    // first two values of an entry.
    std::size_t shortEntries = 0;
    // The directed kinds are included here because a lane marking records the direction of its
    // feature. Map logging is off, as the first walk has already reported the same maps.
    LayerWalk ranges(iTile, true, false, "guidance");
    ranges.Walk(m_pRawGuideLayer->attributeMapList, [&](const NDSAttributeMapEntry& entry) {
        const int iCode = entry.FirstCode();
        const bool bRanges = iCode == NUM_LANES_CODE && entry.m_codes == 2;
        const bool bMarking = iCode == LANE_MARKING;
        const bool bShoulder = iCode == SHOULDER_LANE_TYPE_CODE;
        if (!bRanges && !bMarking && !bShoulder)
            return;
        // Has to come before the reads of values 0 and 1 below; entries with more than two values
        // pass, and the rest are not looked at.
        if (entry.m_values.size() < 2)
        {
            ++shortEntries;
            return;
        }
        const AdasAttrKey key = AdasKeyOf(iTile, entry.m_feature);
        const AttributeValue& first = entry.m_values[0];
        const AttributeValue& second = entry.m_values[1];
        if (bRanges)
        {
            const attrdefs::NumLanes* pLanes = first.numLanes();
            const nds::common::ValidityRange* pRange = second.validityRange();
            LINK_NUM_LANES_RANGE range;
            // The pointer tests come first, so neither position is read through null. If the end
            // vertex fails after the start was set, the half-filled range is simply dropped.
            if (pLanes == nullptr || pRange == nullptr ||
                !NDSParser::GetVertexNumber(pRange->startPosition, range.m_usStartVertex) ||
                !NDSParser::GetVertexNumber(pRange->endPosition, range.m_usEndVertex))
            {
                ++wrongKinds;
                return;
            }
            range.m_ucNormalLanes = pLanes->normalLanes;
            range.m_ucExitLanesRight = pLanes->exitLanesRight;
            range.m_ucExitLanesLeft = pLanes->exitLanesLeft;
            // Ranges are collected, not replaced: a feature with 2 lanes on one stretch and 3 on
            // the next has two elements, in the order of the walk.
            RecordOf(m_stGuideAttrFts, key)->GetLinkNumLanesRange().push_back(range);
            return;
        }
        // Markings and shoulders both carry their lanes as the second value, so the mask is
        // fetched once and tested for null in each branch.
        const attrdefs::LaneMask* pMask = second.laneMask();
        if (bMarking)
        {
            const attrdefs::LaneMarking* pArrows = first.laneMarking();
            if (pArrows == nullptr || pMask == nullptr)
            {
                ++wrongKinds;
                return;
            }
            // The keyword struct is required: LANE_MARKING is also the type code compared above,
            // and that name hides the type.
            struct LANE_MARKING marking;
            marking.m_ucDirection = entry.m_feature.m_bPositive ? 1 : 0;
            // The order gives each position its meaning: 0 is the U-turn, 1 to 3 the right turns,
            // 4 ahead, 5 to 7 the left turns from three down to one. An arrow for ahead and right
            // one sets positions 1 and 4.
            marking.m_vecArrows = {pArrows->isUTurn,     pArrows->isRightOne, pArrows->isRightTwo,
                                   pArrows->isRightThree, pArrows->isAhead,    pArrows->isLeftThree,
                                   pArrows->isLeftTwo,   pArrows->isLeftOne};
            const std::bitset<16> lanes = LaneFlags(*pMask);
            // Adds 16 elements whatever the mask holds, so an index into m_vecLanes is the lane
            // number minus one.
            for (std::size_t i = 0; i < lanes.size(); ++i)
                marking.m_vecLanes.push_back(lanes[i]);
            RecordOf(m_stGuideAttrFts, key)->GetLaneMarking().push_back(marking);
            return;
        }
        const attrdefs::ShoulderLaneType* pType = first.shoulderLaneType();
        if (pType == nullptr || pMask == nullptr)
        {
            ++wrongKinds;
            return;
        }
        NDSGuideAttrFts::ShoulderLaneMap& shoulders = RecordOf(m_stGuideAttrFts, key)->GetShoulderLaneType();
        // Cleared first, so the feature keeps only its last shoulder entry. Without this, entries
        // of two different types would both stay in the map.
        shoulders.clear();
        shoulders[*pType] = LaneFlags(*pMask);
    });
    LogSkipped(ranges.Skipped(), iTile, "guidance entries whose feature is not of their map's reference type");
    LogSkipped(shortEntries, iTile, "guidance entries with fewer than the two values their type code needs");
    LogSkipped(wrongKinds, iTile, "guidance values not of their type code's kind");
    return 0;
}

// Null both when the block has no owning tile and when that tile finds no such link, so callers
// need a single test.
NDSLink* NDSRoutingGeoTile::FindLink(const LinkKey& key) const
{
    return m_pTile == nullptr ? nullptr : m_pTile->FindLink(key);
}

const std::map<unsigned short, int>& NDSRoutingGeoTile::GetExternalTiles() const
{
    // The method returns a reference, so the empty map must outlive the call; a local one would
    // leave the caller with a dangling reference.
    static const std::map<unsigned short, int> s_empty;
    return m_pTile == nullptr ? s_empty : m_pTile->GetExternalTiles();
}

// Adds a reference record made elsewhere and takes ownership of it. Returns -1 for an empty
// pointer or when the store gives back null.
int NDSRoutingGeoTile::InsertLinkToMapLine(std::unique_ptr<NDSLinktoMapLineRef> pRef)
{
    if (!pRef)
        return -1;
    // Copied before the move: the order in which arguments are evaluated is not fixed, so reading
    // the key inside the call could happen after pRef was emptied.
    const LinkKey key = pRef->GetKey();
    return m_stMapLineRefs.Insert(key, std::move(pRef)) == nullptr ? -1 : 0;
}
