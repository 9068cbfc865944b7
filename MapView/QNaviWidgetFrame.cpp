// The map view's frame: the map update with its tile bookkeeping, the road
// cache of the SD roads, the map layers and the drawing primitives.

#include <algorithm>
#include <cmath>
#include <utility>

#include <GL/gl.h>
#include <QDataStream>
#include <QPainter>

#include "Common/CMGeoCalc.h"
#include "Common/CMLine.h"
#include "Common/CMPoint.h"
#include "Common/SimDataPointStore.h"
#include "Common/log/CMTracer.h"
#include "MapDisplay/MDInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneBoundary.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELink.h"
#include "MapEngine/METile.h"
#include "MapEngine/METileStub.h"
#include "MapMatching/MMInterface.h"
#include "MapView/KSimuData.h"
#include "MapView/QNaviWidget.h"
#include "NDSReader/NDSLandMarkMarking.h"
#include "NDSReader/NDSLandMarkSign.h"
#include "NDSReader/NDSLandmarkTrafficLight.h"

namespace {

// Margin of the loaded area around the viewport, world units.
constexpr double DATA_BOX_MARGIN = 40500;

constexpr unsigned MARKING_STOP_LINE = 8;
// The arrow types are tested as a range, from this value to the next one inclusive, so the stop
// line's 8 falls outside it.
constexpr unsigned MARKING_ARROW_STRAIGHT = 1;
constexpr unsigned MARKING_ARROW_LEFT_AND_RIGHT = 6;
constexpr unsigned SIGN_LIGHT_SIGNALS = 31;
constexpr unsigned SIGN_SPEED_LIMIT = 87;
constexpr unsigned SIGN_TRUCK_SPEED_LIMIT = 140;

// World units of a point in degrees.
inline double Navi(double dDegrees)
{
    return dDegrees * CM_NAVI_PER_DEGREE;
}

// The polyline's envelope in window pixels.
template <class Canvas>
CMRect ScreenBox(const Canvas& canvas, const CMLine& line)
{
    // The envelope is in degrees, and WorldToScreen expects world units, so the order of the two
    // conversions is fixed. Being a box, the result can reach into the window although the line
    // itself does not.
    OGREnvelope env;
    line.getEnvelope(&env);
    CMRect rect(env);
    rect.WGS2NAVI();
    canvas.WorldToScreen(rect);
    return rect;
}

// The tile's box in world units.
CMRect TileWorldBox(const METileStub& tile)
{
    // Goes from NDS units through degrees to world units, since WGS2NAVI starts from degrees.
    CMRect box = tile.GetBox();
    box.NDS2WGS();
    box.WGS2NAVI();
    return box;
}

}  // namespace

// GPS information is refreshed even without a scene. The steps after the check need one:
// UpdateMap, for instance, uses m_pScene without testing it.
void QNaviWidget::OnFrameStep()
{
    UpdateGPSInfo();
    if (m_pScene == nullptr)
        return;
    UpdatePosition();
    UpdateMap();
    PlanSavedRoute();
    UpdateRPResult();
}

// Writes the state that the paint steps depend on into one byte string, so that two frames can be
// compared. A new switch, key or list that alters the picture has to be written here too, or a
// change in it alone leaves the bytes equal.
bool QNaviWidget::FrameSignature(QByteArray& out) const
{
    QDataStream stream(&out, QIODevice::WriteOnly);
    AppendCanvasSignature(stream);
    const auto place = [&stream](const HMI_POINT& p) { stream << p.x << p.y << p.z << p.heading; };
    const auto key = [&stream](const GeoLineKey& k) {
        stream << static_cast<qint32>(k.m_iTileId) << k.m_usIndex << k.m_usOrdinal;
    };
    stream << (m_pScene != nullptr) << MM_GetPositionModel();
    place(m_stVehiclePlace);
    place(m_stStartPlace);
    place(m_stDestPlace);
    // The count goes ahead of the points, so that lists of different length cannot run into the
    // fields that follow and look alike.
    stream << static_cast<quint32>(m_stWayPoints.points.size());
    for (const HMI_POINT& p : m_stWayPoints.points)
        place(p);
    stream << m_ptFocus.x << m_ptFocus.y;
    key(m_stFocusLinkKey);
    stream << static_cast<quint32>(m_vecCoordItems.size());
    for (const QCoordItem& item : m_vecCoordItems)
        stream << item.shown << static_cast<qint32>(item.colour) << item.coord.longitude << item.coord.latitude;
    // The route is represented by its revision number and its box instead of its points, which
    // keeps the signature short.
    stream << static_cast<quint64>(m_ulRouteRevision) << m_rctRoute.Left() << m_rctRoute.Buttom()
           << m_rctRoute.Right() << m_rctRoute.Top() << m_lstRouteInfo << m_strDriveText;
    stream << m_bShowMatchResult << m_bAuxiliaryDebug << m_bShowTile << m_bShowRoadKey << m_bShowDirection
           << m_bShowMarking << m_bShowCenterLine << m_bShowLinkInfo << m_bShowRouteMatch << m_bShowRouteDebug
           << m_bShowNodes;
    key(m_keyRouteLink);
    stream << static_cast<qint16>(m_iRouteLinkDiffID);
    key(m_keyShowLink);
    key(m_keyShowLaneGroup.m_stLinkKey);
    stream << m_keyShowLaneGroup.m_usLaneGroupId << static_cast<qint64>(m_iShowStartNode)
           << static_cast<qint64>(m_iShowEndNode) << m_lstShowLinkSeque;
    // New tiles, or another set of them shown, change the map drawn.
    stream << m_bHaveNewData << static_cast<quint32>(m_setShowTileKeys.size());
    for (int iTile : m_setShowTileKeys)
        stream << static_cast<qint32>(iTile);
    // The simulated points enter by their number alone, not by their coordinates.
    stream << static_cast<quint64>(g_SimDataPoints.Size());
    return true;
}

// Draws one of two sets of layers, chosen by m_bHDLevel, and then the layers common to both. It
// has to run after UpdateMap and before the next one: DrawRoadVector fills the road cache only
// while m_bHaveNewData is set, and UpdateMap resets that flag on entry.
void QNaviWidget::OnPaintWorld()
{
    if (m_pScene == nullptr)
        return;
    if (m_bHDLevel)
    {
        DrawHDRoute(1.0);
        DrawHDRouteIntersection(1.0);
        DrawDebugSimDataHD(1.0);
        DrawHDRoadVector(1.0);
        DrawHDStopLine(1.0);
        DrawHDDirectionArrow(1.0);
        DrawHDCenterLine(1.0);
        DrawLanegroupDebug(1.0);
    }
    else
    {
        DrawRoadVector(1.0);
        DrawRoadMatch(1.0);
        DrawRoute(1.0);
        DrawLinkDebug(1.0);
        DrawRouteMatch(1.0);
    }
    DrawRoadDirection(1.0);
    DrawVehicle(1.0);
    DrawRPPlace(1.0);
    DrawCoordList(1.0);
    if (m_bHDLevel)
    {
        DrawHDTrafficLights(1.0);
    }
    else
    {
        DrawSign(1.0);
        DrawLandmark(1.0);
    }
    DrawTile(2.0);
    DrawRouteBox(2.0);
}

// The steps called here hand their texts to RenderText, which only queues them; FlushScreenTexts
// then paints them in one go. The queue is emptied before the scene check, so texts of an earlier
// frame do not linger.
void QNaviWidget::OnPaintScreen()
{
    m_vecScreenTexts.clear();
    if (m_pScene == nullptr)
        return;
    DrawRoadKey(1.0);
    DrawRouteInfo(1.0);
    DrawChangeLaneNum(1.0);
    DrawTileKey(2.0);
    FlushScreenTexts();
}

// Queues a text at a window position in pixels counted from the bottom left. Nothing appears until
// FlushScreenTexts runs, which spares a painter per text.
void QNaviWidget::RenderText(double x, double y, const QString& text, const QFont& font, const QColor& colour)
{
    ScreenText entry;
    entry.text = text;
    entry.x = x;
    entry.y = y;
    entry.font = font;
    entry.colour = colour;
    m_vecScreenTexts.push_back(std::move(entry));
}

void QNaviWidget::FlushScreenTexts()
{
    if (m_vecScreenTexts.empty())
        return;
    // The painter sets its own viewport, blending, depth and buffers; the
    // canvas's fixed-function state comes back as it was.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    // The attribute stacks do not hold the matrices themselves, so both are saved on their own
    // stacks.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    {
        // The inner block ends the painter's life before anything is restored; otherwise its
        // closing work could disturb the state just put back.
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        for (const ScreenText& entry : m_vecScreenTexts)
        {
            painter.setFont(entry.font);
            painter.setPen(entry.colour);
            // Window points count from the bottom, the painter's from the top.
            painter.drawText(QPointF(entry.x, m_dHeight - entry.y), entry.text);
        }
    }
    // Undoes the saves in reverse order. The attributes come last, which also brings back the
    // matrix mode that was active on entry.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
}
// Widens the viewport by the margins and returns the result in degrees; box stays the plain
// viewport in world units. Heading-up mode takes three times the margin in y: a viewport from 0 to
// 10000 in y then covers -121500 to 131500, against -40500 to 50500 otherwise.
void QNaviWidget::GetDataBox(CMRect& rect, QBoxF& box, double& dx, double& dy)
{
    box = GetViewPort();
    dx = DATA_BOX_MARGIN;
    dy = m_eMapMode == MAP_HEADING_UP ? 3 * DATA_BOX_MARGIN : DATA_BOX_MARGIN;
    OGREnvelope env;
    env.MinX = (box.left - dx) / CM_NAVI_PER_DEGREE;
    env.MinY = (box.bottom - dy) / CM_NAVI_PER_DEGREE;
    env.MaxX = (box.right + dx) / CM_NAVI_PER_DEGREE;
    env.MaxY = (box.top + dy) / CM_NAVI_PER_DEGREE;
    rect = CMRect(env);
}

// Reloads the scene's data when the loaded area no longer suffices, then compares the tiles with
// those known before. The outcome is left in m_bHaveNewData and m_setAddTileKeys, from which
// DrawRoadVector fills the road cache, and is announced by signals.
void QNaviWidget::UpdateMap()
{
    m_bHaveNewData = false;
    bool bReloaded = false;
    // Tests the pixel rectangle of the area loaded last. As long as the test fails the scene is
    // neither moved nor reloaded, so small movements are absorbed by the margin.
    if (IsTouchScreenEdge(m_rctDataBoxScreen, false))
    {
        QBoxF box;
        double dx = 0;
        double dy = 0;
        GetDataBox(m_rctDataBox, box, dx, dy);
        CMPoint centre = m_rctDataBox.Center();
        // The level is set before the viewport and the move, so that both act on the new level.
        m_pScene->SetLevel(GetMapLevel());
        MD_SetViewport(m_rctDataBox);
        MD_MoveTo(centre);
        // The loaded area is kept twice: in degrees for the signals and in window pixels for the
        // edge test. The pixel copy passes through world units because WorldToScreen starts from
        // them.
        m_rctDataBoxScreen = m_rctDataBox;
        m_rctDataBoxScreen.WGS2NAVI();
        WorldToScreen(m_rctDataBoxScreen);
        bReloaded = true;
        emit PostLoadDataBox(m_rctDataBox.Left(), m_rctDataBox.Right(), m_rctDataBox.Buttom(), m_rctDataBox.Top());
    }

    std::set<int> current;
    for (const auto& tile : m_pScene->GetTiles())
    {
        if (tile.second != nullptr)
            current.insert(tile.second->GetKey());
    }
    // Without a reload only the set of shown tiles is refreshed. No tile signals go out and
    // m_bHaveNewData stays false.
    if (!bReloaded)
    {
        m_setShowTileKeys.swap(current);
        return;
    }

    // Must run before the comparison: after a level change it empties the known sets and the road
    // cache, so that the tiles of the new level all count as added.
    UpdateMapLevelChanged();
    // A copy is needed because current is swapped into m_setTileKeys below and then holds the old
    // keys, while CheckShowTile wants the new ones.
    std::set<int> shown = current;
    if (IsExistTileKey(current, m_setDeleteTileKeys, m_setAddTileKeys))
    {
        m_bHaveNewData = true;
        m_setTileKeys.swap(current);
        for (int iTile : m_setDeleteTileKeys)
            emit PostDeleteTileKey(iTile);
        for (int iTile : m_setAddTileKeys)
            emit PostAddTileKey(iTile);
        emit PostMapDisplayRect(m_rctDataBox.Left(), m_rctDataBox.Right(), m_rctDataBox.Buttom(),
                                m_rctDataBox.Top());
        emit PostHaveNewData(m_bHaveNewData);
    }
    // Catches tiles that were already known but not in the last shown set. They join
    // m_setAddTileKeys, so the signal can go out twice in one call.
    if (CheckShowTile(shown))
    {
        m_bHaveNewData = true;
        emit PostHaveNewData(true);
    }
}

// Compares the scene's tiles with m_setTileKeys and returns true only if some were added. With
// removals alone the caller keeps the old known set, so the removal is found again later and
// announced with the next addition. Take known tiles {1, 2} with cached roads: current {1} gives
// deleted {2} and false; a following {1, 3} gives deleted {2}, added {3} and true.
bool QNaviWidget::IsExistTileKey(std::set<int>& current, std::set<int>& deleted, std::set<int>& added)
{
    deleted.clear();
    added.clear();
    for (int iTile : m_setTileKeys)
    {
        if (current.count(iTile) == 0)
            deleted.insert(iTile);
    }
    // The roads of gone tiles go now, whether or not the change is announced.
    if (&deleted != &m_setDeleteTileKeys)
        m_setDeleteTileKeys.swap(deleted);
    // The call takes its tiles from m_setDeleteTileKeys. A caller's own set is therefore swapped
    // in for the call and out again afterwards; when the caller passed the member itself, both
    // swaps are skipped.
    DeleteMapTileRoads(false);
    if (&deleted != &m_setDeleteTileKeys)
        m_setDeleteTileKeys.swap(deleted);
    for (int iTile : current)
    {
        // A known tile without cached roads counts as added too, which gives it another chance to
        // be filled.
        if (m_setTileKeys.count(iTile) == 0 || m_mapTileRoads.count(iTile) == 0)
            added.insert(iTile);
    }
    return !added.empty();
}

// Adds the tiles that were not shown before to m_setAddTileKeys and makes current the new shown
// set. The swap leaves the previous set in the caller's variable.
bool QNaviWidget::CheckShowTile(std::set<int>& current)
{
    bool bResult = false;
    for (int iTile : current)
    {
        if (m_setShowTileKeys.count(iTile) == 0)
        {
            m_setAddTileKeys.insert(iTile);
            bResult = true;
        }
    }
    m_setShowTileKeys.swap(current);
    return bResult;
}

// Acts once per level change, as it resets the flag itself. Key sets and road cache are emptied
// together: keys left behind would make tiles look known whose roads are gone.
int QNaviWidget::UpdateMapLevelChanged()
{
    if (m_bLevelChanged)
    {
        m_bLevelChanged = false;
        m_setTileKeys.clear();
        m_setShowTileKeys.clear();
        DeleteMapTileRoads(true);
    }
    return 0;
}

// Tells whether the link is already part of a cached polyline of its tile and road class. A null
// link reports true, so that a caller skips it as if it were done.
bool QNaviWidget::IsExistRoadPoints(int iTile, MELink* pLink)
{
    if (pLink == nullptr)
        return true;
    const auto tile = m_mapTileRoads.find(iTile);
    if (tile == m_mapTileRoads.end())
        return false;
    const auto segments = tile->second.find(static_cast<std::uint8_t>(pLink->GetPriorityRoadClass()));
    if (segments == tile->second.end() || segments->second == nullptr)
        return false;
    return segments->second->members.count(pLink->GetKey()) != 0;
}

// Starts a polyline from a single link and registers both of its ends for neighbours still to
// come. The points are swapped out of the caller's list, which is left empty; pSegments must not
// be null.
void QNaviWidget::NewRoadPolyline(const GeoLineKey& key, std::uint8_t ucClass, std::list<HMI_POINT>& points,
                                  const CMRect& bounds, ROAD_SEGMENTS* pSegments, bool bRoute)
{
    HMI_LINK* pPolyline = new HMI_LINK();
    pPolyline->points.swap(points);
    pPolyline->bounds = bounds;
    pPolyline->key = key;
    pPolyline->roadClass = static_cast<PRIORITY_ROAD_CLASS>(ucClass);
    ProcessLinkInOut(key, pPolyline, pSegments, 1, bRoute, 0, 0);
    ProcessLinkInOut(key, pPolyline, pSegments, 2, bRoute, 0, 0);
    // The links set holds each polyline once and is what DrawRoads walks. The members map has one
    // entry per link, so several keys may lead to the same polyline.
    pSegments->links.insert(pPolyline);
    pSegments->members[key] = pPolyline;
}

// Chains links of one tile and road class into long polylines, so that fewer strips need drawing.
// A link that some polyline waits for is joined to that end; any other starts a polyline. The
// shape is in degrees, the bounds in world units.
void QNaviWidget::InsertLink(int iTile, MELink* pLink, CMLine& shape, CMRect& bounds)
{
    if (pLink == nullptr)
        return;
    const GeoLineKey key = pLink->GetKey();
    const auto ucClass = static_cast<std::uint8_t>(pLink->GetPriorityRoadClass());
    std::list<HMI_POINT> points;
    for (int i = 0; i < shape.getNumPoints(); ++i)
    {
        HMI_POINT point;
        point.x = Navi(shape.getX(i));
        point.y = Navi(shape.getY(i));
        points.push_back(point);
    }

    // This is a reference to the map's slot, which starts as null for a new class; the assignment
    // below thus stores the new segments in the cache.
    ROAD_SEGMENTS*& pSegments = m_mapTileRoads[iTile][ucClass];
    if (pSegments == nullptr)
    {
        pSegments = new ROAD_SEGMENTS();
        NewRoadPolyline(key, ucClass, points, bounds, pSegments, false);
        return;
    }
    // A link already drawn into a polyline must not be joined a second time.
    if (pSegments->members.count(key) != 0)
        return;

    // The indexes map the key of an awaited link to the polyline waiting for it. If polyline P
    // starts at node N and this link runs into N, the key is in headIndex and the link's points go
    // in front of P's. The head is preferred when both indexes have the key.
    HMI_LINK* pPolyline = nullptr;
    const auto head = pSegments->headIndex.find(key);
    const auto tail = pSegments->tailIndex.find(key);
    if (head != pSegments->headIndex.end())
    {
        pPolyline = head->second;
        pPolyline->points.splice(pPolyline->points.begin(), points);
    }
    else if (tail != pSegments->tailIndex.end())
    {
        pPolyline = tail->second;
        pPolyline->points.splice(pPolyline->points.end(), points);
    }
    else
    {
        NewRoadPolyline(key, ucClass, points, bounds, pSegments, false);
        return;
    }
    // The bounds must grow with the points, as DrawRoads skips a whole polyline by its box.
    OGREnvelope env = pPolyline->bounds.GetEnvelope();
    env.Merge(bounds.GetEnvelope());
    pPolyline->bounds = CMRect(env);
    // Settled before DeleteKeys, which erases the very entry that head or tail points to.
    const signed char end = head != pSegments->headIndex.end() ? 1 : 2;
    // The old end now lies inside the polyline, so its waiting keys are removed first. The new
    // link's far end is then registered: after joining B in front of A, the polyline waits for
    // links that run into B's start node.
    DeleteKeys(pPolyline, pSegments, end);
    ProcessLinkInOut(key, pPolyline, pSegments, end, false, 0, 0);
    pSegments->members[key] = pPolyline;
}

// Registers which links could continue the polyline at one end: end 1 takes the links entering
// key's start node, end 2 those leaving its end node. Returns false if the link cannot be found in
// the scene, and true if it merely has no node there, in which case nothing is awaited.
bool QNaviWidget::ProcessLinkInOut(GeoLineKey key, HMI_LINK* pLink, ROAD_SEGMENTS* pSegments, signed char end, bool,
                                   short, short)
{
    if (m_pScene == nullptr || pLink == nullptr || pSegments == nullptr)
        return false;
    const auto found = m_pScene->GetLinks().find(key);
    if (found == m_pScene->GetLinks().end() || found->second == nullptr)
        return false;
    MENode* pNode = end == 1 ? found->second->GetStartNode() : end == 2 ? found->second->GetEndNode() : nullptr;
    if (pNode == nullptr)
        return true;
    std::set<MELink*> inLinks;
    std::set<MELink*> outLinks;
    std::set<MELink*> allLinks;
    m_pScene->GetLinksConnectedOneNode(pNode, inLinks, outLinks, allLinks);
    const std::set<MELink*>& candidates = end == 1 ? inLinks : outLinks;
    std::set<GeoLineKey>& waiting = end == 1 ? pLink->headCandidates : pLink->tailCandidates;
    std::map<GeoLineKey, HMI_LINK*>& index = end == 1 ? pSegments->headIndex : pSegments->tailIndex;
    for (MELink* pCandidate : candidates)
    {
        // Only links of the same road class may join, because a polyline is drawn in a single
        // colour and width.
        if (pCandidate == nullptr ||
            static_cast<std::uint8_t>(pCandidate->GetPriorityRoadClass()) != static_cast<std::uint8_t>(pLink->roadClass))
            continue;
        waiting.insert(pCandidate->GetKey());
        index.insert({pCandidate->GetKey(), pLink});  // an earlier waiter keeps its entry
    }
    return true;
}

// Withdraws what ProcessLinkInOut registered for one end. The waiting set tells which index
// entries to erase, so it is cleared only after the loop.
void QNaviWidget::DeleteKeys(HMI_LINK* pLink, ROAD_SEGMENTS* pSegments, signed char end)
{
    if (pLink == nullptr || pSegments == nullptr || (end != 1 && end != 2))
        return;
    std::set<GeoLineKey>& waiting = end == 1 ? pLink->headCandidates : pLink->tailCandidates;
    std::map<GeoLineKey, HMI_LINK*>& index = end == 1 ? pSegments->headIndex : pSegments->tailIndex;
    for (const GeoLineKey& key : waiting)
        index.erase(key);
    waiting.clear();
}

// Fills the cache for newly added tiles at paint time, then draws from the cache. Frames without
// new data go straight to drawing.
void QNaviWidget::DrawRoadVector(double z)
{
    if (m_bHaveNewData && !m_setAddTileKeys.empty())
    {
        const DMMapScene::TileStubMap tiles = m_pScene->GetTiles();
        for (const auto& tile : tiles)
        {
            // The added set was collected from GetKey() of the stubs and is searched here by the
            // key of the scene's map, so the two have to agree.
            if (tile.second == nullptr || m_setAddTileKeys.count(tile.first) == 0)
                continue;
            FillTileRoads(tile.first, tile.second->GetMeTile());
        }
    }
    DrawRoads(z);
}

// Adds the links of a tile that are not cached yet, so filling the same tile again does not double
// its roads.
void QNaviWidget::FillTileRoads(int iTile, const METile* pTile)
{
    if (pTile == nullptr)
        return;
    for (const auto& link : pTile->GetLinks())
    {
        if (link.second == nullptr || IsExistRoadPoints(iTile, link.second))
            continue;
        // Works on a copy, since InsertLink takes its shape by non-const reference and the tile's
        // own points must stay as they are.
        CMLine shape = *link.second->GetShapePoints();
        OGREnvelope env;
        shape.getEnvelope(&env);
        CMRect bounds(env);
        bounds.WGS2NAVI();
        InsertLink(iTile, link.second, shape, bounds);
    }
}

// Draws the cached polylines, whose points are already in world units and so need no conversion
// per frame.
void QNaviWidget::DrawRoads(double z)
{
    for (const auto& tile : m_mapTileRoads)
    {
        // Goes from the highest class number down, so that within a tile the wide lines of the low
        // classes are drawn last.
        for (auto it = tile.second.rbegin(); it != tile.second.rend(); ++it)
        {
            const std::uint8_t ucClass = it->first;
            if (ucClass == 1 || ucClass == 3)
            {
                glColor3ub(64, 186, 126);
                glLineWidth(6);
            }
            else if (ucClass == 2 || ucClass == 4)
            {
                glColor3ub(231, 180, 55);
                glLineWidth(4);
            }
            else if (ucClass == 5 || ucClass == 6)
            {
                glColor3ub(213, 202, 44);
                glLineWidth(2);
            }
            else if (ucClass == 7)
            {
                glColor3ub(150, 150, 150);
                glLineWidth(1);
            }
            else if (ucClass >= 8)
            {
                glColor3ub(200, 200, 200);
                glLineWidth(1);
            }
            // Class 0 keeps the style last set.
            if (it->second == nullptr)
                continue;
            for (const HMI_LINK* pPolyline : it->second->links)
            {
                if (pPolyline == nullptr)
                    continue;
                // Copied because WorldToScreen converts in place; the cached bounds have to stay
                // in world units for the next frame.
                CMRect screen = pPolyline->bounds;
                WorldToScreen(screen);
                if (IsScreenClip(screen, false))
                    continue;
                glBegin(GL_LINE_STRIP);
                for (const HMI_POINT& point : pPolyline->points)
                    QtWorldVertex(point.x, point.y, z);
                glEnd();
            }
        }
    }
}

// Picks the loaded tiles whose keys are in m_setShowTileKeys. It needs a scene, which OnPaintWorld
// has checked, and the pointers returned still belong to the scene's stubs.
std::vector<METile*> QNaviWidget::ShownTiles() const
{
    std::vector<METile*> shown;
    const DMMapScene::TileStubMap tiles = m_pScene->GetTiles();
    for (const auto& tile : tiles)
    {
        METile* pTile = tile.second != nullptr ? tile.second->GetMeTile() : nullptr;
        if (pTile != nullptr && m_setShowTileKeys.count(tile.first) != 0)
            shown.push_back(pTile);
    }
    return shown;
}

// Draws each lane boundary piece by piece: every element covers an inclusive range of the
// boundary's shape points and brings its own colour and type. A boundary outside the window is
// skipped as a whole.
void QNaviWidget::DrawHDRoadVector(double z)
{
    glColor3ub(255, 255, 255);
    glLineWidth(2);
    std::vector<CMPoint> points;
    for (METile* pTile : ShownTiles())
    {
        if (pTile->GetLaneBoundaries() == nullptr)
            continue;
        for (const auto& entry : *pTile->GetLaneBoundaries())
        {
            const MELaneBoundary* pBoundary = entry.second;
            if (pBoundary == nullptr)
                continue;
            const CMLine& shape = pBoundary->GetShape();
            CMRect screen = ScreenBox(*this, shape);
            if (IsScreenClip(screen, false))
                continue;
            const int iCount = shape.getNumPoints();
            for (const MEGridBoundary* pElement : pBoundary->GetGridBoundaries())
            {
                if (pElement == nullptr)
                    continue;
                const unsigned short usFirst = pElement->GetShapeStartIndex();
                const unsigned short usLast = pElement->GetShapeEndIndex();
                // An element reaching past the shape is left out.
                if (usFirst >= iCount || usLast >= iCount)
                    continue;
                switch (pElement->GetColor())
                {
                case 0:
                case 15: glColor3ub(255, 255, 255); break;
                case 1:
                case 2:
                case 3: glColor3ub(200, 200, 200); break;
                case 4: glColor3ub(70, 70, 70); break;
                case 5: glColor3ub(255, 0, 0); break;
                case 6: glColor3ub(230, 230, 50); break;
                case 7: glColor3ub(0, 255, 0); break;
                case 9: glColor3ub(0, 0, 255); break;
                case 10: glColor3ub(255, 165, 0); break;
                default: break;  // the colour last set
                }
                const unsigned uType = pElement->GetType();
                // These types are drawn dashed, with dashes and gaps of 4 each in the distance
                // unit of CalcSphericalDistance, and skip the solid line below.
                if (uType == 1 || uType == 5 || uType == 6 || uType == 8 || uType == 9)
                {
                    GLLineWidth(3);
                    CollectPoint(&shape, usFirst, usLast, points);
                    DrawDashLine(points, z, 4, 4);
                    continue;
                }
                // The remaining types are solid. Types 10 to 25 and 30 replace the element's
                // colour with grey; types without a branch here keep the width last set.
                if (uType == 2)
                    GLLineWidth(10);
                else if (uType == 3)
                    GLLineWidth(5);
                else if ((uType >= 10 && uType <= 25) || uType == 30)
                {
                    GLLineWidth(10);
                    glColor3ub(180, 180, 180);
                }
                DrawLine(&shape, usFirst, usLast, z);
            }
        }
    }
    glLineWidth(2);
}

// Runs through all loaded tiles of the scene, not just the shown ones, and draws without a window
// test.
void QNaviWidget::DrawHDCenterLine(double z)
{
    if (!m_bShowCenterLine)
        return;
    glColor3ub(0, 255, 0);
    glLineWidth(1);
    const DMMapScene::TileStubMap tiles = m_pScene->GetTiles();
    for (const auto& tile : tiles)
    {
        METile* pTile = tile.second != nullptr ? tile.second->GetMeTile() : nullptr;
        if (pTile == nullptr || pTile->GetLaneLinks() == nullptr)
            continue;
        for (const auto& entry : *pTile->GetLaneLinks())
        {
            if (entry.second != nullptr)
                DrawLine(&entry.second->GetCenterLine(), z);
        }
    }
}

void QNaviWidget::DrawHDStopLine(double z)
{
    glColor3ub(255, 255, 255);
    GLLineWidth(10);
    // Several lanes can refer to the same marking; the set of pointers makes sure that it is drawn
    // once.
    std::set<const NDSLandMarkMarking*> stopLines;
    for (METile* pTile : ShownTiles())
    {
        if (pTile->GetLaneLinks() == nullptr)
            continue;
        for (const auto& entry : *pTile->GetLaneLinks())
        {
            const auto* pMarkings = entry.second != nullptr ? entry.second->GetLandmarkMarkings() : nullptr;
            if (pMarkings == nullptr)
                continue;
            for (const NDSLandMarkMarking* pMarking : *pMarkings)
            {
                if (pMarking != nullptr && pMarking->GetMarkingType() == MARKING_STOP_LINE)
                    stopLines.insert(pMarking);
            }
        }
    }
    for (const NDSLandMarkMarking* pMarking : stopLines)
    {
        const CMLine& line = pMarking->GetCenterline();
        CMRect screen = ScreenBox(*this, line);
        if (!IsScreenClip(screen, false))
            DrawLine(&line, z);
    }
    glLineWidth(2);
}

// Draws an icon that keeps its size in pixels at every zoom and stands on its point. Dividing by
// the scale turns pixels into world units: 50 pixels at a scale of 0.5 become 100 units.
void QNaviWidget::DrawStandingIcon(unsigned uTexture, double w, double h, const CMPoint& point, double z)
{
    const double dWidth = w / m_dScale;
    const double dHeight = h / m_dScale;
    glPushMatrix();
    // Moves the origin to the icon's point, relative to the view centre, so that the rotation
    // below turns the icon about that point and not about the centre.
    glTranslated(Navi(point.getX()) - m_ptCenter.x, Navi(point.getY()) - m_ptCenter.y, 0);
    // In heading-up mode the map is turned with the vehicle; this turn keeps the icon upright in
    // the window.
    if (m_eMapMode == MAP_HEADING_UP)
        glRotated(-m_stVehiclePlace.heading, 0, 0, 1);
    // Centred on (0, h / 2) around the view centre: bottom edge on the point.
    DrawWorldTexture(uTexture, dWidth, dHeight, m_ptCenter.x, m_ptCenter.y + dHeight / 2, z);
    glPopMatrix();
}

void QNaviWidget::DrawHDTrafficLights(double z)
{
    if (!m_bShowMarking)
        return;
    for (METile* pTile : ShownTiles())
    {
        for (const auto& entry : pTile->GetTrafficLights())
        {
            if (entry.second != nullptr)
                DrawStandingIcon(m_uTextures[TEX_TRAFFIC_LIGHT], 50, 71, entry.second->GetPosition(), z);
        }
    }
}

// Places an arrow for each direction marking, with its tip at the marking's projection on the
// lane's centre line.
void QNaviWidget::DrawHDDirectionArrow(double z)
{
    if (!m_bShowMarking)
        return;
    for (METile* pTile : ShownTiles())
    {
        if (pTile->GetLaneLinks() == nullptr)
            continue;
        for (const auto& entry : *pTile->GetLaneLinks())
        {
            const MELaneLink* pLane = entry.second;
            if (pLane == nullptr || pLane->IsDummy() || pLane->GetLandmarkMarkings() == nullptr)
                continue;
            const CMLine& centre = pLane->GetCenterLine();
            for (const NDSLandMarkMarking* pMarking : *pLane->GetLandmarkMarkings())
            {
                if (pMarking == nullptr)
                    continue;
                const unsigned uType = pMarking->GetMarkingType();
                if (uType < MARKING_ARROW_STRAIGHT || uType > MARKING_ARROW_LEFT_AND_RIGHT)
                    continue;
                CMPoint projected;
                const int k = centre.ProjectEx(pMarking->GetPosition(), projected);
                // k is the segment hit, and point k + 1 is read next, so a result at or beyond the
                // last point has no segment to give an angle.
                if (k >= centre.getNumPoints() - 1)
                    continue;
                // The angle is taken from the later point to the earlier one, that is against the
                // line's direction. DrawHDArrow builds the arrow from its tip backwards and needs
                // it this way round.
                const CMPoint a(centre.getX(k + 1), centre.getY(k + 1));
                const CMPoint b(centre.getX(k), centre.getY(k));
                DrawHDArrow(projected, CalcAngle(a, b), uType, z);
            }
        }
    }
}

// Builds the arrow from triangles and rectangles, measured from the tip along angle, which points
// back down the shaft. Offsets to the sides use that angle plus 90 or 270 degrees.
void QNaviWidget::DrawHDArrow(CMPoint& tip, double angle, unsigned type, double z)
{
    glColor3ub(255, 255, 255);
    GLLineWidth(1);
    const double beta = angle;
    const double right = beta + 90;
    const double left = beta + 270;
    // Adding 720 before the remainder brings slightly negative angles into range as well: -30
    // becomes 690 and then 330.
    const auto at = [](const CMPoint& p, double a, double d) {
        return GetNextPoint(p, std::fmod(a + 720.0, 360.0), d);
    };
    // The straight arrow's head at A and its shaft.
    const auto straight = [&](CMPoint& A) {
        // The head is 2.3 long and the shaft starts at its base B. Two points 0.134 to either side
        // make the shaft 0.268 wide, the same width as in the turn arrows. B is returned so that
        // combined arrows can branch off from there.
        DrawTriangulate(A, beta, 2.3, 0.4, z);
        const CMPoint B = at(A, beta, 2.3);
        CMPoint r = at(B, right, 0.134);
        CMPoint l = at(B, left, 0.134);
        DrawRectangle(r, l, 3.5, z);
        return B;
    };
    switch (type)
    {
    case 1:
    {
        straight(tip);
        break;
    }
    case 2:
    {
        // The head stands on the line from G to H, 3.4 long. Its middle third, from 1.13 to 2.27,
        // is the base of a slanted arm of length 1.3; the shaft continues from the arm's far end.
        CMPoint G = at(tip, left, 0.25);
        CMPoint H = at(G, beta, 3.4);
        DrawTriangulate(H, G, 0.5, z);
        const double s = 3.4 / 3;
        CMPoint a = at(G, beta, s);
        CMPoint b = at(G, beta, 2 * s);
        DrawRectangle(a, b, -45, 1.3, z);
        a = at(a, beta + 45, 1.3);
        b = at(a, left, 0.268);
        DrawRectangle(a, b, 3.9, z);
        break;
    }
    case 3:
    {
        CMPoint G = at(tip, right, 0.3);
        CMPoint H = at(G, beta, 3.4);
        DrawTriangulate(G, H, 0.5, z);
        const double s = 3.4 / 3;
        // Mirrors the case above: a and b change places and the slant changes sign. The angle beta
        // + 315 is the counterpart of beta + 45 there.
        CMPoint a = at(G, beta, 2 * s);
        CMPoint b = at(G, beta, s);
        DrawRectangle(a, b, 45, 1.3, z);
        b = at(b, beta + 315, 1.3);
        a = at(b, right, 0.268);
        DrawRectangle(a, b, 3.9, z);
        break;
    }
    case 4:
    case 5:
    {
        const bool bLeft = type == 4;
        // The straight arrow is moved sideways first, to leave room for the branch on the other
        // side.
        CMPoint A = at(tip, bLeft ? right : left, bLeft ? 0.35 : 0.2);
        CMPoint B = straight(A);
        B = at(B, bLeft ? left : right, 0.067);
        CMPoint c;
        CMPoint d;
        // c and d bound the branch's base, which is 1.0 long and starts 1.9 behind B. Their order
        // is swapped between the two sides, so that the rectangle's turn of -45 or 45 leads away
        // from the shaft.
        if (bLeft)
        {
            d = at(B, beta, 1.9);
            c = at(d, beta, 1.0);
        }
        else
        {
            c = at(B, beta, 1.9);
            d = at(c, beta, 1.0);
        }
        DrawRectangle(c, d, bLeft ? -45 : 45, 0.8, z);
        // F and G are the base's corners carried 0.8 outwards, with G found by going back from F
        // over the base length t. Extending both by 0.9 gives the branch's head a base of about
        // 1.0 + 2 * 0.9 = 2.8.
        const double t = CalcSphericalDistance(c, d);
        const double phi = CalcAngle(c, d);
        const CMPoint F = at(d, phi + (bLeft ? 45 : 135), 0.8);
        const CMPoint G = at(F, phi + 180, t);
        CMPoint g = at(G, phi + 180, 0.9);
        // Both choices run along phi: for the right-hand branch c lies nearer to B than d, so phi
        // equals beta.
        CMPoint f = at(F, bLeft ? phi : beta, 0.9);
        DrawTriangulate(g, f, 0.5, z);
        break;
    }
    default:
        break;  // no shape for left-and-right
    }
}

// Marks links that do not allow travel both ways, once the scale is at least 0.04, with an arrow
// halfway along a middle segment.
void QNaviWidget::DrawRoadDirection(double z)
{
    if (!m_bAuxiliaryDebug || !m_bShowDirection || m_dScale < 0.04)
        return;
    for (const auto& entry : m_pScene->GetLinks())
    {
        const MELink* pLink = entry.second;
        if (pLink == nullptr || pLink->GetTravelDirection() == TRAVEL_BOTH || IsTileScreenClip(entry.first.m_iTileId))
            continue;
        const CMLine* pShape = pLink->GetShapePoints();
        const int n = pShape->getNumPoints();
        if (n < 2)
            continue;
        // Takes the two points around the middle index: points 0 and 1 of two, points 1 and 2 of
        // five. Fewer than two points give no segment and were skipped above.
        const CMPoint a(pShape->getX(n / 2 - 1), pShape->getY(n / 2 - 1));
        const CMPoint b(pShape->getX(n / 2), pShape->getY(n / 2));
        DrawDirectionArrow(ToNDSAngle(CalcAngle(a, b)), Navi((a.getX() + b.getX()) / 2),
                           Navi((a.getY() + b.getY()) / 2), TEX_DIRECTION, z);
    }
}

void QNaviWidget::DrawDirectionArrow(double heading, double x, double y, unsigned char texture, double z)
{
    glPushMatrix();
    glTranslated(x - m_ptCenter.x, y - m_ptCenter.y, 0);
    // glRotated turns counterclockwise while the heading grows clockwise, and the texture lies
    // along the x axis. A heading of 90 thus gives no turn, and 0 gives -270, which equals a
    // quarter turn to the left.
    glRotated(-std::fmod(heading - 90 + 360, 360.0), 0, 0, 1);
    // A texture number past the table falls back to the plain direction arrow, so the array is not
    // read out of range.
    const int iSlot = texture < TEX_COUNT ? static_cast<int>(texture) : static_cast<int>(TEX_DIRECTION);
    // Works out to 33 by 11 pixels at every scale.
    DrawWorldTexture(m_uTextures[iSlot], 66 / m_dScale / 2,
                     22 / m_dScale / 2, m_ptCenter.x, m_ptCenter.y, z);
    glPopMatrix();
}

// Finds the scene's links for the current route, in route order. Pieces that the scene does not
// hold are left out, so the result may have gaps.
std::vector<MELink*> QNaviWidget::RouteMapLinks()
{
    std::vector<MELink*> links;
    const auto& map = m_pScene->GetLinks();
    for (const RCResult* pLeg : m_stRouteResult.m_vecResult)
    {
        if (pLeg == nullptr)
            continue;
        for (const RCResultLink* pRouteLink : pLeg->m_vecLink)
        {
            if (pRouteLink == nullptr || pRouteLink->m_stKey.m_stKey.m_iTileId == 0)
                continue;
            // Diff id 255 reads as -1: no piece.
            const int iLast = static_cast<signed char>(pRouteLink->m_ucDiffId);
            // One route link stands for the map pieces with ordinals 0 up to the diff id: an id of
            // 2 gives the ordinals 0, 1 and 2. Ids of 128 and more turn negative in the cast and
            // give none.
            for (int i = 0; i <= iLast; ++i)
            {
                GeoLineKey key = pRouteLink->m_stKey.m_stKey;
                key.m_usOrdinal = static_cast<unsigned short>(i);
                const auto it = map.find(key);
                if (it != map.end() && it->second != nullptr)
                    links.push_back(it->second);
            }
        }
    }
    return links;
}

// Shows the signs along the route only; without a route there is nothing to draw.
void QNaviWidget::DrawSign(double z)
{
    if (!m_bShowMarking || m_stRouteResult.m_vecResult.empty())
        return;
    for (const MELink* pLink : RouteMapLinks())
    {
        const auto* pSigns = pLink->GetLandmarkSigns();
        if (pSigns == nullptr)
            continue;
        for (const NDSLandMarkSign* pSign : *pSigns)
        {
            if (pSign == nullptr)
                continue;
            unsigned uTexture = 0;
            // The number on a speed sign comes from the link's maximum speed, of which the low
            // byte is used, and not from the sign itself.
            if (pSign->GetSignType() == SIGN_SPEED_LIMIT || pSign->GetSignType() == SIGN_TRUCK_SPEED_LIMIT)
                uTexture = GetSpeedLimitTexture(static_cast<short>(pLink->GetMaxSpeed() & 0xFF));
            else if (pSign->GetSignType() == SIGN_LIGHT_SIGNALS)
                uTexture = m_uTextures[TEX_SIGN_LIGHT];
            else
                continue;
            DrawStandingIcon(uTexture, 50, 77, pSign->GetPosition(), z);
        }
    }
}

// Shows stop lines along the route as standing icons; DrawHDStopLine draws them as lines on the HD
// levels.
void QNaviWidget::DrawLandmark(double z)
{
    if (!m_bShowMarking || m_stRouteResult.m_vecResult.empty())
        return;
    for (const MELink* pLink : RouteMapLinks())
    {
        const auto* pMarkings = pLink->GetLandmarkMarkings();
        if (pMarkings == nullptr)
            continue;
        for (const NDSLandMarkMarking* pMarking : *pMarkings)
        {
            if (pMarking != nullptr && pMarking->GetMarkingType() == MARKING_STOP_LINE)
                DrawStandingIcon(m_uTextures[TEX_STOPLINE], 50, 77, pMarking->GetPosition(), z);
        }
    }
}

void QNaviWidget::DrawTile(double z)
{
    if (!m_bAuxiliaryDebug || !m_bShowTile)
        return;
    glColor3ub(20, 200, 200);
    glLineWidth(3);
    for (const auto& tile : m_pScene->GetTiles())
    {
        if (tile.second == nullptr)
            continue;
        DrawWorldBox(TileWorldBox(*tile.second), z);
    }
}

// Labels each tile at the lower left corner of its box, 5 pixels inwards. A tile whose corner is
// outside the window gets no label, even if part of it is visible.
void QNaviWidget::DrawTileKey(double)
{
    if (!m_bAuxiliaryDebug || !m_bShowTile)
        return;
    const QFont font("Times", 14, 75);
    const QColor colour(180, 5, 125);
    glDisable(GL_DEPTH_TEST);
    for (const auto& tile : m_pScene->GetTiles())
    {
        if (tile.second == nullptr)
            continue;
        const CMRect box = TileWorldBox(*tile.second);
        QPoint3D corner = WorldToScreen(box.Left(), box.Buttom());
        if (IsScreenClip(corner))
            continue;
        RenderText(corner.x + 5, corner.y + 5, QString::asprintf("%d", tile.second->GetKey()), font, colour);
    }
    glEnable(GL_DEPTH_TEST);
}

// Labels links with their key once the scale is above 0.05; further out the texts would crowd each
// other.
void QNaviWidget::DrawRoadKey(double)
{
    if (!m_bAuxiliaryDebug || !m_bShowRoadKey || m_dScale <= 0.05)
        return;
    const QFont font("Times", 12, 81);
    const QColor colour(80, 80, 80);
    glDisable(GL_DEPTH_TEST);
    for (const auto& entry : m_pScene->GetLinks())
    {
        const GeoLineKey& key = entry.first;
        const MELink* pLink = entry.second;
        if (pLink == nullptr)
            continue;
        const CMLine* pShape = pLink->GetShapePoints();
        const int n = pShape->getNumPoints();
        // The label sits halfway between points 0 and 1, so a shape with fewer than two points is
        // traced and skipped.
        if (n < 2)
        {
            CMTracer trace("Link: " + std::to_string(key.m_iTileId) + "-" + std::to_string(key.m_usIndex) + "-" +
                           std::to_string(key.m_usOrdinal) + "  Count: " + std::to_string(n));
            continue;
        }
        QPoint3D middle = WorldToScreen(Navi((pShape->getX(0) + pShape->getX(1)) / 2),
                                        Navi((pShape->getY(0) + pShape->getY(1)) / 2));
        if (IsScreenClip(middle))
            continue;
        RenderText(middle.x, middle.y,
                   QString::asprintf("[%d-%d-%d]", key.m_iTileId, static_cast<int>(key.m_usIndex),
                                     static_cast<int>(key.m_usOrdinal)),
                   font, colour);
    }
    glEnable(GL_DEPTH_TEST);
}

void QNaviWidget::DrawLine(CMPoint& a, CMPoint& b, double z)
{
    glBegin(GL_LINES);
    QtWorldVertex(Navi(a.getX()), Navi(a.getY()), z);
    QtWorldVertex(Navi(b.getX()), Navi(b.getY()), z);
    glEnd();
}

void QNaviWidget::DrawLine(CMLine& line, double z)
{
    DrawLine(static_cast<const CMLine*>(&line), z);
}

void QNaviWidget::DrawLine(const CMLine* line, double z)
{
    if (line == nullptr)
        return;
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < line->getNumPoints(); ++i)
        QtWorldVertex(Navi(line->getX(i)), Navi(line->getY(i)), z);
    glEnd();
}

// Draws the points first to last, both included, with last held to the end of the shape: for 10
// points, a range of 4 to 20 draws 4 to 9. If first lies behind the end, nothing is drawn.
void QNaviWidget::DrawLine(const CMLine* line, unsigned short first, unsigned short last, double z)
{
    if (line == nullptr)
        return;
    const int iEnd = std::min<int>(last, line->getNumPoints() - 1);
    glBegin(GL_LINE_STRIP);
    for (int i = first; i <= iEnd; ++i)
        QtWorldVertex(Navi(line->getX(i)), Navi(line->getY(i)), z);
    glEnd();
}

void QNaviWidget::DrawLine(KSimuData& data, double z)
{
    const std::vector<CMPoint>& points = data.GetShapePointBuf();
    if (points.size() < 2)
        return;
    glBegin(GL_LINE_STRIP);
    for (const CMPoint& point : points)
        QtWorldVertex(Navi(point.getX()), Navi(point.getY()), z);
    glEnd();
}

// Copies the same inclusive, clamped range as DrawLine above. The buffer is cleared first, since
// DrawHDRoadVector reuses one for many elements; a null line leaves it empty.
void QNaviWidget::CollectPoint(const CMLine* line, unsigned short first, unsigned short last,
                               std::vector<CMPoint>& out)
{
    out.clear();
    if (line == nullptr)
        return;
    const int iEnd = std::min<int>(last, line->getNumPoints() - 1);
    for (int i = first; i <= iEnd; ++i)
        out.emplace_back(line->getX(i), line->getY(i));
}

// Cuts a polyline into dashes, returned as vertices to be taken in pairs, and carries an
// unfinished dash or gap over each corner. On a straight line with points at 0, 10 and 20, dash 4
// and gap 4 give 0-4, 8-10, 10-12 and 16-20, followed by a single 20 without a partner.
std::vector<CMPoint> QNaviWidget::DashLineVertices(const std::vector<CMPoint>& points, double dash, double gap)
{
    std::vector<CMPoint> vertices;
    const size_t n = points.size();
    if (n < 2)
        return vertices;
    CMPoint cursor = points[0];
    bool bDash = true;
    // Inside the loop r is the rest of the current dash and c the rest of the segment. Between
    // segments c instead carries the rest of the dash or gap, and bDash tells which of the two it
    // is.
    double r = dash;
    double c = CalcSphericalDistance(points[0], points[1]);
    vertices.push_back(points[0]);
    for (size_t i = 0; i + 1 < n; ++i)
    {
        const double angle = CalcAngle(points[i], points[i + 1]);
        if (i > 0)
        {
            const double d = CalcSphericalDistance(points[i], points[i + 1]);
            // The segment is longer than the dash left over: that rest becomes r, and c again
            // means the length of the segment.
            if (d > c && bDash)
            {
                r = c;
                c = d;
            }
            else if (d > c)
            {
                // The rest of the gap ends within this segment, so the next dash starts there and
                // c becomes the length beyond it.
                const CMPoint start = GetNextPoint(cursor, angle, c);
                vertices.push_back(start);
                c = d - c;
                cursor = start;
            }
            else
            {
                // The whole segment fits into what is carried over. A dash is closed at the corner
                // and reopened there, so that it follows the bend; a gap passes the corner without
                // a vertex.
                c -= d;
                cursor = points[i + 1];
                if (bDash)
                {
                    vertices.push_back(cursor);
                    vertices.push_back(cursor);
                }
                continue;
            }
        }
        for (;;)
        {
            if (c > r)
            {
                c -= r;
                const CMPoint end = GetNextPoint(cursor, angle, r);
                vertices.push_back(end);
                r = dash;
                if (c > gap)
                {
                    c -= gap;
                    cursor = GetNextPoint(end, angle, gap);
                    vertices.push_back(cursor);
                    continue;
                }
                // The segment ends inside the gap. With 2 units left after a dash and a gap of 4,
                // another 2 are carried into the next segment.
                c = gap - c;
                cursor = points[i + 1];
                bDash = false;
                break;
            }
            // The segment ends inside the dash. The corner is written twice, as the end of this
            // piece and the start of the next, and the rest of the dash is carried over.
            c = r - c;
            cursor = points[i + 1];
            vertices.push_back(cursor);
            vertices.push_back(cursor);
            bDash = true;
            break;
        }
    }
    return vertices;
}

void QNaviWidget::DrawDashLine(std::vector<CMPoint>& points, double z, double dash, double gap)
{
    if (points.size() < 2)
        return;
    const std::vector<CMPoint> vertices = DashLineVertices(points, dash, gap);
    glBegin(GL_LINES);
    // Takes the vertices in pairs. The bound drops an unpaired last vertex, which is left when the
    // line ends with a dash reopened at its last point.
    for (size_t i = 0; i + 1 < vertices.size(); i += 2)
    {
        QtWorldVertex(Navi(vertices[i].getX()), Navi(vertices[i].getY()), z);
        QtWorldVertex(Navi(vertices[i + 1].getX()), Navi(vertices[i + 1].getY()), z);
    }
    glEnd();
}

std::vector<std::pair<int, int>> QNaviWidget::QuadStripOrder(int nA, int nB)
{
    std::vector<std::pair<int, int>> order;
    if (nA <= 0 || nB <= 0)
        return order;
    // S: the shorter line (a on a tie), T: the longer.
    const int iS = nA <= nB ? 0 : 1;
    const int iT = 1 - iS;
    const int nS = std::min(nA, nB);
    const int nT = std::max(nA, nB);
    // Holds the index to the longer line's last point, since i may run ahead of it.
    const auto t = [nT](int i) { return std::min(i, nT - 1); };
    int i = 0;
    int j = 0;
    while (j < nS)
    {
        order.emplace_back(iS, j);
        order.emplace_back(iT, t(i));
        if (nS != nT)
        {
            // Compares how far each line has come as a fraction of its points. While the shorter
            // is ahead, its point is repeated: at j = 1 of 2 and i = 1 of 4, 0.5 exceeds 0.25, so
            // i moves on to 2.
            while (static_cast<float>(j) / static_cast<float>(nS) > static_cast<float>(i) / static_cast<float>(nT))
            {
                order.emplace_back(iS, j);
                ++i;
                order.emplace_back(iT, t(i));
            }
        }
        ++i;
        ++j;
    }
    // What remains of the longer line is fanned out from the shorter one's last point.
    while (i < nT)
    {
        order.emplace_back(iS, nS - 1);
        order.emplace_back(iT, i);
        ++i;
    }
    return order;
}

// Fills the area between two lines. The first number of each entry picks the line, so the array
// must keep a at 0 and b at 1, as QuadStripOrder numbers them.
void QNaviWidget::DrawQuad(const CMLine& a, const CMLine& b, double z)
{
    const CMLine* lines[2] = {&a, &b};
    glBegin(GL_QUAD_STRIP);
    for (const auto& vertex : QuadStripOrder(a.getNumPoints(), b.getNumPoints()))
    {
        const CMLine* pLine = lines[vertex.first];
        QtWorldVertex(Navi(pLine->getX(vertex.second)), Navi(pLine->getY(vertex.second)), z);
    }
    glEnd();
}
