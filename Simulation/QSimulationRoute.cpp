// Route-shape driving: the vehicle follows the shape points of the route
// links, geo line by geo line, in each link's driving direction, leg by leg.
#include "Common/CMGeoCalc.h"
#include "MapEngine/MELink.h"
#include "MapView/RouteShapeCut.h"
#include "Simulation/QSimulation.h"

namespace {

CMPoint ShapePoint(const MELink* pGeoLine, int i)
{
    const CMLine* pLine = pGeoLine->GetShapePoints();
    return CMPoint(pLine->getX(i), pLine->getY(i), pLine->getZ(i));
}

int PointCount(const MELink* pGeoLine)
{
    return pGeoLine->GetShapePoints()->getNumPoints();
}

}  // namespace

// The result is the ordinal of the link's last geo line, not a count: 2 means ordinals 0, 1 and 2.
// An unknown value is treated as a single geo line.
int QSimulation::DiffId(const RCResultLink* pLink) const
{
    return pLink->m_ucDiffId == RC_DIFF_ID_UNKNOWN ? 0 : pLink->m_ucDiffId;
}

// The link's own key supplies tile and index and only the ordinal changes. Null means that the geo
// line is not in the link table, which callers have to handle.
const MELink* QSimulation::GeoLine(const RCResultLink* pLink, short ordinal) const
{
    const GeoLineKey& key = pLink->m_stKey.m_stKey;
    const DMMapScene::LinkMap& links = GetLinkTable();
    const auto it = links.find(GeoLineKey(key.m_iTileId, key.m_usIndex, static_cast<unsigned short>(ordinal)));
    return it != links.end() ? it->second : nullptr;
}

int QSimulation::GetLinePointCount(RCResultLink* pLink, short ordinal)
{
    const MELink* pGeoLine = GeoLine(pLink, ordinal);
    return pGeoLine != nullptr ? PointCount(pGeoLine) : 0;
}

// Length in centimetres, the unit of the driving step. A line of n points has segments 0 to n - 2;
// anything else, or a missing geo line, gives 0.
double QSimulation::GetLinkSegmengLenth(RCResultLink* pLink, short ordinal, short segment)
{
    const MELink* pGeoLine = GeoLine(pLink, ordinal);
    if (pGeoLine == nullptr || segment < 0 || segment + 1 >= PointCount(pGeoLine))
        return 0;
    const CMPoint a = ShapePoint(pGeoLine, segment);
    const CMPoint b = ShapePoint(pGeoLine, segment + 1);
    return 100.0 * CalcSphericalDistance(a, b);
}

// Shortens the destination's segment to the part before the destination. It has to follow each
// length lookup, or the vehicle would drive on to the end of that segment. Outside state 2 the
// length is left alone.
void QSimulation::SetDestLenth(short ordinal, short segment, double& length)
{
    if (m_stSegIndex.m_sState == 2 && ordinal == m_stSegIndex.m_sDestOrdinal &&
        segment == m_stSegIndex.m_sDestSegment)
        length = m_stSimuData.m_dDestDis;
}

// Puts the vehicle at the foot of the start point on the first usable link and resets the drive.
// Without such a link the start point is kept and the distances are 0.
bool QSimulation::LoadSimluData()
{
    if (!m_stRoute.IsExistRoute())
        return false;
    if (m_pScene != nullptr)
        m_pScene->CalcLinkDiffId(m_stRoute, 0, 0);

    RCResultLink* pFirst = nullptr;
    for (RCResult* pLeg : m_stRoute.m_vecResult)
    {
        if (pLeg != nullptr && !pLeg->m_vecLink.empty() && pLeg->m_vecLink.front() != nullptr)
        {
            pFirst = pLeg->m_vecLink.front();
            break;
        }
    }

    CMPoint foot = m_stStartPoint;
    double dPlace = 0;
    double dPart = 0;
    short sOrdinal = 0;
    short sSegment = 0;
    if (pFirst != nullptr)
    {
        KSimuData box;
        Project(GetLinkTable(), *pFirst, m_stStartPoint, SIM_PLACE_START, foot, dPlace, dPart, sOrdinal, sSegment,
                box);
        m_stSegIndex.m_stLinkKey = pFirst->m_stKey;
    }
    m_stSegIndex.m_sOrdinal = sOrdinal;
    m_stSegIndex.m_sSegment = sSegment;
    // State 1 means that the destination of the current leg has not been worked out yet. Leg 0
    // means that no leg is finished, since CalcNextPoint numbers legs from 1.
    m_stSegIndex.m_sState = 1;
    m_stSegIndex.m_sLeg = 0;
    m_stStartPoint = foot;

    // Slot 0 holds the vehicle's position and slot 1 the destination; CalcNextPoint and
    // CalcPosition rely on that order.
    m_stSimuData.m_vecShapePointBuf.clear();
    m_stSimuData.m_vecShapePointBuf.push_back(m_stStartPoint);
    m_stSimuData.m_vecShapePointBuf.push_back(m_stDestPoint);
    m_stSimuData.m_dNextPointDis = dPart;
    m_stSimuData.m_dDriveLength = 0;
    m_stSimuData.m_uState = 0;
    return true;
}

// Moves the vehicle step centimetres along the route, over as many links and legs as the step
// covers. The call that reaches the end still returns 0; the next one sees m_uState 2 and returns
// 1.
int QSimulation::CalcNextPoint(int step)
{
    if (m_bRelocate)
    {
        if (m_stSimuData.m_vecShapePointBuf.size() < 2)
            LoadSimluData();
        if (!m_stSimuData.m_vecShapePointBuf.empty())
            FindRoadRouteResult(m_stSimuData.m_vecShapePointBuf[0]);
        m_bRelocate = false;
    }
    if (m_stSimuData.m_uState == 2)
    {
        emit PostDriveLengthUpdate(m_stSimuData.m_dDriveLength, 0);
        return 1;
    }
    if (!m_stRoute.IsExistRoute() || m_stSimuData.m_vecShapePointBuf.size() < 2)
        return 0;

    RC_LINK_KEY key = m_stSegIndex.m_stLinkKey;
    short sOrdinal = m_stSegIndex.m_sOrdinal;
    short sSegment = m_stSegIndex.m_sSegment;
    double dRemaining = m_stSimuData.m_dNextPointDis;
    CMPoint current = m_stSimuData.m_vecShapePointBuf[0];
    double dStep = step;
    bool bNewLink = false;

    for (std::size_t uiLeg = 0; uiLeg < m_stRoute.m_vecResult.size(); ++uiLeg)
    {
        const short sLeg = static_cast<short>(uiLeg + 1);
        RCResult* pLeg = m_stRoute.m_vecResult[uiLeg];
        if (sLeg <= m_stSegIndex.m_sLeg || pLeg == nullptr || pLeg->m_vecLink.empty())
            continue;
        for (std::size_t uiLink = 0; uiLink < pLeg->m_vecLink.size(); ++uiLink)
        {
            RCResultLink* pLink = pLeg->m_vecLink[uiLink];
            if (pLink == nullptr)
                continue;
            // The destination is worked out once per leg, when the drive reaches its last link.
            // The vehicle may already be on the destination's segment, so the remaining distance
            // is cut at the same time.
            if (uiLink + 1 == pLeg->m_vecLink.size() && m_stSegIndex.m_sState != 2)
            {
                CalDestPositon(m_stRoute, pLink, sLeg);
                SetDestLenth(sOrdinal, sSegment, dRemaining);
            }
            // The step outlived the previous link, so this one is entered at its driving start.
            // Against the drawing direction that is the last segment of the last geo line: with 5
            // points it is segment 3, driven from point 4 to point 3.
            if (bNewLink)
            {
                bNewLink = false;
                m_stSegIndex.m_stLinkKey = pLink->m_stKey;
                key = pLink->m_stKey;
                if (pLink->m_stKey.m_bDir)
                {
                    m_stSegIndex.m_sOrdinal = 0;
                    m_stSegIndex.m_sSegment = 0;
                }
                else
                {
                    m_stSegIndex.m_sOrdinal = static_cast<short>(DiffId(pLink));
                    m_stSegIndex.m_sSegment =
                        static_cast<short>(GetLinePointCount(pLink, m_stSegIndex.m_sOrdinal) - 2);
                }
                sOrdinal = m_stSegIndex.m_sOrdinal;
                sSegment = m_stSegIndex.m_sSegment;
                dRemaining = GetLinkSegmengLenth(pLink, sOrdinal, sSegment);
                SetDestLenth(sOrdinal, sSegment, dRemaining);
            }
            // Links before the vehicle's own do not match and are passed over.
            if (key == pLink->m_stKey)
            {
                CMPoint newPosition;
                double dLeftover = 0;
                // dLeftover has two meanings: on true it is the distance to the next shape point,
                // on false the part of the step still to drive. With 150 cm left on the link and a
                // step of 500, 350 go to the next link.
                if (CalcPosition(pLink, sOrdinal, sSegment, current, newPosition, dRemaining, dStep, dLeftover))
                {
                    m_stSimuData.m_dNextPointDis = dLeftover;
                    m_stSimuData.m_vecShapePointBuf[0] = newPosition;
                    emit PostDriveLengthUpdate(m_stSimuData.m_dDriveLength, dRemaining);
                    return 0;
                }
                m_stSimuData.m_vecShapePointBuf[0] = current;
                bNewLink = true;
                dStep = dLeftover;
                if (m_stSegIndex.m_sState == 2)
                    break;
            }
        }
        // The leg's destination has been reached. State 1 makes the next leg work out its own
        // destination, and the unused step carries over, so the vehicle does not stop at a place
        // in between.
        if (m_stSegIndex.m_sState == 2)
        {
            m_stSegIndex.m_sState = 1;
            m_stSegIndex.m_sLeg = sLeg;
            bNewLink = false;
            RCResultLink* pLast = pLeg->m_vecLink.back();
            if (pLast != nullptr)
            {
                CMPoint foot = current;
                double dPlace = 0;
                double dPart = 0;
                short sFootOrdinal = 0;
                short sFootSegment = 0;
                KSimuData box;
                // The next leg is searched by link key, so the vehicle is first set onto the link
                // it has just finished.
                Project(GetLinkTable(), *pLast, current, SIM_PLACE_START, foot, dPlace, dPart, sFootOrdinal,
                        sFootSegment, box);
                m_stSegIndex.m_stLinkKey = pLast->m_stKey;
                key = pLast->m_stKey;
                m_stSegIndex.m_sOrdinal = sFootOrdinal;
                m_stSegIndex.m_sSegment = sFootSegment;
                sOrdinal = sFootOrdinal;
                sSegment = sFootSegment;
                m_stSimuData.m_dNextPointDis = dPart;
                dRemaining = dPart;
            }
        }
    }
    m_stSimuData.m_uState = 2;
    return 0;
}

// Walks the link's geo lines in driving direction, using up step segment by segment. True means
// that the step ends on this link; false means that the link or the leg ran out first. current
// moves along with each finished segment.
bool QSimulation::CalcPosition(RCResultLink* pLink, short ordinal, short segment, CMPoint& current,
                               CMPoint& newPosition, double remaining, double step, double& leftover)
{
    const bool bAlong = pLink->m_stKey.m_bDir;
    const int iLast = DiffId(pLink);
    double r = remaining;
    double d = step;
    for (int o = ordinal; bAlong ? o <= iLast : o >= 0; o += bAlong ? 1 : -1)
    {
        const MELink* pGeoLine = GeoLine(pLink, static_cast<short>(o));
        if (pGeoLine == nullptr)
            return false;
        const int iPoints = PointCount(pGeoLine);
        int s = segment;
        // Only the first geo line starts at the caller's segment; each later one is entered at its
        // driving end with a fresh length.
        if (o != ordinal)
        {
            s = bAlong ? 0 : iPoints - 2;
            r = GetLinkSegmengLenth(pLink, static_cast<short>(o), static_cast<short>(s));
            SetDestLenth(static_cast<short>(o), static_cast<short>(s), r);
        }
        while (s >= 0 && s + 1 < iPoints)
        {
            const bool bDestSegment = m_stSegIndex.m_sState == 2 && o == m_stSegIndex.m_sDestOrdinal &&
                                      s == m_stSegIndex.m_sDestSegment;
            CMPoint target = ShapePoint(pGeoLine, bAlong ? s + 1 : s);
            if (bDestSegment)
                target = m_stSimuData.m_vecShapePointBuf[1];
            // A step that ends exactly on a shape point finishes the segment, so the next one
            // starts with d at 0.
            if (r <= d)
            {
                m_stSimuData.m_dDriveLength += r;
                d -= r;
                current = target;
                // Driving stops at the destination even when the link goes on. The caller
                // recognises this by state 2.
                if (bDestSegment)
                {
                    leftover = d;
                    return false;
                }
                s += bAlong ? 1 : -1;
                if (s < 0 || s + 1 >= iPoints)
                    break;
                r = GetLinkSegmengLenth(pLink, static_cast<short>(o), static_cast<short>(s));
                SetDestLenth(static_cast<short>(o), static_cast<short>(s), r);
                continue;
            }
            // The fraction runs from current, not from the start of the segment, so it is d over
            // r: with 400 cm remaining and 100 to drive, the vehicle moves a quarter of the way to
            // target.
            CalcPosition(current, target, newPosition, static_cast<int>(r), static_cast<int>(d));
            m_stSegIndex.m_sOrdinal = static_cast<short>(o);
            m_stSegIndex.m_sSegment = static_cast<short>(s);
            m_stSimuData.m_dDriveLength += d;
            leftover = r - d;
            return true;
        }
    }
    leftover = d;
    return false;
}

// Interpolates between two points and also reports the result through SetMMPosition, so each call
// moves the displayed vehicle. The heading comes from the direction from from to to, not from the
// result.
void QSimulation::CalcPosition(CMPoint& from, CMPoint& to, CMPoint& result, int length, int part)
{
    // A length that truncates to 0 cm would divide by zero: the move ends on
    // the target.
    const double f = length > 0 ? static_cast<double>(part) / static_cast<double>(length) : 1.0;
    const double k = 3686400.0;
    result.setX((k * from.getX() + (k * to.getX() - k * from.getX()) * f) / k);
    result.setY((k * from.getY() + (k * to.getY() - k * from.getY()) * f) / k);
    result.setZ(from.getZ() + (to.getZ() - from.getZ()) * f);
    const double heading = ToNDSAngle(CalcAngle(from, to));
    SetMMPosition(result.getX(), result.getY(), result.getZ(), heading);
}

// Sets the destination of leg n. Legs count from 1 while place 0 is the start, so leg 1 ends at
// place 1. An n without a place keeps the previous destination point.
void QSimulation::CalDestPositon(RC_ROUT_CALCULATION_RESULT& route, RCResultLink* pLink, short n)
{
    m_stSegIndex.m_sState = 2;
    if (n >= 0 && static_cast<std::size_t>(n) < route.m_vecPlace.size())
        m_stDestPoint = route.m_vecPlace[n].m_stPoint;
    CMPoint foot = m_stDestPoint;
    double dPlace = 0;
    double dPart = 0;
    short sOrdinal = 0;
    short sSegment = 0;
    KSimuData box;
    Project(GetLinkTable(), *pLink, m_stDestPoint, SIM_PLACE_END, foot, dPlace, dPart, sOrdinal, sSegment, box);
    m_stSegIndex.m_stLinkKey = pLink->m_stKey;
    m_stSegIndex.m_sDestOrdinal = sOrdinal;
    m_stSegIndex.m_sDestSegment = sSegment;
    if (m_stSimuData.m_vecShapePointBuf.size() < 2)
        m_stSimuData.m_vecShapePointBuf.resize(2);
    m_stSimuData.m_vecShapePointBuf[1] = CMPoint(foot.getX(), foot.getY(), foot.getZ());
    m_stSimuData.m_dDestDis = dPart;
}

// Sets the vehicle onto the link nearest to point, looking through all legs; on a tie the first
// link wins. If no link can be used, the old position stays and the result is still true.
bool QSimulation::FindRoadRouteResult(CMPoint& point)
{
    if (!m_stRoute.IsExistRoute())
        return false;
    const RCResultLink* pBest = nullptr;
    double dBest = 0;
    double dBestPart = 0;
    short sBestOrdinal = 0;
    short sBestSegment = 0;
    for (RCResult* pLeg : m_stRoute.m_vecResult)
    {
        if (pLeg == nullptr)
            continue;
        for (RCResultLink* pLink : pLeg->m_vecLink)
        {
            if (pLink == nullptr)
                continue;
            CMPoint foot;
            double dPlace = -1;
            double dPart = 0;
            short sOrdinal = 0;
            short sSegment = 0;
            KSimuData box;
            Project(GetLinkTable(), *pLink, point, SIM_PLACE_START, foot, dPlace, dPart, sOrdinal, sSegment, box);
            if (dPlace < 0)
                continue;  // no geo line of the link in the scene
            if (pBest == nullptr || dPlace < dBest)
            {
                pBest = pLink;
                dBest = dPlace;
                dBestPart = dPart;
                sBestOrdinal = sOrdinal;
                sBestSegment = sSegment;
            }
        }
    }
    if (pBest != nullptr)
    {
        m_stSegIndex.m_stLinkKey = pBest->m_stKey;
        m_stSegIndex.m_sOrdinal = sBestOrdinal;
        m_stSegIndex.m_sSegment = sBestSegment;
        // Any state but 2 makes CalcNextPoint work out the destination again, which is needed
        // because the vehicle may now be on another link.
        m_stSegIndex.m_sState = 3;
        m_stSimuData.m_dNextPointDis = dBestPart;
    }
    return true;
}
