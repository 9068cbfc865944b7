/*
 * Turns the raw sign, marking, traffic light, pole and wall data of one landmark tile into keyed
 * records. A setter keeps a raw tile, a parse call walks its attribute maps and fills the store of
 * that kind, and ReleaseRaw can then drop the raw data while the records stay. The five kinds
 * share one walk, and the Kind specialisations supply what differs. Faulty entries are counted and
 * logged while the rest is still read. Parsing does not replace records already stored, so a fresh
 * parse needs Free first.
 */
#include "NDSReader/NDSLandmarkTile.h"

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "Common/log/CMLog.h"
#include "NDSReader/NDSAttributeMapWalk.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/NDSReadHelpers.h"

using nds::landmark::main::LandmarkTile;

namespace {

using nds::common::flexattr::attrmaps::AttributeValue;
using nds::common::flexattr::attrmaps::ReferenceType;
using nds::landmark::main::LandmarkList;
using nds::landmark::main::LandmarkObject;
using KitCode = nds::common::flexattr::attrdefs::AttributeTypeCode;

log4cplus::Logger Logger()
{
    return GetSubLogger("NDSReader");
}

// What sets the five kinds apart in the walk.
template <class Record>
struct Kind;

// CODE selects the values of an entry, List opens them and Convert fills a record from one
// landmark, so the three have to name the same kind. A further kind needs its own specialisation:
// the primary template is only declared, and Walk does not compile without one.
template <>
struct Kind<NDSLandMarkSign>
{
    static constexpr const char* NAME = "sign";
    static constexpr KitCode CODE = KitCode::LANDMARK_SIGN;
    // A null result means the value holds no sign list; Walk counts it as a wrong value and goes
    // on with the next one.
    static const LandmarkList* List(const AttributeValue& v) { return v.landmarkListSign(); }
    static void Convert(NDSParser& p, const LandmarkObject& o, NDSLandMarkSign& r, NDSLandmarkTile& t)
    {
        p.ParseSign(o, r, t);
    }
};

template <>
struct Kind<NDSLandMarkMarking>
{
    static constexpr const char* NAME = "marking";
    static constexpr KitCode CODE = KitCode::LANDMARK_MARKING;
    static const LandmarkList* List(const AttributeValue& v) { return v.landmarkListMarking(); }
    static void Convert(NDSParser& p, const LandmarkObject& o, NDSLandMarkMarking& r, NDSLandmarkTile& t)
    {
        p.ParseMarking(o, r, t);
    }
};

template <>
struct Kind<NDSLandmarkTrafficLight>
{
    static constexpr const char* NAME = "traffic light";
    static constexpr KitCode CODE = KitCode::LANDMARK_TRAFFIC_LIGHT;
    static const LandmarkList* List(const AttributeValue& v) { return v.landmarkListTrafficLight(); }
    static void Convert(NDSParser& p, const LandmarkObject& o, NDSLandmarkTrafficLight& r, NDSLandmarkTile& t)
    {
        p.ParseTrafficLight(o, r, t);
    }
};

// Pole records are keyed by TileFeatureIndex, signs and markings by LandmarkKey. Walk takes the
// key type from the store, so it is not named here.
template <>
struct Kind<NDSLandmarkPole>
{
    static constexpr const char* NAME = "pole";
    static constexpr KitCode CODE = KitCode::LANDMARK_POLE;
    static const LandmarkList* List(const AttributeValue& v) { return v.landmarkListPole(); }
    static void Convert(NDSParser& p, const LandmarkObject& o, NDSLandmarkPole& r, NDSLandmarkTile& t)
    {
        p.ParsePole(o, r, t);
    }
};

template <>
struct Kind<NDSLandmarkWall>
{
    static constexpr const char* NAME = "wall";
    static constexpr KitCode CODE = KitCode::LANDMARK_WALL;
    static const LandmarkList* List(const AttributeValue& v) { return v.landmarkListWall(); }
    static void Convert(NDSParser& p, const LandmarkObject& o, NDSLandmarkWall& r, NDSLandmarkTile& t)
    {
        p.ParseWall(o, r, t);
    }
};

// What one walk skipped of a damaged raw tile; logged once per kind of fault
// when the walk ends.
struct WalkFaults
{
    std::size_t countMismatches = 0;  // a count disagreeing with its list
    std::size_t features = 0;         // feature references of another kind than the map's
    std::size_t uncodedValues = 0;    // values without an attribute type code
    std::size_t wrongValues = 0;      // values of another kind than their code
    std::size_t unstored = 0;         // records whose key was taken

    // Counters at 0 are passed over, so a walk without faults logs nothing. szKind is the NAME of
    // the kind, which tells the walks of one tile apart in the log.
    void Log(int iTile, const char* szKind) const
    {
        if (countMismatches > 0)
            NDS_REPAIR_WARN_FMT(Logger(),
                                "landmark tile %d (%s): %zu counts disagree with the lists they count; "
                                "only the entries present and counted were read",
                                iTile, szKind, countMismatches);
        if (features > 0)
            NDS_REPAIR_WARN_FMT(Logger(),
                                "landmark tile %d (%s): %zu feature references are not of their map's reference "
                                "type; their landmarks refer to no link",
                                iTile, szKind, features);
        if (uncodedValues > 0)
            NDS_REPAIR_WARN_FMT(Logger(), "landmark tile %d (%s): %zu values have no attribute type code; skipped",
                                iTile, szKind, uncodedValues);
        if (wrongValues > 0)
            NDS_REPAIR_WARN_FMT(Logger(),
                                "landmark tile %d (%s): %zu values are not of the kind their attribute type code "
                                "names; skipped",
                                iTile, szKind, wrongValues);
        if (unstored > 0)
            NDS_REPAIR_WARN_FMT(Logger(),
                                "landmark tile %d (%s): %zu landmarks found their key taken (more than 65536 of "
                                "the kind, or parsed twice); not stored",
                                iTile, szKind, unstored);
    }
};

// The walk of a landmark layer: links and road geo lines, directed or not.
// Count mismatches and entries whose feature is not of their map's
// reference type are counted in faults; such an entry is still read, its
// landmarks referring to no link.
class LandmarkMapWalk : public NDSAttributeMapWalk
{
public:
    // Only a reference to faults is kept, so the counters have to outlive the walk; Walk declares
    // them as a local before it makes this object.
    explicit LandmarkMapWalk(WalkFaults& faults)
        : NDSAttributeMapWalk(LINK_AND_GEO_LINE_REFERENCES, false, false), m_faults(faults)
    {
    }

protected:
    // The given count is held against the bound of both lists together, not against either one, so
    // a single call adds at most one mismatch.
    void MapCountMismatch(std::size_t given, std::size_t types, std::size_t maps) override
    {
        if (given != BoundedCount(types, maps))
            ++m_faults.countMismatches;
    }
    void CodeCountMismatch(std::size_t /*map*/, std::size_t /*given*/, std::size_t /*held*/) override
    {
        ++m_faults.countMismatches;
    }
    void EntryCountMismatch(std::size_t /*map*/, std::size_t /*given*/, std::size_t /*held*/) override
    {
        ++m_faults.countMismatches;
    }
    void ForeignFeature(std::size_t /*map*/, std::size_t /*entry*/, ReferenceType /*type*/) override
    {
        ++m_faults.features;
    }

private:
    WalkFaults& m_faults;
};

}  // namespace

NDSLandmarkTile::NDSLandmarkTile(NDSTileImpl* pTile) : NDSBuildingBlock(pTile) {}

NDSLandmarkTile::~NDSLandmarkTile()
{
    Free();
}

// Drops records and raw data alike and clears the released flag, which leaves the tile as if
// nothing had been set. Record pointers taken from the stores must not be used afterwards.
int NDSLandmarkTile::Free()
{
    m_stSigns.Free();
    m_stMarkings.Free();
    m_stTrafficLights.Free();
    m_stPoles.Free();
    m_stWalls.Free();
    m_pRawSign.reset();
    m_pRawMarking.reset();
    m_pRawTrafficLight.reset();
    m_pRawPole.reset();
    m_pRawWall.reset();
    m_bRawReleased = false;
    return 0;
}

// Keeps the parsed records. The flag is raised only if at least one raw tile was held, so a call
// on a tile without raw data does not mark it as released. One flag serves all five kinds.
void NDSLandmarkTile::ReleaseRaw()
{
    if (!m_pRawSign && !m_pRawMarking && !m_pRawTrafficLight && !m_pRawPole && !m_pRawWall)
        return;
    m_pRawSign.reset();
    m_pRawMarking.reset();
    m_pRawTrafficLight.reset();
    m_pRawPole.reset();
    m_pRawWall.reset();
    m_bRawReleased = true;
}

// Takes the tile by value and moves it on, so a caller that passes an rvalue pays for no deep
// copy. A second call replaces the raw tile held before but leaves the records already parsed from
// it in the store.
int NDSLandmarkTile::SetRawData4LandmarkSignTile(LandmarkTile tile)
{
    m_pRawSign.reset(new LandmarkTile(std::move(tile)));
    return 0;
}

int NDSLandmarkTile::SetRawData4LandmarkMarkingTile(LandmarkTile tile)
{
    m_pRawMarking.reset(new LandmarkTile(std::move(tile)));
    return 0;
}

int NDSLandmarkTile::SetRawData4LandmarkTrafficLightTile(LandmarkTile tile)
{
    m_pRawTrafficLight.reset(new LandmarkTile(std::move(tile)));
    return 0;
}

int NDSLandmarkTile::SetRawData4LandmarkPoleTile(LandmarkTile tile)
{
    m_pRawPole.reset(new LandmarkTile(std::move(tile)));
    return 0;
}

int NDSLandmarkTile::SetRawData4LandmarkWallTile(LandmarkTile tile)
{
    m_pRawWall.reset(new LandmarkTile(std::move(tile)));
    return 0;
}

// Passes the released flag along with the pointer, since after ReleaseRaw the null pointer alone
// no longer tells whether the data had been there.
bool NDSLandmarkTile::IsLoadSignTile(MAP_APPLICATION app) const
{
    return IsLoad(m_pRawSign.get(), app, MAP_CONTENT_LANDMARK, m_bRawReleased);
}

bool NDSLandmarkTile::IsLoadMarkingTile(MAP_APPLICATION app) const
{
    return IsLoad(m_pRawMarking.get(), app, MAP_CONTENT_LANDMARK, m_bRawReleased);
}

bool NDSLandmarkTile::IsLoadLandmarkTrafficLightTile(MAP_APPLICATION app) const
{
    return IsLoad(m_pRawTrafficLight.get(), app, MAP_CONTENT_LANDMARK, m_bRawReleased);
}

bool NDSLandmarkTile::IsLoadLandmarkPoleTile(MAP_APPLICATION app) const
{
    return IsLoad(m_pRawPole.get(), app, MAP_CONTENT_LANDMARK, m_bRawReleased);
}

bool NDSLandmarkTile::IsLoadLandmarkWallTile(MAP_APPLICATION app) const
{
    return IsLoad(m_pRawWall.get(), app, MAP_CONTENT_LANDMARK, m_bRawReleased);
}

// Asks for markings and signs only; traffic lights, poles and walls have no say in the answer.
bool NDSLandmarkTile::IsLoadLandmark(MAP_APPLICATION app) const
{
    return IsLoadMarkingTile(app) || IsLoadSignTile(app);
}

// A kind without raw data makes its own parse call return -1. That result is dropped here, so a
// tile holding only some of the kinds still gives 0.
int NDSLandmarkTile::Parse(MAP_APPLICATION /*app*/)
{
    ParseSign();
    ParseMarking();
    ParseTrafficLight();
    ParsePole();
    ParseWall();
    return 0;
}

// Gives -1 when no raw sign tile is held and 0 once the walk has run, even if it skipped entries.
int NDSLandmarkTile::ParseSign()
{
    return Walk(m_pRawSign.get(), m_stSigns);
}

int NDSLandmarkTile::ParseMarking()
{
    return Walk(m_pRawMarking.get(), m_stMarkings);
}

int NDSLandmarkTile::ParseTrafficLight()
{
    return Walk(m_pRawTrafficLight.get(), m_stTrafficLights);
}

int NDSLandmarkTile::ParsePole()
{
    return Walk(m_pRawPole.get(), m_stPoles);
}

int NDSLandmarkTile::ParseWall()
{
    return Walk(m_pRawWall.get(), m_stWalls);
}

// Visits the entries of the attribute maps in turn and makes one record per landmark. Record picks
// the Kind specialisation, and Key follows from the store; it has to be constructible from the
// tile id and a 16-bit running index.
template <class Record, class Key>
int NDSLandmarkTile::Walk(const LandmarkTile* pRaw, DMFlatOwnedStore<Key, Record>& store)
{
    if (pRaw == nullptr)
        return -1;
    const int iTile = GetKey();
    WalkFaults faults;
    // The parser is asked for only once there is something to convert.
    NDSParser* pParser = nullptr;
    auto parser = [&pParser]() -> NDSParser& {
        if (pParser == nullptr)
            pParser = GetSingleton4NDSParser();
        return *pParser;
    };
    unsigned short usNext = 0;  // wraps after 65536 records: later keys are taken

    LandmarkMapWalk(faults).Walk(pRaw->landmarkLayer.attributeMapList, [&](const NDSAttributeMapEntry& entry) {
        // The link reference and the direction come from the entry's feature, so all landmarks of
        // the entry share them.
        const AdasAttrKey linkReference = AdasKeyOf(iTile, entry.m_feature);
        const unsigned char ucDirection = entry.m_feature.m_bPositive ? 1 : 0;

        // The records this entry made so far; masks and sign positions
        // later in the entry go to them.
        std::vector<Record*> made;
        const std::vector<AttributeValue>& values = entry.m_values;
        // Values pair with type codes by position, so those beyond the last code cannot be
        // interpreted. With 5 values and 3 codes, 2 are counted here and the loop reads indices 0
        // to 2.
        if (values.size() > entry.m_codes)
            faults.uncodedValues += values.size() - entry.m_codes;
        for (std::size_t k = 0; k < values.size() && k < entry.m_codes; ++k)
        {
            // Indexing by k relies on m_codes staying within the length of attributeTypeCodes.
            const KitCode code = entry.m_type.attributeTypeCodes[k];
            const AttributeValue& value = values[k];
            if (code == Kind<Record>::CODE)
            {
                const LandmarkList* pList = Kind<Record>::List(value);
                if (pList == nullptr)
                {
                    ++faults.wrongValues;
                    continue;
                }
                // The stored count and the real list length may differ; the bounded count keeps
                // the index below inside the list. A count of 5 over 3 landmarks reads 3 and adds
                // one mismatch.
                const std::size_t numLandmarks =
                    BoundedCount(pList->numLandmarks, pList->landmarks.size(), faults.countMismatches);
                for (std::size_t l = 0; l < numLandmarks; ++l)
                {
                    const nds::landmark::main::Landmark& landmark = pList->landmarks[l];
                    const Key key(iTile, usNext);
                    // usNext moves on only after an insert, so once a key is taken, the remaining
                    // landmarks of this walk are counted as unstored too. With 65540 landmarks and
                    // an empty store, indices 0 to 65535 are stored, usNext wraps to 0 and the
                    // last 4 are dropped.
                    if (store.Find(key) != nullptr)
                    {
                        ++faults.unstored;
                        continue;
                    }
                    std::unique_ptr<Record> pNew(new Record());
                    pNew->SetKey(key);
                    pNew->SetLinkReference(linkReference);
                    pNew->SetDirection(ucDirection);
                    CMPoint position;
                    parser().ParseVector3DViaTileCenter(landmark.position, position, *this);
                    // Has to come before Convert: the foot and top of a pole, for example, are
                    // measured from the landmark's position.
                    pNew->SetPosition(position);
                    // Only the first details object is used. A landmark without details is still
                    // stored with the defaults of its kind, such as sign type 255 for a sign.
                    if (!landmark.details.empty())
                        Kind<Record>::Convert(parser(), landmark.details.front(), *pNew, *this);
                    pNew->SetConfidenceLevel(landmark.confidenceLevel);
                    // The store takes ownership and pNew is empty from here on, so the returned
                    // pointer is the one to remember for later values of the entry.
                    Record* pRecord = store.Insert(key, std::move(pNew));
                    ++usNext;
                    made.push_back(pRecord);
                }
            }
            else if (code == KitCode::LANE_RANGE_MASK)
            {
                // The mask reaches only records made by earlier values of the same entry. In the
                // order list, mask, list, the second list's records get none.
                const nds::lane::attrdefs::LaneRangeMask* pMask = value.laneRangeMask();
                if (pMask == nullptr)
                {
                    ++faults.wrongValues;
                    continue;
                }
                // Each record takes its own copy of the mask.
                for (Record* pRecord : made)
                {
                    // A record deletes its mask when it is destroyed, so a shared one would be
                    // deleted more than once. If the entry holds a second mask, SetLaneRangeMask
                    // releases the first copy.
                    NDSLaneRangeMask* pCopy = new NDSLaneRangeMask();
                    parser().ParseLaneRangeMask(*pMask, *pCopy);
                    pRecord->SetLaneRangeMask(pCopy);
                }
            }
            else if (code == KitCode::SIGN_POSITION)
            {
                // Only sign records have SetSignPosition, so the branch must be discarded at
                // compile time for the other kinds. For them the value is passed over without
                // being counted as a fault.
                if constexpr (std::is_same<Record, NDSLandMarkSign>::value)
                {
                    const auto* pPosition = value.signPosition();
                    if (pPosition == nullptr)
                    {
                        ++faults.wrongValues;
                        continue;
                    }
                    // Like the mask, the position goes to the signs made so far in this entry. It
                    // is cut to its low 8 bits.
                    for (Record* pRecord : made)
                        pRecord->SetSignPosition(static_cast<unsigned int>(*pPosition) & 0xFFu);
                }
            }
        }
    });
    // Logged after the whole walk, so many faults of one sort give one message with their total.
    faults.Log(iTile, Kind<Record>::NAME);
    return 0;
}
