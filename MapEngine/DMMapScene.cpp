#include "MapEngine/DMMapScene.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Common/CMPolygon.h"
#include "Common/CMTile.h"
#include "Common/log/CMLog.h"
#include "MapEngine/DMDataManager.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneNode.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "MapEngine/METile.h"
#include "MapEngine/METileStub.h"
#include "RouteCalculation/RCResult.h"

CMMutex DMMapScene::ms_mtxAccessMapData;

namespace {

// NDS units per degree as the window computation uses it: the integer part
// of 2^32 / 360.
constexpr double SCENE_NDS_PER_DEGREE = 11930464.0;
// Metres per degree for a viewport given in metres.
constexpr double METRES_PER_DEGREE = 111000.0;

log4cplus::Logger Logger()
{
    return GetSubLogger("MapEngine");
}

// Truncation toward zero to a signed 32-bit integer; a value outside that
// range, or NaN, becomes -2^31 (as the tile numbering treats coordinates).
std::int32_t TruncToInt32(double value)
{
    if (!(value >= -2147483648.0 && value < 2147483648.0))
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

// One scene table kept up to date tile by tile, with the same contents as a
// rebuild that enters the window tiles in tile-id order and keeps the first
// object under a key: a key that several tabled tiles hold shows the object
// of the smallest tile id. Such keys are rare (virtual nodes where a route
// link crosses a border, a lane connector two tiles share); their holders
// are recorded, all of them, so that a leaving holder hands the key on
// without a search. MapOf gives a tile's map of the table's objects (null
// when the tile has none). The nodes of erased entries are reused by the
// entries that come in.
template <class K, class V, class MapOf>
class TableUpdate
{
public:
    typedef std::map<K, V*> Table;
    typedef std::map<K, std::vector<std::pair<int, V*>>> Holders;

    TableUpdate(Table& table, Holders& holders, MapOf mapOf) : m_table(table), m_holders(holders), m_mapOf(mapOf) {}

    // Erases the entries of the tile; a key another tabled tile holds as
    // well passes to the next holder.
    void Erase(int iTile, const METile& tile)
    {
        const auto* pMap = m_mapOf(tile);
        if (pMap == nullptr)
            return;
        for (const auto& entry : *pMap)
        {
            typename Table::iterator it = m_table.find(entry.first);
            if (it == m_table.end())
                continue;
            if (!m_holders.empty())
            {
                typename Holders::iterator holders = m_holders.find(entry.first);
                if (holders != m_holders.end())
                {
                    PassOn(it, holders, iTile);
                    continue;
                }
            }
            // An object the tile gained after its entries came in is not in
            // the table.
            if (it->second == entry.second)
                m_vecSpare.push_back(m_table.extract(it));
        }
    }

    // Enters the entries of the tile; tabled gives the tiles whose entries
    // the table holds (by tile id, each with its METile in pTile), to find
    // the holder of a key the table has already.
    template <class Tabled>
    void Enter(int iTile, const METile& tile, const Tabled& tabled)
    {
        const auto* pMap = m_mapOf(tile);
        if (pMap == nullptr)
            return;
        typename Table::iterator hint = m_table.end();
        for (const auto& entry : *pMap)
        {
            typename Table::iterator it;
            bool bInserted = false;
            if (!m_vecSpare.empty())
            {
                typename Table::node_type node = std::move(m_vecSpare.back());
                m_vecSpare.pop_back();
                node.key() = entry.first;
                node.mapped() = entry.second;
                it = m_table.insert(hint, std::move(node));
                bInserted = node.empty();
                if (!bInserted)
                    m_vecSpare.push_back(std::move(node));
            }
            else
            {
                const std::size_t before = m_table.size();
                it = m_table.emplace_hint(hint, entry.first, entry.second);
                bInserted = m_table.size() != before;
            }
            hint = std::next(it);
            if (bInserted || it->second == entry.second)
                continue;
            typename Holders::iterator holders = m_holders.find(entry.first);
            if (holders == m_holders.end())
            {
                const int iHolder = HolderOf(entry.first, it->second, tabled);
                holders = m_holders.emplace(entry.first, typename Holders::mapped_type{{iHolder, it->second}}).first;
            }
            if (iTile < WinnerOf(holders->second, it->second))
                it->second = entry.second;
            holders->second.emplace_back(iTile, entry.second);
        }
    }

private:
    // The tile id of the holder whose object the table shows.
    static int WinnerOf(const std::vector<std::pair<int, V*>>& holders, const V* pShown)
    {
        for (const auto& holder : holders)
        {
            if (holder.second == pShown)
                return holder.first;
        }
        return INT_MAX;
    }

    // The leaving tile's hold on the key ends; when the table showed its
    // object, the holder of the smallest tile id left takes the key.
    void PassOn(typename Table::iterator it, typename Holders::iterator holders, int iTile)
    {
        std::vector<std::pair<int, V*>>& list = holders->second;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [iTile](const std::pair<int, V*>& holder) { return holder.first == iTile; }),
                   list.end());
        if (list.empty())
        {
            m_vecSpare.push_back(m_table.extract(it));
            m_holders.erase(holders);
            return;
        }
        if (WinnerOf(list, it->second) == INT_MAX)
            it->second = std::min_element(list.begin(), list.end())->second;
        if (list.size() == 1)
            m_holders.erase(holders);
    }

    // The tabled tile that holds the object under the key.
    template <class Tabled>
    int HolderOf(const K& key, const V* pObject, const Tabled& tabled) const
    {
        for (const auto& entry : tabled)
        {
            const auto* pMap = m_mapOf(*entry.second.pTile);
            if (pMap == nullptr)
                continue;
            const auto found = pMap->find(key);
            if (found != pMap->end() && found->second == pObject)
                return entry.first;
        }
        LOG4CPLUS_ERROR(Logger(), "map scene: a table entry belongs to no tile of the window; it counts as the last");
        return INT_MAX;
    }

    Table& m_table;
    Holders& m_holders;
    MapOf m_mapOf;
    std::vector<typename Table::node_type> m_vecSpare;
};

template <class K, class V, class MapOf>
TableUpdate<K, V, MapOf> MakeTableUpdate(std::map<K, V*>& table, std::map<K, std::vector<std::pair<int, V*>>>& holders,
                                         MapOf mapOf)
{
    return TableUpdate<K, V, MapOf>(table, holders, mapOf);
}

}  // namespace

DMMapScene::DMMapScene(MAP_APPLICATION app, unsigned char level, const CMSize& viewport, DMTileSource* pSource)
    : m_cLevel(static_cast<signed char>(level)),
      m_szExtention(viewport),
      m_eApplication(app),
      m_pTileSource(pSource),
      m_cBoxLevel(static_cast<signed char>(level))
{
}

DMMapScene::~DMMapScene()
{
    Free();
}

DMTileSource* DMMapScene::GetTileSource() const
{
    return m_pTileSource != nullptr ? m_pTileSource : GetSingleton4DataManager();
}

void DMMapScene::ReturnStubs(DMStore<int, METileStub>& stubs)
{
    if (!stubs.GetData().empty())
        GetTileSource()->UnloadTiles(MAP_APP_NONE, stubs.GetData());
    stubs.Clear();
}

int DMMapScene::Free()
{
    CMAutoMutex guard(ms_mtxAccessMapData);
    ClearTables();
    ReturnStubs(m_stExternalTiles);
    ReturnStubs(m_stTiles);
    m_rctBox.Init();
    return 0;
}

int DMMapScene::SetLevel(signed char level)
{
    m_cLevel = level;
    return 0;
}

int DMMapScene::SetViewport(const CMSize& viewport)
{
    m_szExtention = viewport;
    return 0;
}

int DMMapScene::SetViewport(unsigned int width, unsigned int height)
{
    m_szExtention = CMSize(width / METRES_PER_DEGREE, height / METRES_PER_DEGREE);
    return 0;
}

CMRect DMMapScene::WindowAt(const CMPoint& point, const CMSize& viewport, signed char level)
{
    if (level < 0 || level > 15)
        return CMRect();
    const double dWidth = viewport.Width() * SCENE_NDS_PER_DEGREE;
    const double dHeight = viewport.Height() * SCENE_NDS_PER_DEGREE;
    CMPoint centre(point);
    centre.WGS2NDS();
    const double dTileWidth = static_cast<double>(TruncToInt32(GetTileWidthNDS(level)));
    const double dTileHeight = static_cast<double>(TruncToInt32(GetTileHeightNDS(level)));

    // Snap the viewport outwards to whole tiles.
    const double dMinX = TruncToInt32(dTileWidth * std::floor((centre.getX() - dWidth / 2) / dTileWidth));
    double dMaxX = TruncToInt32(dTileWidth * std::ceil((centre.getX() + dWidth / 2) / dTileWidth));
    const double dMinY = TruncToInt32(dTileHeight * std::floor((centre.getY() - dHeight / 2) / dTileHeight));
    double dMaxY = TruncToInt32(dTileHeight * std::ceil((centre.getY() + dHeight / 2) / dTileHeight));
    if (dMaxX - dMinX == 0)
        dMaxX = dMinX + dTileWidth;
    if (dMaxY - dMinY == 0)
        dMaxY = dMinY + dTileHeight;
    OGREnvelope envelope;
    envelope.MinX = dMinX;
    envelope.MaxX = dMaxX;
    envelope.MinY = dMinY;
    envelope.MaxY = dMaxY;
    return CMRect(envelope);
}

int DMMapScene::MoveTo(const CMPoint& point)
{
    if (m_cLevel < 0 || m_cLevel > 15)
    {
        LOG4CPLUS_ERROR_FMT(Logger(), "map scene of application %d: level %d is no NDS level; not moved",
                            static_cast<int>(m_eApplication), static_cast<int>(m_cLevel));
        return -1;
    }

    CMAutoMutex guard(ms_mtxAccessMapData);
    const CMRect box = WindowAt(point, m_szExtention, m_cLevel);
    const double dTileWidth = static_cast<double>(TruncToInt32(GetTileWidthNDS(m_cLevel)));
    const double dTileHeight = static_cast<double>(TruncToInt32(GetTileHeightNDS(m_cLevel)));
    const double dMinX = box.Left();
    const double dMinY = box.Buttom();
    // A level change reloads even when the snapped box happens to be equal.
    if (box == m_rctBox && m_cBoxLevel == m_cLevel)
        return 0;

    // The line is made only for a move that loads (a move within the same
    // tiles prints nothing).
    std::string line;
    char buffer[160];
    std::snprintf(buffer, sizeof(buffer), "DMMapScene::MoveTo(%d): pt(%f,%f) m_szExtention(%f, %f) ",
                  static_cast<int>(m_eApplication), point.getX(), point.getY(), m_szExtention.Width(),
                  m_szExtention.Height());
    line = buffer;
    std::snprintf(buffer, sizeof(buffer), "m_rctBox(%f, %f, %f, %f) ", box.Left(), box.Right(), box.Buttom(),
                  box.Top());
    line += buffer;
    const int iCols = static_cast<int>(box.Width() / dTileWidth);
    const int iRows = static_cast<int>(box.Height() / dTileHeight);
    std::snprintf(buffer, sizeof(buffer), "uiCol(%d) uiRow(%d) ", iCols, iRows);
    line += buffer;
    std::set<int> ids;
    for (int i = 0; i < iRows; ++i)
    {
        for (int j = 0; j < iCols; ++j)
        {
            const CMPoint corner(dMinX + j * dTileWidth, dMinY + i * dTileHeight);
            const int iTileId = corner.GetTileId(m_cLevel);
            ids.insert(iTileId);
            std::snprintf(buffer, sizeof(buffer), "tid(%d) ", iTileId);
            line += buffer;
        }
    }
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);

    m_rctBox = box;
    m_cBoxLevel = m_cLevel;
    // External tiles first, then the new window before the old one goes, so
    // that tiles of both windows stay loaded.
    ReturnStubs(m_stExternalTiles);
    DMStore<int, METileStub> fresh;
    GetTileSource()->LoadTiles(m_eApplication, ids, fresh.GetData());
    // The old stubs still hold the leaving tiles while their entries go.
    UpdateTables(fresh.GetData());
    m_stTiles.GetData().swap(fresh.GetData());
    for (const auto& entry : m_stTiles.GetData())
    {
        if (entry.second != nullptr)
            entry.second->SetMapScene(this);
    }
    ReturnStubs(fresh);
    return 0;
}

int DMMapScene::LoadTiles(std::set<int>& /*ids*/)
{
    return 0;
}

void DMMapScene::ClearTables()
{
    m_stLinks.Clear();
    m_stNodes.Clear();
    m_stLaneSections.Clear();
    m_stLaneLinks.Clear();
    m_stLaneNodes.Clear();
    m_stLaneBoundaries.Clear();
    m_stGridLinks.Clear();
    m_stGridBoundaries.Clear();
    m_mapTabled.clear();
    m_mapLinkHolders.clear();
    m_mapNodeHolders.clear();
    m_mapLaneSectionHolders.clear();
    m_mapLaneLinkHolders.clear();
    m_mapLaneNodeHolders.clear();
    m_mapLaneBoundaryHolders.clear();
    m_mapGridLinkHolders.clear();
    m_mapGridBoundaryHolders.clear();
}

void DMMapScene::UpdateTables(const TileStubMap& window)
{
    auto links = MakeTableUpdate(m_stLinks.GetData(), m_mapLinkHolders,
                                 [](const METile& tile) { return &tile.GetLinks(); });
    auto nodes = MakeTableUpdate(m_stNodes.GetData(), m_mapNodeHolders,
                                 [](const METile& tile) { return &tile.GetNodes(); });
    auto sections = MakeTableUpdate(m_stLaneSections.GetData(), m_mapLaneSectionHolders,
                                    [](const METile& tile) { return tile.GetLaneSections(); });
    auto laneLinks = MakeTableUpdate(m_stLaneLinks.GetData(), m_mapLaneLinkHolders,
                                     [](const METile& tile) { return tile.GetLaneLinks(); });
    auto laneNodes = MakeTableUpdate(m_stLaneNodes.GetData(), m_mapLaneNodeHolders,
                                     [](const METile& tile) { return tile.GetLaneNodes(); });
    auto boundaries = MakeTableUpdate(m_stLaneBoundaries.GetData(), m_mapLaneBoundaryHolders,
                                      [](const METile& tile) { return tile.GetLaneBoundaries(); });
    auto gridLinks = MakeTableUpdate(m_stGridLinks.GetData(), m_mapGridLinkHolders,
                                     [](const METile& tile) { return tile.GetGridLinks(); });
    auto gridBoundaries = MakeTableUpdate(m_stGridBoundaries.GetData(), m_mapGridBoundaryHolders,
                                          [](const METile& tile) { return tile.GetGridBoundaries(); });

    // A tabled tile stays when the window shows the same tile object and no
    // transform for another application has added to it since its entries
    // came in; the others go before anything comes in.
    for (auto it = m_mapTabled.begin(); it != m_mapTabled.end();)
    {
        const auto stub = window.find(it->first);
        const METile* pNow = stub == window.end() || stub->second == nullptr ? nullptr : stub->second->GetMeTile();
        if (pNow == it->second.pTile && pNow->GetTransformedContents() == it->second.uiContents)
        {
            ++it;
            continue;
        }
        const METile& tile = *it->second.pTile;
        links.Erase(it->first, tile);
        nodes.Erase(it->first, tile);
        sections.Erase(it->first, tile);
        laneLinks.Erase(it->first, tile);
        laneNodes.Erase(it->first, tile);
        boundaries.Erase(it->first, tile);
        gridLinks.Erase(it->first, tile);
        gridBoundaries.Erase(it->first, tile);
        it = m_mapTabled.erase(it);
    }

    for (const auto& entry : window)
    {
        const METile* pTile = entry.second == nullptr ? nullptr : entry.second->GetMeTile();
        if (pTile == nullptr || m_mapTabled.count(entry.first) != 0)
            continue;
        links.Enter(entry.first, *pTile, m_mapTabled);
        nodes.Enter(entry.first, *pTile, m_mapTabled);
        sections.Enter(entry.first, *pTile, m_mapTabled);
        laneLinks.Enter(entry.first, *pTile, m_mapTabled);
        laneNodes.Enter(entry.first, *pTile, m_mapTabled);
        boundaries.Enter(entry.first, *pTile, m_mapTabled);
        gridLinks.Enter(entry.first, *pTile, m_mapTabled);
        gridBoundaries.Enter(entry.first, *pTile, m_mapTabled);
        m_mapTabled.emplace(entry.first, TabledTile{pTile, pTile->GetTransformedContents()});
    }
}

bool DMMapScene::UpdateGrownTiles()
{
    CMAutoMutex guard(ms_mtxAccessMapData);
    for (const auto& entry : m_mapTabled)
    {
        if (entry.second.pTile->GetTransformedContents() != entry.second.uiContents)
        {
            UpdateTables(m_stTiles.GetData());
            return true;
        }
    }
    return false;
}

void DMMapScene::RestatisticsTiles()
{
    CMAutoMutex guard(ms_mtxAccessMapData);
    ClearTables();
    UpdateTables(m_stTiles.GetData());
    for (const auto& entry : m_stTiles.GetData())
    {
        if (entry.second != nullptr)
            entry.second->SetMapScene(this);
    }
}

METileStub* DMMapScene::FindTile(int id) const
{
    if (METileStub* pStub = m_stTiles.Find(id))
        return pStub;
    return m_stExternalTiles.Find(id);
}

METileStub* DMMapScene::FindStubOf(const METile* pTile) const
{
    METileStub* pStub = FindTile(pTile->GetKey());
    return pStub != nullptr && pStub->GetMeTile() == pTile ? pStub : nullptr;
}

int DMMapScene::InsertExternalTile(METileStub* pStub)
{
    if (pStub == nullptr)
        return -1;
    const int iTileId = pStub->GetKey();
    if (pStub->GetMeTile() == nullptr || FindTile(iTileId) != nullptr)
    {
        // Kept by nobody otherwise: its reference would hold the tile forever.
        LOG4CPLUS_ERROR_FMT(Logger(), "map scene: a stub of tile %d that the scene %s is given back", iTileId,
                            pStub->GetMeTile() == nullptr ? "cannot use" : "already holds");
        std::map<int, METileStub*> extra{{iTileId, pStub}};
        GetTileSource()->UnloadTiles(MAP_APP_NONE, extra);
        return -1;
    }
    m_stExternalTiles.Insert(iTileId, pStub);
    return 0;
}

MELink* DMMapScene::FindLink(const GeoLineKey& key)
{
    MELink* pLink = m_stLinks.Find(key);
    if (pLink == nullptr || !pLink->IsVirtual() || m_eApplication != MAP_APP_RC)
        return pLink;

    // A piece stands for its whole route link, which may lie outside the
    // window: the key carries the route link's tile.
    const GeoLineKey base(key.m_iTileId, key.m_usIndex, 0);
    if (MELink* pBase = m_stLinks.Find(base))
        return pBase;
    CMAutoMutex guard(ms_mtxAccessMapData);
    auto searchExternal = [&]() -> MELink* {
        for (const auto& entry : m_stExternalTiles.GetData())
        {
            if (MELink* pBase = entry.second->FindLink(base))
                return pBase;
        }
        return nullptr;
    };
    if (MELink* pBase = searchExternal())
        return pBase;
    METileStub* pOwnStub = pLink->GetTile() == nullptr ? nullptr : FindStubOf(pLink->GetTile());
    if (pOwnStub != nullptr)
    {
        pOwnStub->LoadExternalTiles(m_eApplication, {key.m_iTileId});
        if (MELink* pBase = searchExternal())
            return pBase;
    }
    return pLink;
}

int DMMapScene::GetLinksInBox(const CMRect& rect, LinkMap& out) const
{
    CMAutoMutex guard(ms_mtxAccessMapData);
    out.clear();
    CMPolygon polygon;
    rect.GetPolygon(polygon);
    for (const auto& entry : m_stTiles.GetData())
    {
        const METileStub* pStub = entry.second;
        if (pStub == nullptr || pStub->GetMeTile() == nullptr)
            continue;
        CMRect tileBox = pStub->GetBox();
        tileBox.NDS2WGS();
        if (tileBox.Left() > rect.Right() || tileBox.Right() < rect.Left() || tileBox.Buttom() > rect.Top() ||
            tileBox.Top() < rect.Buttom())
            continue;
        for (const auto& link : pStub->GetLinks())
        {
            const CMLine* pShape = link.second == nullptr ? nullptr : link.second->GetShapePoints();
            if (pShape == nullptr || pShape->getNumPoints() == 0)
                continue;
            OGREnvelope envelope;
            pShape->getEnvelope(&envelope);
            if (envelope.MinX > rect.Right() || envelope.MaxX < rect.Left() || envelope.MinY > rect.Top() ||
                envelope.MaxY < rect.Buttom())
                continue;
            // A one-point shape is no valid line for the geometry engine.
            const bool bMeets = pShape->getNumPoints() == 1
                                    ? rect.Contains(CMPoint(pShape->getX(0), pShape->getY(0)))
                                    : polygon.Intersects(pShape) != FALSE;
            if (bMeets)
                out.emplace(link.first, link.second);
        }
    }
    return 0;
}

template <class Object, class Ask>
int DMMapScene::AskStubOf(const Object* pObject, Ask ask)
{
    if (pObject == nullptr)
        return -1;
    const METile* pTile = pObject->GetTile();
    if (pTile == nullptr)
        return -2;
    if (m_eApplication != MAP_APP_RC && pTile->GetLevel() != 13)
        return 0;
    CMAutoMutex guard(ms_mtxAccessMapData);
    METileStub* pStub = FindStubOf(pTile);
    if (pStub == nullptr)
        return ERR_NOT_IN_SCENE;
    return ask(*pStub);
}

int DMMapScene::GetLinksConnectedOneNode(const MENode* pNode, std::set<MELink*>& inLinks,
                                         std::set<MELink*>& outLinks, std::set<MELink*>& allLinks)
{
    return AskStubOf(pNode, [&](METileStub& stub) {
        return stub.GetLinksConnectedOneNode(pNode, inLinks, outLinks, allLinks, m_eApplication);
    });
}

int DMMapScene::GetNodesConnectedOneLink(const MELink* pLink, MENode*& pStart, MENode*& pEnd)
{
    return AskStubOf(pLink, [&](METileStub& stub) {
        return stub.GetNodesConnectedOneLink(pLink, pStart, pEnd, m_eApplication);
    });
}

int DMMapScene::GetLinksConnectedOneNode(const MELaneNode* pNode, std::set<MELaneLink*>& inLinks,
                                         std::set<MELaneLink*>& outLinks, std::set<MELaneLink*>& allLinks)
{
    return AskStubOf(pNode, [&](METileStub& stub) {
        return stub.GetLinksConnectedOneNode(pNode, inLinks, outLinks, allLinks, m_eApplication);
    });
}

int DMMapScene::GetNodesConnectedOneLink(const MELaneLink* pLink, MELaneNode*& pStart, MELaneNode*& pEnd)
{
    return AskStubOf(pLink, [&](METileStub& stub) {
        return stub.GetNodesConnectedOneLink(pLink, pStart, pEnd, m_eApplication);
    });
}

int DMMapScene::GetLinkDiffId(const MELink* pLink)
{
    if (pLink == nullptr)
        return -1;
    if (pLink->IsBaseLink())
        return 0;
    const METile* pTile = pLink->GetTile();
    if (pTile == nullptr)
        return -2;
    CMAutoMutex guard(ms_mtxAccessMapData);
    METileStub* pStub = FindStubOf(pTile);
    if (pStub == nullptr)
        return ERR_NOT_IN_SCENE;
    return pStub->GetLinkDiffId(pLink, m_eApplication);
}

int DMMapScene::GetLinkDiffId(const GeoLineKey& key)
{
    // Held throughout, so that the link found stays loaded until it is used.
    CMAutoMutex guard(ms_mtxAccessMapData);
    auto find = [&]() -> MELink* {
        if (MELink* pLink = FindLink(key))
            return pLink;
        for (const auto& entry : m_stExternalTiles.GetData())
        {
            if (MELink* pLink = entry.second->FindLink(key))
                return pLink;
        }
        return nullptr;
    };
    MELink* pLink = find();
    if (pLink == nullptr)
    {
        // Move the window to the key's tile and look again.
        MoveTo(GetBoxViaTileId(key.m_iTileId).Center());
        pLink = FindLink(key);
    }
    return pLink == nullptr ? -1 : GetLinkDiffId(pLink);
}

int DMMapScene::CalcLinkDiffId(RC_ROUT_CALCULATION_RESULT& result, int iFrom, int iTo)
{
    for (RCResult* pLeg : result.m_vecResult)
        CalcLinkDiffId(pLeg, iFrom, iTo);
    return 0;
}

int DMMapScene::CalcLinkDiffId(RCResult* pResult, int /*iFrom*/, int /*iTo*/)
{
    if (pResult == nullptr)
        return 0;
    for (RCResultLink* pLink : pResult->m_vecLink)
    {
        if (pLink == nullptr || pLink->m_ucDiffId != RC_DIFF_ID_UNKNOWN)
            continue;
        const int iDiffId = GetLinkDiffId(pLink->m_stKey.m_stKey);
        if (iDiffId >= 0)
            pLink->m_ucDiffId = static_cast<unsigned char>(iDiffId & 0xFF);
    }
    return 0;
}
