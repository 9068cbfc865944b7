// The map view's overlays: the planned route (SD line, HD band and the
// connectors across intersections), the simulated route, the route places,
// the coordinate list, the match and link debug overlays, the route box and
// the two text layers.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <GL/gl.h>
#include <QFontMetrics>

#include "Common/CMGeoCalc.h"
#include "Common/CMLine.h"
#include "Common/CMPoint.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneBoundary.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "MapMatching/MMInterface.h"
#include "MapView/Bezier.h"
#include "MapView/QNaviWidget.h"
#include "MapView/RouteBoundaryCut.h"
#include "MapView/RouteShapeCut.h"
#include "Common/SimDataPointStore.h"
#include "NDSReader/NDSGuideAttrFts.h"

namespace {

// Scales degrees to the units the map is drawn in. Longitude and latitude use the same factor, so
// callers convert x and y separately; dividing by the factor goes back to degrees.
inline double Navi(double dDegrees)
{
    return dDegrees * CM_NAVI_PER_DEGREE;
}

void RouteColour()
{
    glColor4ub(30, 110, 200, 255);
}

// The highest ordinal of a route link's pieces; -1 (no piece) for a diff id
// that was never computed.
int LastOrdinal(unsigned char ucDiffId)
{
    // The byte is read as signed, so 0xFF becomes -1 and a loop from 0 up to this value does not
    // run at all. A result of 2 means the three ordinals 0, 1 and 2.
    return static_cast<signed char>(ucDiffId);
}

// Point i of a line, altitude included.
CMPoint LinePoint(const CMLine& line, int i)
{
    return CMPoint(line.getX(i), line.getY(i), line.getZ(i));
}

// The first boundary line of a group; null when the group has none.
const MELaneBoundary* FirstBoundary(const MELaneBoundaryGroup* pGroup)
{
    // A missing group and an empty one give the same answer, so callers test one pointer. A null
    // stored at the front is handed on as it is.
    if (pGroup == nullptr || pGroup->GetLaneBoundaries().empty())
        return nullptr;
    return pGroup->GetLaneBoundaries().front();
}

// The Bézier join from the end of one boundary line to the start of the
// next, sampled in 21 points; appended to out from its start at a to its end
// at e.
void JoinCurve(const CMLine& from, const CMLine& to, double dHalf, CMLine& out)
{
    // Point nFrom - 2 of one line and point 1 of the other are read below, so both lines must have
    // at least two points; DrawHDRouteIntersection checks this before it calls.
    const int nFrom = from.getNumPoints();
    const CMPoint a = LinePoint(from, nFrom - 2);
    const CMPoint b = LinePoint(from, nFrom - 1);
    const CMPoint c = LinePoint(to, 0);
    const CMPoint e = LinePoint(to, 1);
    // The curve is held by a and e at its ends. The inner control points lie dHalf away from them,
    // one along the last segment (a towards b), the other backwards along the first segment (e
    // towards c), so the curve leaves and arrives in line with the lanes.
    const std::vector<CMPoint> controls = {a, GetNextPoint(a, CalcAngle(a, b), dHalf),
                                           GetNextPoint(e, CalcAngle(e, c), dHalf), e};
    std::vector<CMPoint> samples;
    CreateBezier(controls, samples, 20);
    // The samples are walked backwards because out has to run from a to e, in driving direction; a
    // forward walk would turn the curve against the order of the lines it joins.
    for (auto it = samples.rbegin(); it != samples.rend(); ++it)
        out.addPoint(it->getX(), it->getY(), it->getZ());
}

// Key of the geo piece with another ordinal.
GeoLineKey WithOrdinal(GeoLineKey key, int iOrdinal)
{
    // The key is a copy, so the caller's key keeps its own ordinal while a loop steps through the
    // pieces of one link.
    key.m_usOrdinal = static_cast<unsigned short>(iOrdinal);
    return key;
}

// Calls visit(leg, link, first, last) for every route link of every leg in
// driving order; null legs and links are skipped, first and last tell the
// leg's first and last entry.
template <class Visit>
void ForEachRouteLink(const RC_ROUT_CALCULATION_RESULT& route, Visit visit)
{
    for (const RCResult* pLeg : route.m_vecResult)
    {
        if (pLeg == nullptr)
            continue;
        const size_t n = pLeg->m_vecLink.size();
        for (size_t i = 0; i < n; ++i)
        {
            // The flags come from the position in the leg, not from the number of visits. A leg of
            // three links gives (true, false), (false, false), (false, true); a leg with a single
            // link gives (true, true).
            if (pLeg->m_vecLink[i] != nullptr)
                visit(*pLeg, *pLeg->m_vecLink[i], i == 0, i + 1 == n);
        }
    }
}

// The drawn piece of a route link: cut at the leg's start on its first
// link, at its destination on its last, whole in between.
void BuildPiece(const DMMapScene& scene, const RCResult& leg, const RCResultLink& link, bool bFirst, bool bLast,
                KSimuData& piece)
{
    // Both flags are tested together first. A leg with one link is first and last at once and
    // needs both cuts; testing bFirst alone ahead of this would leave the part beyond the
    // destination in the piece.
    if (bFirst && bLast)
        CutStartAndEenRouteVector(scene, leg.m_stStart.m_stPoint, leg.m_stDest.m_stPoint, link, piece);
    else if (bFirst)
        CutFirstRouteVector(scene, leg.m_stStart.m_stPoint, link, piece);
    else if (bLast)
        CutLastRouteVector(scene, leg.m_stDest.m_stPoint, link, piece);
    else
        BuildSimuData(scene, link, piece);
}

// The same for the lane boundaries of the link's lanes.
void BuildPiece(const DMMapScene& scene, const RCResult& leg, const RCResultLink& link, bool bFirst, bool bLast,
                HMI_BOUNDARY_MAP& piece)
{
    // The type of piece selects this overload, so DrawRoute and DrawHDRoute make the same call and
    // differ only in the container they pass.
    if (bFirst && bLast)
        CutStartAndEenRouteVectorHD(scene, leg.m_stStart.m_stPoint, leg.m_stDest.m_stPoint, link, piece);
    else if (bFirst)
        CutFirstRouteVectorHD(scene, leg.m_stStart.m_stPoint, link, piece);
    else if (bLast)
        CutLastRouteVectorHD(scene, leg.m_stDest.m_stPoint, link, piece);
    else
        BuildSimuBoundary(scene, link, piece);
}

}  // namespace

// ---- Route --------------------------------------------------------------

void QNaviWidget::DrawRoute(double z)
{
    // Up to level 12 the links are drawn as straight strokes from head to tail; level 13 is the
    // first to use the cut link shapes.
    if (GetMapLevel() <= 12)
    {
        DrawHighLevelRoute(z);
        return;
    }
    if (m_stRouteResult.m_vecResult.empty())
        return;
    RouteColour();
    glLineWidth(10);
    m_bRedrawNeeded = true;  // the scene follows the view closely while a route shows
    // The piece lives only for one visit. It is cut again on each draw, so it follows what the
    // scene holds at that moment and no stale geometry has to be thrown away.
    ForEachRouteLink(m_stRouteResult, [&](const RCResult& leg, const RCResultLink& link, bool bFirst, bool bLast) {
        KSimuData piece;
        BuildPiece(*m_pScene, leg, link, bFirst, bLast, piece);
        if (!IsClip(piece.m_rcBound))
            DrawLine(piece, z);
    });
    // Line width is GL state that outlives this call. Without the reset, lines drawn later without
    // a width of their own would come out 10 wide.
    glLineWidth(2);
}

// Each link becomes one segment between its stored head and tail. The scene is not asked, so links
// it does not hold are drawn too, and the first and last link of a leg are drawn whole instead of
// being cut at the places.
void QNaviWidget::DrawHighLevelRoute(double z)
{
    if (m_stRouteResult.m_vecResult.empty())
        return;
    RouteColour();
    glLineWidth(10);
    ForEachRouteLink(m_stRouteResult, [&](const RCResult&, const RCResultLink& link, bool, bool) {
        CMPoint head = link.m_stHead;
        CMPoint tail = link.m_stTail;
        DrawLine(head, tail, z);
    });
    glLineWidth(2);
}

void QNaviWidget::DrawHDRoute(double z)
{
    if (m_stRouteResult.m_vecResult.empty())
        return;
    // Set only after the test for an empty route, so a view without a route asks for no extra
    // redraws.
    m_bRedrawNeeded = true;
    ForEachRouteLink(m_stRouteResult, [&](const RCResult& leg, const RCResultLink& link, bool bFirst, bool bLast) {
        HMI_BOUNDARY_MAP boundaries;
        BuildPiece(*m_pScene, leg, link, bFirst, bLast, boundaries);
        DrawLaneBoundary(boundaries, z);
    });
}

// Draws each entry as a band between its right and left line. DrawHDRoute and
// DrawHDRouteIntersection both come through here, so lanes and connectors share colour and
// clipping.
void QNaviWidget::DrawLaneBoundary(HMI_BOUNDARY_MAP& boundaries, double z)
{
    // The envelope goes from degrees to map units and then to screen coordinates before it is
    // compared with the canvas; the order of these steps matters. A line without points has no
    // envelope to test and counts as not visible.
    const auto visible = [this](const CMLine& line) {
        if (line.getNumPoints() == 0)
            return false;
        OGREnvelope env;
        line.getEnvelope(&env);
        CMRect rect(env);
        rect.WGS2NAVI();
        WorldToScreen(rect);
        return !IsScreenClip(rect, false);
    };
    RouteColour();
    for (auto& entry : boundaries)
    {
        const HMI_BOUNDARY& band = entry.second;
        // One visible side is enough. When the canvas edge runs along a lane, one of its lines may
        // lie outside while part of the band still shows.
        if (visible(band.m_lineRight) || visible(band.m_lineLeft))
            DrawQuad(band.m_lineRight, band.m_lineLeft, z);
    }
}

// Walks the lane groups in driving order and remembers the last lane seen in a real section. Dummy
// sections mark the inside of an intersection, and the next real section with lanes closes it. The
// groups A, dummy, dummy, B thus give one pair: the last lane of A and the first lane of B.
std::vector<std::pair<ME_LANE_LINK_KEY, ME_LANE_LINK_KEY>> QNaviWidget::RouteIntersectionJoins(
    const RC_ROUT_CALCULATION_RESULT& route,
    const std::function<const MELaneSection*(const ME_LANE_SECTION_KEY&)>& findSection)
{
    std::vector<std::pair<ME_LANE_LINK_KEY, ME_LANE_LINK_KEY>> joins;
    ME_LANE_LINK_KEY from;
    ME_LANE_LINK_KEY to;
    bool bInside = false;
    // The walk carries over from one leg to the next: a join may cross a
    // waypoint.
    ForEachRouteLink(route, [&](const RCResult&, const RCResultLink& link, bool, bool) {
        for (const RCLaneGroupInfo& group : link.m_vecLaneGroup)
        {
            const MELaneSection* pSection = findSection(group.m_stKey);
            // A section that is not found changes neither bInside nor from, so such a gap neither
            // opens nor closes a crossing.
            if (pSection == nullptr)
                continue;
            if (pSection->IsDummy())
            {
                bInside = true;
                continue;
            }
            // A real section without lanes offers nothing to join to, so a crossing stays open
            // until a section with lanes follows.
            if (group.m_vecLaneInfo.empty())
                continue;
            if (bInside)
            {
                bInside = false;
                to = group.m_vecLaneInfo.front().m_stKey;
                // When the route begins in a dummy section, from has not been set yet and there is
                // nothing to connect. The same lane on both sides needs no connector either.
                if (from.IsInit() && to.IsInit() && from != to)
                    joins.emplace_back(from, to);
            }
            // This comes after the join so that the join still sees the lane before the crossing.
            // A group may hold several lanes: with lanes 1, 2 and 3, a join into the group ends at
            // 1 and the next join out of it starts at 3.
            from = group.m_vecLaneInfo.back().m_stKey;
        }
    });
    return joins;
}

// Bridges the stretch between the lanes on both sides of an intersection. Each join gets two
// curves, right line to right line and left line to left line, which are drawn together as one
// band.
void QNaviWidget::DrawHDRouteIntersection(double z)
{
    if (m_stRouteResult.m_vecResult.empty())
        return;
    const auto find = [this](const ME_LANE_SECTION_KEY& key) -> const MELaneSection* {
        return m_pScene->FindLaneSection(key);
    };
    for (const auto& join : RouteIntersectionJoins(m_stRouteResult, find))
    {
        const MELaneLink* pFrom = m_pScene->FindLaneLink(join.first);
        const MELaneLink* pTo = m_pScene->FindLaneLink(join.second);
        // The keys come from the route, but the shapes come from the scene. If either lane is not
        // there, this join is left out of the current draw.
        if (pFrom == nullptr || pTo == nullptr)
            continue;
        const MELaneBoundary* pFr = FirstBoundary(pFrom->GetRightBoundaryGroup());
        const MELaneBoundary* pFl = FirstBoundary(pFrom->GetLeftBoundaryGroup());
        const MELaneBoundary* pTr = FirstBoundary(pTo->GetRightBoundaryGroup());
        const MELaneBoundary* pTl = FirstBoundary(pTo->GetLeftBoundaryGroup());
        if (pFr == nullptr || pFl == nullptr || pTr == nullptr || pTl == nullptr)
            continue;
        // Each curve needs the last segment before and the first after.
        const CMLine* lines[4] = {&pFr->GetShape(), &pFl->GetShape(), &pTr->GetShape(), &pTl->GetShape()};
        if (std::any_of(std::begin(lines), std::end(lines), [](const CMLine* p) { return p->getNumPoints() < 2; }))
            continue;
        const CMLine& fr = *lines[0];
        // Half the distance between the right-hand lines sets the reach of the control points: a
        // gap of 20 gives 10. The left curve takes the same value, so both sides of the band bend
        // alike.
        const double dHalf = CalcSphericalDistance(LinePoint(fr, fr.getNumPoints() - 1), LinePoint(*lines[2], 0)) / 2;
        HMI_BOUNDARY band;
        JoinCurve(fr, *lines[2], dHalf, band.m_lineRight);
        JoinCurve(*lines[1], *lines[3], dHalf, band.m_lineLeft);
        HMI_BOUNDARY_MAP one;
        // DrawLaneBoundary takes a map, so the band travels in a map with one entry. The key only
        // fills the slot; the drawing reads the band alone.
        one.emplace(join.first, std::move(band));
        DrawLaneBoundary(one, z);
    }
}

void QNaviWidget::DrawDebugSimDataHD(double z)
{
    // The drawing works on a copy, so the test for empty and the loop over the vertices see the
    // same list.
    const std::vector<CMPoint> points = g_SimDataPoints.Copy();
    if (points.empty())
        return;
    glColor3ub(8, 245, 245);
    glLineWidth(8);
    glBegin(GL_LINE_STRIP);
    for (const CMPoint& p : points)
        QtWorldVertex(Navi(p.getX()), Navi(p.getY()), z);
    glEnd();
    glLineWidth(2);
}

// ---- Places and points ------------------------------------------------------

void QNaviWidget::DrawRPPlace(double z)
{
    // Waypoints are centred on their place, start and destination stand on
    // it; all of them stay upright on the heading-up map.
    for (size_t i = 0; i < m_stWayPoints.points.size(); ++i)
    {
        const HMI_POINT& place = m_stWayPoints.points[i];
        // The first nine indexes take consecutive slots and later ones share the ninth: index 2
        // gives offset 2, index 10 gives offset 8. The slot therefore stays within nine textures
        // from TEX_WAYPOINT_1.
        const int iSlot = TEX_WAYPOINT_1 + static_cast<int>(std::min<size_t>(i, 8));
        glPushMatrix();
        // The texture is drawn at the map centre and the matrix carries it to its place. The turn
        // below then acts around the icon's own middle and not around the middle of the map.
        glTranslated(Navi(place.x) - m_ptCenter.x, Navi(place.y) - m_ptCenter.y, 0);
        if (m_eMapMode == MAP_HEADING_UP)
            glRotated(-m_stVehiclePlace.heading, 0, 0, 1);
        // Dividing pixels by the scale gives world units, so the icon keeps its size on the screen
        // at every zoom. At a scale of 0.5, 35 pixels are 70 world units.
        DrawWorldTexture(m_uTextures[iSlot], 35 / m_dScale, 34 / m_dScale, m_ptCenter.x, m_ptCenter.y, z);
        glPopMatrix();
    }
    // The start icon needs a valid destination as well and shows only while MM_GetPositionModel()
    // is false; the destination icon depends on its own coordinates alone.
    if (!MM_GetPositionModel() && m_stStartPlace.IsCrdValidWGS() && m_stDestPlace.IsCrdValidWGS())
        DrawStandingIcon(m_uTextures[TEX_START], 40, 54, CMPoint(m_stStartPlace.x, m_stStartPlace.y), z);
    if (m_stDestPlace.IsCrdValidWGS())
        DrawStandingIcon(m_uTextures[TEX_DEST], 40, 54, CMPoint(m_stDestPlace.x, m_stDestPlace.y), z);
}

void QNaviWidget::DrawCoordList(double z)
{
    for (const QCoordItem& item : m_vecCoordItems)
    {
        // The colour is added to a texture index further down, so values outside 0 to 5 would pick
        // a texture that does not belong to the circles.
        if (!item.shown || item.colour < 0 || item.colour > 5)
            continue;
        DrawWorldTexture(m_uTextures[TEX_CIRCLE_BLUE + item.colour], 16 / m_dScale, 16 / m_dScale, item.coord.longitude,
                         item.coord.latitude, z);
    }
    const double dHeight = 48 / m_dScale;
    // Textures are centred on the point they are given. Raising this one by half its height puts
    // the marker's foot on the focus point: 48 pixels tall, its middle sits 24 pixels above.
    DrawWorldTexture(m_uTextures[TEX_MARKER_PINK], 48 / m_dScale, dHeight, m_ptFocus.x, m_ptFocus.y + dHeight / 2,
                     z);
}

// ---- Match and link debug overlays ------------------------------------------

void QNaviWidget::DrawRoadMatch(double z)
{
    // Draws the focus link from ordinal 0 up to the ordinal in the focus key; pieces with a higher
    // ordinal are not drawn.
    if (!m_bShowMatchResult || !m_stFocusLinkKey.IsInit())
        return;
    glLineWidth(8);
    const DMMapScene::LinkTable& links = m_pScene->GetLinks();
    const int n = m_stFocusLinkKey.m_usOrdinal;
    for (int i = 0; i <= n; ++i)
    {
        const auto it = links.find(WithOrdinal(m_stFocusLinkKey, i));
        if (it == links.end() || it->second == nullptr)
            continue;
        MELink* pLink = it->second;
        // Only piece 0 is asked for neighbours: links into its start node are drawn in green,
        // links out of its end node in red.
        if (i == 0)
        {
            std::set<MELink*> in;
            std::set<MELink*> out;
            std::set<MELink*> all;
            if (pLink->GetStartNode() != nullptr)
            {
                m_pScene->GetLinksConnectedOneNode(pLink->GetStartNode(), in, out, all);
                glColor3ub(131, 241, 103);
                for (MELink* pIn : in)
                    DrawLine(pIn->GetShapePoints(), z);
            }
            if (pLink->GetEndNode() != nullptr)
            {
                // The sets are used a second time. Left filled, they would let the links that
                // leave the start node be painted as if they left the end node.
                in.clear();
                out.clear();
                m_pScene->GetLinksConnectedOneNode(pLink->GetEndNode(), in, out, all);
                glColor3ub(228, 54, 62);
                for (MELink* pOut : out)
                    DrawLine(pOut->GetShapePoints(), z);
            }
        }
        // The matched piece gets the strong colour and the pieces before it a paler one. With
        // ordinal 2, pieces 0 and 1 are pale and piece 2 is strong.
        if (i == n)
            glColor3ub(220, 70, 215);
        else
            glColor3ub(240, 150, 235);
        DrawLine(pLink->GetShapePoints(), z);
    }
    glLineWidth(2);
}

void QNaviWidget::DrawRouteMatch(double z)
{
    if (!m_bAuxiliaryDebug || !m_bShowRouteMatch || !m_stFocusLinkKey.IsInit())
        return;
    // The focus key is wrapped with the direction flag set, so that it can be compared with the
    // route's keys, which carry a direction.
    const RC_LINK_KEY focus(m_stFocusLinkKey, true);
    bool bOnRoute = false;
    ForEachRouteLink(m_stRouteResult, [&](const RCResult&, const RCResultLink& link, bool, bool) {
        // The route stores one key per link and the highest ordinal, while the focus names a
        // single piece, so each ordinal has to be tried. Once a match is found, bOnRoute keeps
        // this loop from running in the remaining visits.
        for (int i = 0; i <= LastOrdinal(link.m_ucDiffId) && !bOnRoute; ++i)
            bOnRoute = RC_LINK_KEY(WithOrdinal(link.m_stKey.m_stKey, i), link.m_stKey.m_bDir) == focus;
    });
    if (!bOnRoute)
        return;
    glColor3ub(220, 70, 215);
    glLineWidth(8);
    const auto it = m_pScene->GetLinks().find(m_stFocusLinkKey);
    if (it != m_pScene->GetLinks().end() && it->second != nullptr)
        DrawLine(it->second->GetShapePoints(), z);
}

void QNaviWidget::DrawLinkDebug(double z)
{
    // The list decides which overlays are drawn and in which order; names other than the two
    // tested here are ignored.
    for (const QString& name : m_lstShowLinkSeque)
    {
        if (name == "RouteLink")
        {
            DrawShowRouteLink(z);
        }
        else if (name == "LinkDetailed")
        {
            DrawShowLinkNode(z);
            DrawShowLinkInfo(z);
        }
    }
}

void QNaviWidget::DrawShowRouteLink(double z)
{
    if (!m_bShowRouteDebug || !m_keyRouteLink.IsInit())
        return;
    glColor3ub(160, 5, 160);
    glLineWidth(10);
    const DMMapScene::LinkTable& links = m_pScene->GetLinks();
    for (int i = 0; i <= m_iRouteLinkDiffID; ++i)
    {
        // The ordinal is written into the member key itself, which holds the last tried ordinal
        // after the loop. The next call starts at 0 again. With a negative m_iRouteLinkDiffID the
        // loop does not run and the key stays as it was.
        m_keyRouteLink.m_usOrdinal = static_cast<unsigned short>(i);
        const auto it = links.find(m_keyRouteLink);
        if (it != links.end() && it->second != nullptr)
            DrawLine(it->second->GetShapePoints(), z);
    }
    glLineWidth(2);
}

void QNaviWidget::DrawShowLinkInfo(double z)
{
    if (!m_bShowLinkInfo || !m_keyShowLink.IsInit())
        return;
    glColor3ub(220, 70, 215);
    glLineWidth(10);
    // Looks up exactly the piece named by the key; other ordinals of the same link are not
    // searched.
    const auto it = m_pScene->GetLinks().find(m_keyShowLink);
    if (it != m_pScene->GetLinks().end() && it->second != nullptr)
        DrawLine(it->second->GetShapePoints(), z);
    glLineWidth(2);
}

void QNaviWidget::DrawShowLinkNode(double z)
{
    if (!m_bShowLinkInfo)
        return;
    glLineWidth(10);
    std::set<MELink*> in;
    std::set<MELink*> out;
    std::set<MELink*> all;
    // Handles name nodes by key: a node the scene no longer holds is skipped.
    for (std::int64_t iHandle : {m_iShowStartNode, m_iShowEndNode})
    {
        // A handle of 0 means that no node is chosen on that side, so one node alone can be shown.
        if (iHandle == 0)
            continue;
        const MENode* pNode = m_pScene->FindNode(UnpackNodeKey(iHandle));
        // The sets are not cleared between the two nodes: links of both ends are gathered first
        // and then drawn in two passes, one for each colour. A link found in both sets is drawn in
        // both passes, red last.
        if (pNode != nullptr)
            m_pScene->GetLinksConnectedOneNode(pNode, in, out, all);
    }
    glColor3ub(131, 241, 103);
    for (MELink* pLink : in)
        DrawLine(pLink->GetShapePoints(), z);
    glColor3ub(228, 54, 62);
    for (MELink* pLink : out)
        DrawLine(pLink->GetShapePoints(), z);
    glLineWidth(2);
}

void QNaviWidget::DrawLanegroupDebug(double z)
{
    if (!m_bShowMatchResult || !m_keyShowLaneGroup.IsInit())
        return;
    glColor3ub(255, 0, 0);
    GLLineWidth(10);
    const auto& sections = m_pScene->GetLaneSections();
    const auto it = sections.find(m_keyShowLaneGroup);
    if (it != sections.end() && it->second != nullptr)
    {
        // Each group is represented by its first boundary line; groups without one are passed
        // over.
        for (const MELaneBoundaryGroup* pGroup : it->second->GetLaneBoundaryGroup())
        {
            const MELaneBoundary* pBoundary = FirstBoundary(pGroup);
            if (pBoundary != nullptr)
                DrawLine(&pBoundary->GetShape(), z);
        }
    }
    glLineWidth(2);
}

void QNaviWidget::DrawRouteBox(double z)
{
    // The comparison is written as a negated >= so that a NaN edge is turned away too, along with
    // a box whose right edge lies left of its left edge.
    if (!m_bAuxiliaryDebug || !m_bShowTile || !(m_rctRoute.Right() >= m_rctRoute.Left()))
        return;
    // WGS2NAVI converts in place, so it works on a copy. Converting the member would scale the box
    // again on each draw.
    CMRect box = m_rctRoute;
    box.WGS2NAVI();
    glColor3ub(255, 0, 0);
    glLineWidth(4);
    DrawWorldBox(box, z);
    glLineWidth(2);
}

// Expects map units, not degrees. The line loop closes itself from the last corner to the first,
// so four vertices are enough.
void QNaviWidget::DrawWorldBox(const CMRect& box, double z)
{
    glBegin(GL_LINE_LOOP);
    QtWorldVertex(box.Left(), box.Buttom(), z);
    QtWorldVertex(box.Right(), box.Buttom(), z);
    QtWorldVertex(box.Right(), box.Top(), z);
    QtWorldVertex(box.Left(), box.Top(), z);
    glEnd();
}

// ---- Screen layers ------------------------------------------------------------

namespace {

constexpr double INFO_MARGIN = 10;     // pixels from the canvas's left and right edges
constexpr double INFO_FIRST_ROW = 20;  // baseline of the bottom row
constexpr double INFO_ROW_STEP = 30;
constexpr double INFO_DRIVE_LEFT = 205;  // the drive text's start, from the right edge
constexpr double INFO_GAP = 10;          // between a line and the drive text

// The line in rows of at most iWidth pixels, broken after its spaces; a
// word wider than that is broken between its characters.
QStringList WrapLine(const QString& line, int iWidth, const std::function<int(const QString&)>& advance)
{
    QStringList rows;
    QString row;
    // Widths are measured through the callback, so the wrapping needs neither a font nor a widget.
    const auto fits = [&](const QString& text) { return advance(text) <= iWidth; };
    int i = 0;
    while (i < line.size())
    {
        // The next word with the spaces after it.
        int j = i;
        while (j < line.size() && line[j] != ' ')
            ++j;
        while (j < line.size() && line[j] == ' ')
            ++j;
        const QString word = line.mid(i, j - i);
        i = j;
        // Trailing spaces stay in the row but are left out of the measurement, so they cannot
        // force a break. With one unit per character and a width of 5, "ab cd ef" becomes "ab cd"
        // and "ef".
        if (fits(row + word.trimmed()))
        {
            row += word;
            continue;
        }
        if (!row.isEmpty())
            rows.append(row.trimmed());
        row.clear();
        for (const QChar c : word)
        {
            // A word that fits a row by itself passes through unbroken. With one unit per
            // character and a width of 3, "abcdefg" gives the rows "abc" and "def" and leaves "g"
            // for the next word to join. The first character of a row is taken without a test, so
            // the loop moves on even when a single character is too wide.
            if (!row.isEmpty() && !fits(row + c))
            {
                rows.append(row);
                row.clear();
            }
            row += c;
        }
    }
    // An empty line still gives one empty row and so keeps its place in the layout. Leftover
    // spaces make a row only when there is no other.
    if (!row.trimmed().isEmpty() || rows.isEmpty())
        rows.append(row.trimmed());
    return rows;
}

}  // namespace

std::vector<QNaviWidget::InfoText> QNaviWidget::RouteInfoLayout(const QStringList& lines, const QString& strDrive,
                                                              double dWidth,
                                                              const std::function<int(const QString&)>& advance)
{
    std::vector<InfoText> texts;
    // A canvas 800 wide leaves 780 for the rows. The lower limit of 1 keeps the width positive
    // when the canvas is narrower than its two margins.
    const int iWidth = std::max(1, static_cast<int>(dWidth - 2 * INFO_MARGIN));
    QStringList rows;
    for (const QString& line : lines)
        rows.append(WrapLine(line, iWidth, advance));

    InfoText drive;
    drive.text = strDrive;
    drive.bDrive = true;
    // On a canvas 800 wide, a text of 150 starts at 595. A text of 300 would run over the edge
    // from there, so it starts at 490 and ends 10 before it. The start is never left of the
    // margin.
    drive.x = std::max(INFO_MARGIN, std::min(dWidth - INFO_DRIVE_LEFT, dWidth - INFO_MARGIN - advance(strDrive)));
    drive.y = INFO_FIRST_ROW;
    double y = INFO_FIRST_ROW;
    // The drive text and the last line share the bottom row if there is room. With the drive text
    // at 595, a last row of 580 would need 10 + 580 + 10 = 600, so the lines begin one step
    // higher, at 50.
    if (!strDrive.isEmpty() && !rows.isEmpty() && INFO_MARGIN + advance(rows.back()) + INFO_GAP > drive.x)
        y += INFO_ROW_STEP;
    // Rows are placed from the bottom upwards, so the last one comes first and the first line ends
    // up on top.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it, y += INFO_ROW_STEP)
        texts.push_back({*it, INFO_MARGIN, y, false});
    // Added even when its text is empty, so the last entry of the result is always the drive text.
    texts.push_back(drive);
    return texts;
}

void QNaviWidget::DrawRouteInfo(double)
{
    if (!m_bAuxiliaryDebug || !m_bShowRouteDebug)
        return;
    const QFont font(QString::fromUtf8("宋体"), 12, 75);
    // Measured with the same font that RenderText is given; with another one the rows would be
    // broken at the wrong width.
    const QFontMetrics metrics(font, this);
    const auto advance = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    for (const InfoText& text : RouteInfoLayout(m_lstRouteInfo, m_strDriveText, m_dWidth, advance))
        RenderText(text.x, text.y, text.text, font, text.bDrive ? QColor(0, 135, 80) : QColor(255, 0, 0));
}

std::vector<QNaviWidget::LaneNumLabel> QNaviWidget::LaneNumLabels(const MELink& link, bool bDir)
{
    std::vector<LaneNumLabel> labels;
    const std::vector<LINK_NUM_LANES_RANGE>* pRanges = link.GetLinkNumLanesRange();
    const CMLine* pShape = link.GetShapePoints();
    if (pRanges == nullptr || pShape == nullptr)
        return labels;
    // Sorting by start vertex makes the order of the ranges in the link irrelevant. If two ranges
    // start at the same vertex, emplace keeps the one read first.
    std::map<std::uint16_t, MChangeLaneNum> points;
    for (const LINK_NUM_LANES_RANGE& range : *pRanges)
    {
        // A start vertex beyond the shape has no coordinates to read, so its range is left out.
        if (range.m_usStartVertex >= pShape->getNumPoints())
            continue;
        MChangeLaneNum change;
        change.m_usLaneNum = bDir ? range.m_ucExitLanesRight : range.m_ucExitLanesLeft;
        change.m_ulX = static_cast<std::uint64_t>(Navi(pShape->getX(range.m_usStartVertex)));
        change.m_ulY = static_cast<std::uint64_t>(Navi(pShape->getY(range.m_usStartVertex)));
        change.m_iZ = static_cast<std::int32_t>(pShape->getZ(range.m_usStartVertex));
        points.emplace(range.m_usStartVertex, change);
    }
    int iPrev = 0;
    const auto visit = [&](const MChangeLaneNum& change) {
        // The first range only sets iPrev, and a count of 0 on either side gives no label. The
        // counts 2, 3, 0, 1 therefore produce just "2-3".
        if (iPrev >= 1 && change.m_usLaneNum >= 1)
            labels.push_back({QString::asprintf("%d-%d", iPrev, change.m_usLaneNum), change});
        iPrev = change.m_usLaneNum;
    };
    // Against the link's direction the vertices are passed from the last to the first, so the map
    // is read backwards and the earlier count still comes first in the label.
    if (bDir)
        for (auto it = points.begin(); it != points.end(); ++it)
            visit(it->second);
    else
        for (auto it = points.rbegin(); it != points.rend(); ++it)
            visit(it->second);
    return labels;
}

void QNaviWidget::DrawChangeLaneNum(double z)
{
    if (m_stRouteResult.m_vecResult.empty() || m_pScene == nullptr)
        return;
    const QFont font("Times", 14, 75);
    // Without the depth test, the signs are not hidden by what has already been drawn. The early
    // return lies above this line, so whenever the test is switched off it is switched on again at
    // the end.
    glDisable(GL_DEPTH_TEST);
    const DMMapScene::LinkTable& links = m_pScene->GetLinks();
    ForEachRouteLink(m_stRouteResult, [&](const RCResult&, const RCResultLink& routeLink, bool, bool) {
        if (!routeLink.m_stKey.m_stKey.IsInit())
            return;
        const bool bDir = routeLink.m_stKey.m_bDir;
        const int iLast = LastOrdinal(routeLink.m_ucDiffId);
        // Pieces are taken in driving order: with a last ordinal of 2, a link driven forwards
        // gives 0, 1, 2 and one driven backwards gives 2, 1, 0.
        for (int k = 0; k <= iLast; ++k)
        {
            const auto it = links.find(WithOrdinal(routeLink.m_stKey.m_stKey, bDir ? k : iLast - k));
            if (it == links.end() || it->second == nullptr)
                continue;
            for (const LaneNumLabel& label : LaneNumLabels(*it->second, bDir))
            {
                QPoint3D p = WorldToScreen(static_cast<double>(label.at.m_ulX), static_cast<double>(label.at.m_ulY));
                if (IsScreenClip(p))
                    continue;
                // Half the sign's height is added so that it stands on the point instead of being
                // centred on it; the text is then shifted to lie inside the sign.
                DrawScreenTexture(m_uTextures[TEX_SIGN_EMPTY], 50, 77, p.x, p.y + 77.0 / 2, z);
                RenderText(p.x - 15, p.y + 38.5 + 7, label.text, font, QColor(60, 120, 60));
            }
        }
    });
    glEnable(GL_DEPTH_TEST);
}
