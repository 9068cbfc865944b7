/*
 * Keeps a rectangular window of map tiles loaded around a moving point and answers link, node and
 * diff-id queries from them. MoveTo snaps the viewport to the tile grid through WindowAt, takes
 * stubs for the window from the tile source, brings the lookup tables up to date and only then
 * gives the previous stubs back. The tables hold pointers into tiles that the stubs keep loaded,
 * so entries have to go before their stubs do. Connectivity and diff-id queries find the stub
 * holding the object's tile and pass the question to it, under the one mutex that all scenes
 * share.
 */
#include "MapEngine/DMMapScene.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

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

// Has to stay recursive: GetLinkDiffId by key holds it while it calls MoveTo, FindLink and the
// pointer overload, which lock it again on the same thread.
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
    // Written as a negated range test because every comparison with NaN is false, so NaN takes
    // this branch too. The test comes before the cast, since casting a double outside the target
    // range is undefined. For example 2147483648.0 gives INT32_MIN, while -1.9 passes and gives
    // -1.
    if (!(value >= -2147483648.0 && value < 2147483648.0))
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

}  // namespace

// Nothing is loaded here. m_cBoxLevel starts equal to m_cLevel, so it is the still empty box, not
// the level, that makes the first MoveTo load.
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
    // An empty store never asks for the source, so freeing a scene that holds no tiles does not
    // touch the data manager.
    if (!stubs.GetData().empty())
        GetTileSource()->UnloadTiles(MAP_APP_NONE, stubs.GetData());
    // Without this a second Free, such as the one in the destructor, would give the same stubs
    // back twice.
    stubs.Clear();
}

int DMMapScene::Free()
{
    CMAutoMutex guard(ms_mtxAccessMapData);
    // The tables go first because their entries point into tiles that the stubs returned below
    // keep loaded.
    ClearTables();
    ReturnStubs(m_stExternalTiles);
    ReturnStubs(m_stTiles);
    m_rctBox.Init();
    return 0;
}

int DMMapScene::SetLevel(signed char level)
{
    // Stored without a range check; MoveTo refuses a bad level. m_cBoxLevel keeps the level of the
    // tiles now loaded, which is how the next move notices the change.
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
    // For example 1110 by 555 metres becomes 0.01 by 0.005 degrees. The divisor is a double, so
    // small viewports do not round down to zero.
    m_szExtention = CMSize(width / METRES_PER_DEGREE, height / METRES_PER_DEGREE);
    return 0;
}

CMRect DMMapScene::WindowAt(const CMPoint& point, const CMSize& viewport, signed char level)
{
    if (level < 0 || level > 15)
        return CMRect();
    const double dWidth = viewport.Width() * SCENE_NDS_PER_DEGREE;
    const double dHeight = viewport.Height() * SCENE_NDS_PER_DEGREE;
    // Converted on a copy, so the caller's point keeps its own units.
    CMPoint centre(point);
    centre.WGS2NDS();
    const double dTileWidth = static_cast<double>(TruncToInt32(GetTileWidthNDS(level)));
    const double dTileHeight = static_cast<double>(TruncToInt32(GetTileHeightNDS(level)));

    // Snap the viewport outwards to whole tiles.
    const double dMinX = TruncToInt32(dTileWidth * std::floor((centre.getX() - dWidth / 2) / dTileWidth));
    // With a tile width of 100, a centre at 250 and a viewport 120 wide, the edges 190 and 310
    // snap to 100 and 400, which is three columns.
    double dMaxX = TruncToInt32(dTileWidth * std::ceil((centre.getX() + dWidth / 2) / dTileWidth));
    const double dMinY = TruncToInt32(dTileHeight * std::floor((centre.getY() - dHeight / 2) / dTileHeight));
    double dMaxY = TruncToInt32(dTileHeight * std::ceil((centre.getY() + dHeight / 2) / dTileHeight));
    // Both edges fall on one grid line when the viewport has no width and the centre lies exactly
    // on a tile border. With tile width 100 and centre 200, floor and ceil both give 200; the
    // maximum becomes 300, so that the window still has one column.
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

    // The line is written only for a move that loads (a move within the
    // same tiles prints nothing), piece by piece under the stream's lock so
    // that scenes of other threads do not cut into it.
    const int iCols = static_cast<int>(box.Width() / dTileWidth);
    // The edges were snapped with the same tile size, so a box 300 high over tiles of 100 gives
    // three rows.
    const int iRows = static_cast<int>(box.Height() / dTileHeight);
    std::set<int> ids;
    flockfile(stdout);
    std::fprintf(stdout, "DMMapScene::MoveTo(%d): pt(%f,%f) m_szExtention(%f, %f) ",
                 static_cast<int>(m_eApplication), point.getX(), point.getY(), m_szExtention.Width(),
                 m_szExtention.Height());
    std::fprintf(stdout, "m_rctBox(%f, %f, %f, %f) ", box.Left(), box.Right(), box.Buttom(), box.Top());
    std::fprintf(stdout, "uiCol(%d) uiRow(%d) ", iCols, iRows);
    for (int i = 0; i < iRows; ++i)
    {
        for (int j = 0; j < iCols; ++j)
        {
            // The lower-left corner stands for the whole cell. With tiles 100 wide and a left edge
            // at 100, columns 0 to 2 ask for the tiles at x = 100, 200 and 300.
            const CMPoint corner(dMinX + j * dTileWidth, dMinY + i * dTileHeight);
            const int iTileId = corner.GetTileId(m_cLevel);
            ids.insert(iTileId);
            std::fprintf(stdout, "tid(%d) ", iTileId);
        }
    }
    std::fputc('\n', stdout);
    std::fflush(stdout);
    funlockfile(stdout);

    // Box and level are recorded together because the early return above compares both.
    m_rctBox = box;
    m_cBoxLevel = m_cLevel;
    // External tiles first, then the new window before the old one goes, so
    // that tiles of both windows stay loaded.
    ReturnStubs(m_stExternalTiles);
    // Receives the new stubs, and after the swap carries the old ones until they are returned.
    DMStore<int, METileStub> fresh;
    GetTileSource()->LoadTiles(m_eApplication, ids, fresh.GetData());
    // The old stubs still hold the leaving tiles while their entries go.
    UpdateTables(fresh.GetData());
    // When the window goes from tiles 1 and 2 to tiles 2 and 3, tile 2 is now held by an old and a
    // new stub. Returning the old ones last therefore lets go of tile 1 only.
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
    m_tblLinks.Clear();
    m_tblNodes.Clear();
    m_tblLaneSections.Clear();
    m_tblLaneLinks.Clear();
    m_tblLaneNodes.Clear();
    m_tblLaneBoundaries.Clear();
    m_tblGridLinks.Clear();
    m_tblGridBoundaries.Clear();
    // Has to be emptied together with the tables: UpdateTables skips each tile listed here, so a
    // leftover entry would keep that tile's objects out of the tables.
    m_mapTabled.clear();
}

void DMMapScene::UpdateTables(const TileStubMap& window)
{
    // A tabled tile stays when the window shows the same tile object and no
    // transform for another application has added to it since its entries
    // came in; the others go before anything comes in.
    for (auto it = m_mapTabled.begin(); it != m_mapTabled.end();)
    {
        const auto stub = window.find(it->first);
        const METile* pNow = stub == window.end() || stub->second == nullptr ? nullptr : stub->second->GetMeTile();
        // A tile that has left gives a null pNow, which never matches because only non-null tiles
        // are tabled, so the second half is not evaluated on null. A different tile object under
        // the same id fails the first half and is tabled afresh.
        if (pNow == it->second.pTile && pNow->GetTransformedContents() == it->second.uiContents)
        {
            ++it;
            continue;
        }
        // A tile that has grown passes through here as well: dropping it from m_mapTabled makes
        // the loop below enter it again with its new contents.
        m_tblLinks.Erase(it->first);
        m_tblNodes.Erase(it->first);
        m_tblLaneSections.Erase(it->first);
        m_tblLaneLinks.Erase(it->first);
        m_tblLaneNodes.Erase(it->first);
        m_tblLaneBoundaries.Erase(it->first);
        m_tblGridLinks.Erase(it->first);
        m_tblGridBoundaries.Erase(it->first);
        // erase returns the next position; the old iterator is invalid from here on.
        it = m_mapTabled.erase(it);
    }

    for (const auto& entry : window)
    {
        const METile* pTile = entry.second == nullptr ? nullptr : entry.second->GetMeTile();
        if (pTile == nullptr || m_mapTabled.count(entry.first) != 0)
            continue;
        m_tblLinks.Enter(entry.first, &pTile->GetLinks());
        m_tblNodes.Enter(entry.first, &pTile->GetNodes());
        m_tblLaneSections.Enter(entry.first, pTile->GetLaneSections());
        m_tblLaneLinks.Enter(entry.first, pTile->GetLaneLinks());
        m_tblLaneNodes.Enter(entry.first, pTile->GetLaneNodes());
        m_tblLaneBoundaries.Enter(entry.first, pTile->GetLaneBoundaries());
        m_tblGridLinks.Enter(entry.first, pTile->GetGridLinks());
        m_tblGridBoundaries.Enter(entry.first, pTile->GetGridBoundaries());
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
            // One call re-tables every grown tile, not just this one. It also changes m_mapTabled,
            // so the loop must not go on afterwards.
            UpdateTables(m_stTiles.GetData());
            return true;
        }
    }
    return false;
}

void DMMapScene::RestatisticsTiles()
{
    CMAutoMutex guard(ms_mtxAccessMapData);
    // Also forgets which tiles are tabled, so the update below walks every window tile instead of
    // keeping the unchanged ones.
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
    // Matching the id is not enough, since the scene may hold another tile object under it; the
    // stub counts only when it holds this very object. Callers pass a non-null tile.
    return pStub != nullptr && pStub->GetMeTile() == pTile ? pStub : nullptr;
}

int DMMapScene::InsertExternalTile(METileStub* pStub)
{
    if (pStub == nullptr)
        return -1;
    const int iTileId = pStub->GetKey();
    // FindTile looks among window and external stubs alike, so a tile of the window is not entered
    // a second time as an external one.
    if (pStub->GetMeTile() == nullptr || FindTile(iTileId) != nullptr)
    {
        // Kept by nobody otherwise: its reference would hold the tile forever.
        LOG4CPLUS_ERROR_FMT(Logger(), "map scene: a stub of tile %d that the scene %s is given back", iTileId,
                            pStub->GetMeTile() == nullptr ? "cannot use" : "already holds");
        // The source takes stubs back as a map by tile id, so the single stub is wrapped in one.
        std::map<int, METileStub*> extra{{iTileId, pStub}};
        GetTileSource()->UnloadTiles(MAP_APP_NONE, extra);
        return -1;
    }
    m_stExternalTiles.Insert(iTileId, pStub);
    return 0;
}

MELink* DMMapScene::FindLink(const GeoLineKey& key)
{
    MELink* pLink = m_tblLinks.Find(key);
    if (pLink == nullptr || !pLink->IsVirtual() || m_eApplication != MAP_APP_RC)
        return pLink;

    // A piece stands for its whole route link, which may lie outside the
    // window: the key carries the route link's tile.
    const GeoLineKey base(key.m_iTileId, key.m_usIndex, 0);
    // A key with tile 7, index 3 and last part 2 is looked up here as 7, 3, 0.
    if (MELink* pBase = m_tblLinks.Find(base))
        return pBase;
    CMAutoMutex guard(ms_mtxAccessMapData);
    auto searchExternal = [&]() -> MELink* {
        for (const auto& entry : m_stExternalTiles.GetData())
        {
            // No null test is needed, as InsertExternalTile refuses null stubs.
            if (MELink* pBase = entry.second->FindLink(base))
                return pBase;
        }
        return nullptr;
    };
    // Searched once before loading, so that an external tile already held is not asked for again.
    if (MELink* pBase = searchExternal())
        return pBase;
    METileStub* pOwnStub = pLink->GetTile() == nullptr ? nullptr : FindStubOf(pLink->GetTile());
    if (pOwnStub != nullptr)
    {
        // The result of the load is not looked at; the second search decides whether it brought
        // the link in.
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
    // Built once, as every link is tested against the same rectangle.
    CMPolygon polygon;
    rect.GetPolygon(polygon);
    for (const auto& entry : m_stTiles.GetData())
    {
        const METileStub* pStub = entry.second;
        if (pStub == nullptr || pStub->GetMeTile() == nullptr)
            continue;
        // A copy of the stub's box, turned from NDS units into degrees to match the rectangle.
        CMRect tileBox = pStub->GetBox();
        tileBox.NDS2WGS();
        // Strict comparisons keep a tile that only touches: a tile from 10 to 11 stays in for a
        // rectangle from 11 to 12.
        if (tileBox.Left() > rect.Right() || tileBox.Right() < rect.Left() || tileBox.Buttom() > rect.Top() ||
            tileBox.Top() < rect.Buttom())
            continue;
        for (const auto& link : pStub->GetLinks())
        {
            const CMLine* pShape = link.second == nullptr ? nullptr : link.second->GetShapePoints();
            if (pShape == nullptr || pShape->getNumPoints() == 0)
                continue;
            // Cheap rejection before the exact test. Overlapping envelopes do not prove a hit,
            // since a diagonal line can pass a corner of the rectangle without meeting it.
            OGREnvelope envelope;
            pShape->getEnvelope(&envelope);
            if (envelope.MinX > rect.Right() || envelope.MaxX < rect.Left() || envelope.MinY > rect.Top() ||
                envelope.MaxY < rect.Buttom())
                continue;
            // A one-point shape is no valid line for the geometry engine.
            const bool bMeets = pShape->getNumPoints() == 1
                                    ? rect.Contains(CMPoint(pShape->getX(0), pShape->getY(0)))
                                    : polygon.Intersects(pShape) != FALSE;
            // emplace keeps the link already under a key, and tiles are walked in id order, so the
            // smallest tile id wins as it does in the tables.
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
    // Answered before the lock and before any stub lookup, so the caller's outputs stay as they
    // were.
    if (m_eApplication != MAP_APP_RC && pTile->GetLevel() != 13)
        return 0;
    CMAutoMutex guard(ms_mtxAccessMapData);
    METileStub* pStub = FindStubOf(pTile);
    if (pStub == nullptr)
        return ERR_NOT_IN_SCENE;
    // Runs with the mutex still held, which InsertExternalTile requires should the stub load a
    // neighbouring tile into this scene.
    return ask(*pStub);
}

int DMMapScene::GetLinksConnectedOneNode(const MENode* pNode, std::set<MELink*>& inLinks,
                                         std::set<MELink*>& outLinks, std::set<MELink*>& allLinks)
{
    // The sets are not cleared here, so a caller that reuses them collects the links of several
    // nodes.
    return AskStubOf(pNode, [&](METileStub& stub) {
        return stub.GetLinksConnectedOneNode(pNode, inLinks, outLinks, allLinks, m_eApplication);
    });
}

int DMMapScene::GetNodesConnectedOneLink(const MELink* pLink, MENode*& pStart, MENode*& pEnd)
{
    // A result of 0 does not prove that the ends were written: outside route calculation a link of
    // a tile not at level 13 also gives 0. Set both pointers before the call.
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
    // Comes before the tile check, so a base link gives 0 even without a tile. Unlike AskStubOf,
    // this query has no level 13 shortcut.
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
    // Tried in the present window first, because a move may unload tiles that the caller still
    // looks at.
    MELink* pLink = find();
    if (pLink == nullptr)
    {
        // Move the window to the key's tile and look again.
        MoveTo(GetBoxViaTileId(key.m_iTileId).Center());
        // External tiles need no second search of their own: a move that changed the window
        // returned them all, and otherwise they were searched already. The window stays at the
        // key's tile.
        pLink = FindLink(key);
    }
    // FindStubOf also knows external stubs, so a link found in an external tile is answered too.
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
        // May move the window, so no scene pointer is kept from one link to the next.
        const int iDiffId = GetLinkDiffId(pLink->m_stKey.m_stKey);
        // Negative codes are held back before the mask, since -3 would otherwise be stored as 253
        // and pass for a real diff id.
        if (iDiffId >= 0)
            pLink->m_ucDiffId = static_cast<unsigned char>(iDiffId & 0xFF);
    }
    return 0;
}
