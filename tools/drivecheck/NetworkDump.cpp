// Writes the demo map's road links, lanes and landmarks for the drive check.
#include "tools/drivecheck/NetworkDump.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "Common/CMMutex.h"
#include "Common/CMSize.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneNode.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"
#include "MapEngine/METile.h"
#include "MapEngine/METileStub.h"
#include "NDSReader/NDSLandmarkPole.h"
#include "NDSReader/NDSLandmarkTrafficLight.h"
#include "tools/drivecheck/JsonText.h"
#include "tools/ndsgen/RoadScenarios.h"

namespace drivecheck {

namespace {

// The demo's road nodes of level 13 and the box around them (degrees).
struct DemoExtent
{
    // The sides start inside out, so the first node taken sets all four of them. With no node
    // taken the box stays inside out.
    double dWest = 1e9, dEast = -1e9, dSouth = 1e9, dNorth = -1e9;
};

DemoExtent Extent()
{
    DemoExtent box;
    for (const ndsgen::RoadNode& node : ndsgen::DemoRoadNetwork().vecNodes)
    {
        // Nodes of other levels must not widen the box, as the scene built from it is a level-13
        // one.
        if (node.cLevel != 13)
            continue;
        box.dWest = std::min(box.dWest, node.dLon);
        box.dEast = std::max(box.dEast, node.dLon);
        box.dSouth = std::min(box.dSouth, node.dLat);
        box.dNorth = std::max(box.dNorth, node.dLat);
    }
    return box;
}

std::vector<GeoPoint> LineOf(const CMLine& line)
{
    std::vector<GeoPoint> vecPoints;
    for (int i = 0; i < line.getNumPoints(); ++i)
        vecPoints.push_back(GeoPoint{line.getX(i), line.getY(i)});
    return vecPoints;
}

// Writes one value, an array of [lon, lat] pairs, or [] for no points. Inside an object the caller
// has to write the key first.
void WriteLine(JsonText& json, const std::vector<GeoPoint>& vecPoints)
{
    json.OpenArray();
    for (const GeoPoint& point : vecPoints)
        json.Point(point.dLon, point.dLat);
    json.CloseArray();
}

// The five numbers are told apart only by their order: tile, link index, ordinal, lane group, lane
// index. Lanes and landmarks both use this form, so a landmark's "lanes" entries can be matched
// with the lanes' "key" values.
void WriteLaneKey(JsonText& json, const ME_LANE_LINK_KEY& key)
{
    const GeoLineKey& link = key.m_stSectionKey.m_stLinkKey;
    json.OpenArray()
        .Int(link.m_iTileId)
        .Int(link.m_usIndex)
        .Int(link.m_usOrdinal)
        .Int(key.m_stSectionKey.m_usLaneGroupId)
        .Int(key.m_ucIndex)
        .CloseArray();
}

void WriteConnector(JsonText& json, const char* szName, const MELaneNode* pNode)
{
    json.Key(szName).Open();
    // A lane end without a node gets the id -1 and no "at" member, so a reader has to test the id
    // before using the position.
    json.Key("id").Int(pNode != nullptr ? static_cast<long long>(pNode->GetKey()) : -1);
    if (pNode != nullptr)
        json.Key("at").Point(pNode->GetPosition().getX(), pNode->GetPosition().getY());
    json.Close();
}

void WriteSection(JsonText& json, const MELaneSection& section)
{
    json.Open();
    json.Key("group").Int(section.GetKey().m_usLaneGroupId);
    json.Key("along").Bool(section.GetPositiveLinkDirection());
    json.Key("dummy").Bool(section.IsDummy());
    json.Key("lanes").OpenArray();
    for (const MELaneLink* pLane : section.GetLaneLinks())
    {
        // Null lanes leave no gap in the array. A lane's place in it may therefore differ from its
        // index, which is the last number of its key.
        if (pLane == nullptr)
            continue;
        json.Open();
        json.Key("key");
        WriteLaneKey(json, pLane->GetKey());
        json.Key("length").Num(pLane->GetLength());
        json.Key("left").Bool(pLane->CanLeftChangeLane());
        json.Key("right").Bool(pLane->CanRightChangeLane());
        WriteConnector(json, "start", pLane->GetStartNode());
        WriteConnector(json, "end", pLane->GetEndNode());
        json.Key("centre");
        WriteLine(json, LineOf(pLane->GetCenterLine()));
        json.Close();
    }
    json.CloseArray();
    json.Close();
}

// Every lane of the scene that carries the landmark record, by record.
template <class Record>
void CollectHangers(const DMMapScene& scene, const DMAttributeVectorT<Record>* (MELaneLink::*list)() const,
                    std::map<const Record*, std::vector<ME_LANE_LINK_KEY>>& out)
{
    for (const auto& entry : scene.GetLaneLinks())
    {
        const MELaneLink* pLane = entry.second;
        // The member pointer picks which list is read, poles or traffic lights, so one loop serves
        // both kinds. A null lane is treated like a lane without a list.
        const DMAttributeVectorT<Record>* pList = pLane == nullptr ? nullptr : (pLane->*list)();
        if (pList == nullptr)
            continue;
        for (const Record* pRecord : *pList)
        {
            // Records are told apart by address, not by content. WriteLandmarks finds the lanes
            // only when the tile's table points to the very same object as the lane's list.
            if (pRecord != nullptr)
                out[pRecord].push_back(pLane->GetKey());
        }
    }
}

// The fields of one kind of landmark: a pole's type (the map's pole type,
// 1 a light pole); a traffic light has none.
void WriteKindFields(JsonText& json, const NDSLandmarkPole& pole)
{
    json.Key("type").Int(pole.GetType());
}

// Does nothing, but has to exist: WriteLandmarks calls WriteKindFields for either record type, and
// overloading picks the version.
void WriteKindFields(JsonText&, const NDSLandmarkTrafficLight&) {}

// Adds objects to an array the caller has already opened. It runs once per tile and kind, and the
// writer's comma state carries over between calls, so all the landmarks form one flat array.
template <class Record>
void WriteLandmarks(JsonText& json, const char* szKind, const DMFlatMap<TileFeatureIndex, Record*>& records,
                    const std::map<const Record*, std::vector<ME_LANE_LINK_KEY>>& hangers)
{
    for (const auto& entry : records)
    {
        const Record* pRecord = entry.second;
        // The position is written as it stands, without conversion, so only records that report
        // WGS coordinates are taken.
        if (pRecord == nullptr || !pRecord->IsWgs())
            continue;
        json.Open();
        json.Key("kind").Str(szKind);
        WriteKindFields(json, *pRecord);
        json.Key("at").Point(pRecord->GetPosition().getX(), pRecord->GetPosition().getY());
        json.Key("link").OpenArray().Int(pRecord->GetLinkReference().m_iTileId).Int(pRecord->GetLinkID()).CloseArray();
        json.Key("lanes").OpenArray();
        const auto it = hangers.find(pRecord);
        // A landmark that no lane carries is still written, with an empty "lanes" array.
        if (it != hangers.end())
        {
            for (const ME_LANE_LINK_KEY& key : it->second)
                WriteLaneKey(json, key);
        }
        json.CloseArray();
        json.Close();
    }
}

}  // namespace

DemoScene::DemoScene()
{
    const DemoExtent box = Extent();
    // A tile and a half of margin around the nodes on every side.
    const double dMargin = 1.5 * 360.0 / (1 << 14);
    // The margin counts twice in the size because the scene is centred on the middle of the box.
    // One margin is 1.5 * 360 / 16384, about 0.033 degrees, so nodes spanning 0.10 degrees give a
    // width of about 0.166.
    m_pScene = DM_AllocMapScene(MAP_APP_HP, 13,
                                CMSize(box.dEast - box.dWest + 2 * dMargin, box.dNorth - box.dSouth + 2 * dMargin));
    m_pScene->MoveTo(CMPoint(0.5 * (box.dWest + box.dEast), 0.5 * (box.dSouth + box.dNorth)));
}

DemoScene::~DemoScene()
{
    // Pointers handed out by Get() must not be used after this. Copying is deleted, so no second
    // object frees the same scene.
    DM_FreeMapScene(m_pScene);
}

std::vector<GeoPoint> DemoScene::LinkLine(const GeoLineKey& key) const
{
    // WriteNetwork calls this method while it holds the same mutex, so the mutex has to let one
    // thread lock it again.
    CMAutoMutex guard(DMMapScene::ms_mtxAccessMapData);
    std::vector<GeoPoint> vecPoints;
    const GeoLineKey whole(key.m_iTileId, key.m_usIndex, 0);
    const int iDiffId = m_pScene->GetLinkDiffId(whole);
    // The diff id is the number of the last piece: 2 reads pieces 0, 1 and 2, while a negative
    // value still tries piece 0. The pieces must be taken in rising order for the points to follow
    // the link.
    for (int k = 0; k <= std::max(0, iDiffId); ++k)
    {
        MELink* pPiece = m_pScene->FindLink(GeoLineKey(key.m_iTileId, key.m_usIndex, static_cast<unsigned short>(k)));
        if (pPiece == nullptr)
            continue;
        for (const GeoPoint& point : LineOf(*pPiece->GetShapePoints()))
        {
            // Drops a point equal to the one before it, so pieces A-B and B-C join as A, B, C. The
            // comparison is exact; ends that differ even slightly are both kept.
            if (vecPoints.empty() || vecPoints.back().dLon != point.dLon || vecPoints.back().dLat != point.dLat)
                vecPoints.push_back(point);
        }
    }
    return vecPoints;
}

std::string DemoNodeName(const GeoPoint& point)
{
    // Built on the first call and kept, since WriteNetwork asks for two names per link.
    static const ndsgen::RoadNetwork network = ndsgen::DemoRoadNetwork();
    for (const ndsgen::RoadNode& node : network.vecNodes)
    {
        // The first level-13 node in network order that is nearer than 3 m wins, even if a later
        // one is closer.
        if (node.cLevel == 13 && SegmentMetres(point, GeoPoint{node.dLon, node.dLat}) < 3.0)
            return node.strName;
    }
    return std::string();
}

bool WriteNetwork(const DemoScene& scene, const std::string& strFile)
{
    // One lock spans the whole dump, because record addresses gathered from the lanes are looked
    // up again when the tiles are written.
    CMAutoMutex guard(DMMapScene::ms_mtxAccessMapData);
    const DMMapScene& map = *scene.Get();
    JsonText json;
    json.Open();
    json.Key("links").OpenArray();
    std::set<std::pair<int, unsigned short>> done;
    for (const auto& entry : map.GetLinks())
    {
        const GeoLineKey& key = entry.first;
        const MELink* pLink = entry.second;
        // The scene lists links by piece, so pieces (T, 5, 0) and (T, 5, 1) would give link 5
        // twice; the set lets only the first through. The null test comes first so that an empty
        // entry does not mark its link as done.
        if (pLink == nullptr || key.m_usIndex == 0xFFFF || !done.insert({key.m_iTileId, key.m_usIndex}).second)
            continue;
        const GeoLineKey whole(key.m_iTileId, key.m_usIndex, 0);
        MELink* pWhole = const_cast<DMMapScene&>(map).FindLink(whole);
        if (pWhole == nullptr)
            continue;
        const std::vector<GeoPoint> vecLine = scene.LinkLine(whole);
        // Taking the front and back points below needs a line that is not empty.
        if (vecLine.size() < 2)
            continue;
        const std::string strFrom = DemoNodeName(vecLine.front());
        const std::string strTo = DemoNodeName(vecLine.back());
        json.Open();
        json.Key("key").OpenArray().Int(whole.m_iTileId).Int(whole.m_usIndex).CloseArray();
        // The name joins both end nodes in the line's direction, "T11" and "E2" giving "T11E2". If
        // either end has no name, the whole name is empty.
        json.Key("name").Str(strFrom.empty() || strTo.empty() ? std::string() : strFrom + strTo);
        // Travel direction, length, motorway flag and type are read from piece 0, whereas the line
        // and the sections draw on all pieces found.
        json.Key("travel").Int(pWhole->GetTravelDirection());
        json.Key("length").Num(pWhole->GetLength());
        json.Key("motorway").Bool(pWhole->IsMotorway());
        json.Key("type").Int(pWhole->GetLinkType());
        json.Key("line");
        WriteLine(json, vecLine);
        // The lane sections of every piece of the link, each once.
        json.Key("sections").OpenArray();
        std::set<ME_LANE_SECTION_KEY> sections;
        const int iDiffId = std::max(0, const_cast<DMMapScene&>(map).GetLinkDiffId(whole));
        for (int k = 0; k <= iDiffId; ++k)
        {
            const MELink* pPiece =
                const_cast<DMMapScene&>(map).FindLink(GeoLineKey(whole.m_iTileId, whole.m_usIndex,
                                                                 static_cast<unsigned short>(k)));
            if (pPiece == nullptr)
                continue;
            for (const auto* pList : {&pPiece->GetPositiveLaneSections(), &pPiece->GetOppositeLaneSections()})
            {
                for (const MELaneSection* pSection : *pList)
                {
                    // Several pieces may list the same section, so its key decides whether it has
                    // been written. The set is new for each link.
                    if (pSection != nullptr && sections.insert(pSection->GetKey()).second)
                        WriteSection(json, *pSection);
                }
            }
        }
        json.CloseArray();
        json.Close();
    }
    json.CloseArray();

    json.Key("landmarks").OpenArray();
    std::map<const NDSLandmarkPole*, std::vector<ME_LANE_LINK_KEY>> poles;
    std::map<const NDSLandmarkTrafficLight*, std::vector<ME_LANE_LINK_KEY>> lights;
    // Both maps are filled from the lanes of the whole scene before any tile is visited, so a
    // landmark also gets lanes that belong to other tiles.
    CollectHangers(map, &MELaneLink::GetLandmarkPoles, poles);
    CollectHangers(map, &MELaneLink::GetLandmarkTrafficLights, lights);
    for (const auto& entry : map.GetTiles())
    {
        // An entry may have no stub, or a stub without a tile; either is passed over.
        const METile* pTile = entry.second == nullptr ? nullptr : entry.second->GetMeTile();
        if (pTile == nullptr)
            continue;
        WriteLandmarks(json, "pole", pTile->GetPoles(), poles);
        WriteLandmarks(json, "light", pTile->GetTrafficLights(), lights);
    }
    json.CloseArray();
    json.Close();

    // The text is complete before the file is opened, which empties an existing one. If opening
    // fails, the write does nothing and the result is false.
    std::ofstream file(strFile);
    file << json.Text() << "\n";
    return static_cast<bool>(file);
}

}  // namespace drivecheck
