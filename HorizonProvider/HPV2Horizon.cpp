// The ADASIS v2 horizon list of HPHorizonProvider: where the vehicle is on
// it, how it grows along the route, and which frames leave in a pass.

#include <algorithm>
#include <cmath>

#include "Common/CMLine.h"
#include "Common/communication/CanProcess/CommonCan.h"
#include "Common/log/CMLog.h"
#include "HorizonProvider/ADASISv2Codec.h"
#include "HorizonProvider/ADASISv2FrameLayout.h"
#include "HorizonProvider/HPFrameLog.h"
#include "HorizonProvider/HPHorizonProvider.h"
#include "HorizonProvider/ProcMessage.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"

namespace {

// How far ahead of the vehicle the list reaches and its messages are sent.
const double kHorizonAhead = 2000.0;
// How far along the list the vehicle is looked for off the route.
const double kSearchWindow = 800.0;
// Path indexes cycle through this many values.
const int kPathIndexCount = 55;
// META-DATA leaves when more than this many seconds have passed.
const std::time_t kMetadataInterval = 120;

log4cplus::Logger Log()
{
    return GetSubLogger("HP");
}

// The piece ordinal is left out on purpose: all pieces of a road link count as one link in the
// horizon list.
bool SameLink(const GeoLineKey& a, const GeoLineKey& b)
{
    return a.m_iTileId == b.m_iTileId && a.m_usIndex == b.m_usIndex;
}

CMPoint PointOf(const CMLine& line, int i)
{
    OGRPoint point;
    line.getPoint(i, &point);
    return CMPoint(point);
}

// Straight distance in metres, never negative.
double Straight(const CMPoint& a, const CMPoint& b)
{
    // The clamp keeps the offsets summed from these distances from falling along the list, which
    // the forward searches by offset rely on.
    return std::max(a.Distance(b), 0.0);
}

}  // namespace

// Runs one pass: reset for a new route if needed, then find the vehicle and extend the list, then
// send. The result of CalcuSendData is not checked, so when the matched link cannot be loaded the
// pass still sends, using the offset of the pass before.
void HPHorizonProvider::BuildEHorizon()
{
    {
        std::lock_guard<std::mutex> guard(m_mtxTrace);
        ++m_stTrace.ulV2Builds;
        m_stTrace.vecLastBuilds.push_back(2);
    }
    if (m_bNewRoutePass)
    {
        BuildData();
        // Sending starts again at the first location and both offsets return to 0. An old offset
        // left in m_dPreOffset would hold the vehicle too far ahead on the new path.
        m_iSendIndex = 0;
        m_dCurOffset = 0;
        m_dPreOffset = 0;
        m_tvSpeedTime = timeval{0, 0};
        // A time of 0 makes isSendMetadata answer true at its next call, so a new route gets its
        // META-DATA at once.
        m_tMetadataTime = 0;
        m_iHeadingCode = 0;
        m_dHeadingAngle = 0;
        m_iSpeed = 0;
        if (m_stRCResult.m_uiStatus == RC_STATUS_SUCCESS)
        {
            // The index runs from 0 to 54 and then starts over. Frames still waiting or queued
            // belong to the former path, so both stores are emptied before the stub goes out.
            m_iPathIndex = (m_iPathIndex + 1) % kPathIndexCount;
            m_mapProfileWait.clear();
            GetSingleton4ProcMessage()->ClearQueue();
            SendInvalidStub();
            OpenRouteLogs();
        }
    }
    CalcuSendData();
    SendAv2Message();
}

// Returns 1 only when the matched link cannot be loaded, otherwise 0, even when the list did not
// grow. An empty list resets the indexes and goes straight to the extension, which then starts at
// the route's first leg.
uint32_t HPHorizonProvider::CalcuSendData()
{
    double dAhead = 0;
    if (m_vecLocation.empty())
    {
        m_dCurOffset = 0;
        m_iLinkIndex = 0;
        m_iResultIndex = 0;
        m_iStartIndex = 0;
        m_dPreOffset = 0;
        m_mapProfileWait.clear();
    }
    else
    {
        GeoLineKey key = m_stMMResult.m_stLinkKey;
        key.m_usOrdinal = 0;
        CMPoint matched = m_stMMResult.m_stMatchedPoint;
        // The link is only tested for being loaded; the line for the projection comes from the
        // list's own points.
        if (FindLink(RC_LINK_KEY(key, true), &matched) == nullptr)
        {
            LogNotLoaded(key, "CalcuSendData");
            return 1;
        }
        const int nLocations = static_cast<int>(m_vecLocation.size());
        m_iStartIndex = std::min(std::max(m_iStartIndex, 0), nLocations - 1);
        int iFound = -1;
        // The search starts at the last known place and not at 0, so on a route that uses a link
        // twice an earlier passage is not picked again.
        for (int i = m_iStartIndex; i < nLocations; ++i)
        {
            if (SameLink(m_vecLocation[i].m_key, key))
            {
                iFound = i;
                break;
            }
        }
        CMLine line;
        double dBase = 0;
        if (iFound >= 0)
        {
            dBase = m_vecLocation[iFound].m_fOffset;
            int j = iFound;
            for (; j < nLocations && SameLink(m_vecLocation[j].m_key, key); ++j)
                line.addPoint(&m_vecLocation[j].m_point);
            // ExtendLocations leaves out a link's last shape point when another link follows, so
            // the first location beyond the link is needed to close its line. Without it a vehicle
            // on the final segment would be projected too far back.
            if (j < nLocations)
                line.addPoint(&m_vecLocation[j].m_point);
            m_iStartIndex = iFound;
        }
        else
        {
            // Off the listed links the vehicle is projected onto the stretch ahead of its last
            // known place. From a base of 1000 m, points are taken up to and including the first
            // one beyond 1800 m.
            dBase = m_vecLocation[m_iStartIndex].m_fOffset;
            for (int j = m_iStartIndex; j < nLocations; ++j)
            {
                line.addPoint(&m_vecLocation[j].m_point);
                if (m_vecLocation[j].m_fOffset > dBase + kSearchWindow)
                    break;
            }
        }
        // One point gives no line to project on, so the offset of the last pass stays and the list
        // is not extended.
        if (line.getNumPoints() < 2)
            return 0;
        CMPoint foot;
        const CMPoint vehicle = m_stMMResult.GetPoint();
        const double d = line.Project(vehicle, foot);
        if (iFound < 0)
        {
            // Moves the start index to the last location not beyond the vehicle. With locations at
            // 0, 40 and 90 m and the vehicle at 60 m, the third is the first one beyond, so the
            // index becomes 1.
            for (int j = m_iStartIndex; j < nLocations; ++j)
            {
                if (m_vecLocation[j].m_fOffset > dBase + d)
                {
                    m_iStartIndex = std::max(j - 1, 0);
                    break;
                }
            }
        }
        double dOffset = dBase + d;
        if (dOffset < m_dPreOffset)
        {
            // The vehicle's offset never moves backwards along the path.
            LOG4CPLUS_ERROR_FMT(Log(), "offset calculate error:%.8f,%.8f,%.2f + %.2f = %.2f;%d-%d-%d", vehicle.getX(),
                                vehicle.getY(), dBase, d, dOffset, key.m_iTileId, static_cast<int>(key.m_usIndex),
                                static_cast<int>(key.m_usOrdinal));
            dOffset = m_dPreOffset;
        }
        m_dCurOffset = dOffset;
        // With the list ending at 3500 m, a vehicle at 1200 m has 2300 m ahead and nothing is
        // added; at 1600 m only 1900 m are left and the list grows.
        dAhead = m_vecLocation.back().m_fOffset - m_dCurOffset;
        if (dAhead > kHorizonAhead)
            return 0;
    }
    if (m_stRCResult.m_uiStatus == RC_STATUS_SUCCESS)
        ExtendLocations(dAhead);
    return 0;
}

// Continues at the leg and link where the last call stopped, both kept in members. The distance is
// tested between links, never inside one, so the list may end well beyond 2000 m. dAhead is raised
// as locations are added.
void HPHorizonProvider::ExtendLocations(double& dAhead)
{
    std::vector<RCResult*>& vecLegs = m_stRCResult.m_vecResult;
    while (m_iResultIndex < static_cast<int>(vecLegs.size()) && dAhead < kHorizonAhead)
    {
        RCResult* pLeg = vecLegs[m_iResultIndex];
        if (pLeg == nullptr)
        {
            LOG4CPLUS_ERROR(Log(), "pRcResult == NULL");
            ++m_iResultIndex;
            m_iLinkIndex = 0;
            continue;
        }
        const int iLeg = m_iResultIndex;
        const int nLinks = static_cast<int>(pLeg->m_vecLink.size());
        while (m_iResultIndex == iLeg && m_iLinkIndex < nLinks && dAhead < kHorizonAhead)
        {
            // The index moves on before anything can fail, so a link that is skipped is not tried
            // again. For the same reason bLast compares the index already raised with the number
            // of links.
            const int iLink = m_iLinkIndex++;
            const bool bFirst = iLink == 0;
            const bool bLast = m_iLinkIndex == nLinks;
            RCResultLink* pRouteLink = pLeg->m_vecLink[iLink];
            if (pRouteLink == nullptr)
            {
                LOG4CPLUS_ERROR(Log(), "pLink == NULL");
                continue;
            }
            const GeoLineKey& key = pRouteLink->m_stKey.m_stKey;
            // The point from which a missing link is looked for is the end of the list so far, or
            // the leg's start while the list is empty.
            CMPoint refPoint = m_vecLocation.empty() ? pLeg->m_stStart.m_stPoint : m_vecLocation.back().m_point;
            MELink* pBase = FindLink(RC_LINK_KEY(GeoLineKey(key.m_iTileId, key.m_usIndex, 0), true), &refPoint);
            if (pBase == nullptr)
            {
                LogNotLoaded(key, "CalcuSendData");
                continue;
            }

            // The route link's line over its pieces, in driving order.
            if (pRouteLink->m_ucDiffId == RC_DIFF_ID_UNKNOWN)
                pRouteLink->m_ucDiffId = 0;
            CMLine line;
            std::vector<MELink*> vecPieces;
            for (int iOrdinal = 0; iOrdinal <= pRouteLink->m_ucDiffId; ++iOrdinal)
            {
                MELink* pPiece = pBase;
                if (iOrdinal > 0)
                {
                    // Each further piece is looked for from the end of the line built so far,
                    // which follows the digitised direction at this stage.
                    CMPoint end = line.getNumPoints() > 0 ? PointOf(line, line.getNumPoints() - 1) : refPoint;
                    const GeoLineKey pieceKey(key.m_iTileId, key.m_usIndex, static_cast<unsigned short>(iOrdinal));
                    pPiece = FindLink(RC_LINK_KEY(pieceKey, true), &end);
                }
                if (pPiece == nullptr)
                {
                    LOG4CPLUS_ERROR_FMT(Log(), "PackedID = %d,linkid = %d,oridinalNumber = %d,not loaded",
                                        key.m_iTileId, static_cast<int>(key.m_usIndex), iOrdinal);
                    // The line goes on without the missing piece, so its neighbours are joined by
                    // a straight segment.
                    continue;
                }
                vecPieces.push_back(pPiece);
                const CMLine* pShape = pPiece->GetShapePoints();
                for (int i = 0; i < pShape->getNumPoints(); ++i)
                {
                    const CMPoint point = PointOf(*pShape, i);
                    line.addPoint(&point);
                }
            }
            // Turned round only after all pieces are joined, because their ordinals count along
            // the digitised direction.
            if (!pRouteLink->m_bDir)
                line.reversePoints();
            const int nPoints = line.getNumPoints();
            if (nPoints < 2)
            {
                // A last link without a usable line must still move on to the next leg, since the
                // code below that does so is not reached.
                if (bLast)
                {
                    m_iLinkIndex = 0;
                    ++m_iResultIndex;
                }
                continue;
            }

            int iWalk = 0;
            if (bFirst)
            {
                CMPoint start;
                // The leg begins at the start's foot on the line, not at a shape point. With shape
                // points at 0, 50, 120 and 200 m and the foot at 60 m, the foot is added and the
                // walk goes on from the point at 120 m.
                const double s = line.Project(pLeg->m_stStart.m_stPoint, start);
                int iStart = getPtindex(line, s);
                if (iStart == -1)
                {
                    LOG4CPLUS_ERROR(Log(), "getPtindex()==-1");
                    iStart = nPoints - 1;  // the start lies at the line's end
                }
                AppendLocation(start, pRouteLink, vecPieces, dAhead);
                iWalk = iStart + 1;
            }
            CMPoint dest;
            int iEnd = nPoints;
            if (bLast)
            {
                const double e = line.Project(pLeg->m_stDest.m_stPoint, dest);
                iEnd = getPtindex(line, e);
                if (iEnd == -1)
                    iEnd = nPoints - 1;  // the destination lies at the line's end
                // Moving to the next leg here also ends the inner loop, which runs only while the
                // leg index is unchanged.
                m_iLinkIndex = 0;
                ++m_iResultIndex;
            }
            // Shape points up to the destination's segment on the leg's last
            // link, then the destination itself.
            for (int i = iWalk; i < nPoints - 1 && !(bLast && i > iEnd); ++i)
                AppendLocation(PointOf(line, i), pRouteLink, vecPieces, dAhead);
            // When a leg starts and ends within one segment, for example at 60 and 100 m between
            // shape points at 50 and 120 m, only the start and the destination are added, 40 m
            // apart.
            if (bLast)
                AppendLocation(dest, pRouteLink, vecPieces, dAhead);
        }
        if (m_iResultIndex == iLeg && m_iLinkIndex >= nLinks)
        {
            // Every link of the leg was visited (its last one unreadable).
            m_iLinkIndex = 0;
            ++m_iResultIndex;
        }
    }
}

// The offset is the previous location's offset plus the straight distance to it, so the first
// location lies at 0 and adds nothing to dAhead. The list must therefore be filled in driving
// order.
void HPHorizonProvider::AppendLocation(const CMPoint& point, RCResultLink* pRouteLink, std::vector<MELink*>& vecPieces,
                                       double& dAhead)
{
    _LOCATION location;
    location.m_point = point;
    double dAdded = 0;
    if (!m_vecLocation.empty())
    {
        dAdded = Straight(m_vecLocation.back().m_point, point);
        location.m_fOffset = static_cast<float>(m_vecLocation.back().m_fOffset + dAdded);
    }
    location.m_key = pRouteLink->m_stKey.m_stKey;
    location.m_pRouteLink = pRouteLink;
    location.m_usPieceOrdinal = 0;
    location.m_sShapeIndex = -1;
    GetAdasValue(location, vecPieces);
    m_vecLocation.push_back(location);
    dAhead += dAdded;
}

// Gives the index of the point that begins the segment holding the distance. With points at 0, 50
// and 120 m, 60 gives 1 and so does exactly 50; 120 or more gives -1, as does a line with fewer
// than two points.
int HPHorizonProvider::getPtindex(const CMLine& line, double dDistance)
{
    double dSum = 0;
    for (int i = 1; i < line.getNumPoints(); ++i)
    {
        dSum += Straight(PointOf(line, i - 1), PointOf(line, i));
        if (dSum > dDistance)
            return i - 1;
    }
    return -1;
}

void HPHorizonProvider::SendAv2Message()
{
    // Nothing leaves, not even the position, while there is no list or the vehicle is past its
    // end.
    if (m_vecLocation.empty() || m_dCurOffset > m_vecLocation.back().m_fOffset)
        return;
    if (isSendMetadata())
        SetMetadataMessage();
    // The send index is kept between passes, so a location is sent once per route, when it comes
    // within 2000 m of the vehicle.
    while (m_iSendIndex < static_cast<int>(m_vecLocation.size()) &&
           m_vecLocation[m_iSendIndex].m_fOffset <= m_dCurOffset + kHorizonAhead)
    {
        const int i = m_iSendIndex;
        const Location location = m_vecLocation[i];
        // The fraction is cut off, so 149.9 becomes 149, and a frame waiting for metre 150 is held
        // until a later location.
        const int iWholeMetres = static_cast<int>(location.m_fOffset);
        if (i == 0)
        {
            SetSegmentMessage(location);
            SetStubMessage(location, 0);
            SetProfileSLaneWidthMessage(location);
            SetProfileSLNPointMessage(location, m_mapProfileWait);
            SetProfileLExtendedLaneMessage(location);
            SetProfileLTrafficMessage(location, m_mapProfileWait);
            sendLnPoint(iWholeMetres);
            SetProfileLPointMessage(location);
        }
        else
        {
            // A new link opens with its segment and stub before its profiles; the stub carries the
            // turn angle from the location before.
            const bool bNewLink = !SameLink(m_vecLocation[i - 1].m_key, location.m_key);
            if (bNewLink)
            {
                SetSegmentMessage(location);
                SetStubMessage(location, GetTurnAngle(m_vecLocation[i - 1], location));
                SetProfileLPointMessage(location);
                SetProfileSLaneWidthMessage(location);
                SetProfileSLNPointMessage(location, m_mapProfileWait);
                SetProfileLExtendedLaneMessage(location);
                SetProfileLTrafficMessage(location, m_mapProfileWait);
            }
            sendLnPoint(iWholeMetres);
            // A location that starts a link has sent its point frames above.
            if (!bNewLink)
                SetProfileLPointMessage(location);
            if (location.m_bHasSlopeCurvature)
            {
                // Locations without map values are stepped over to find the other end of the
                // profile: if 4 and 6 have values and 5 has none, 4 is paired with 6. When no
                // later one has values, the location is paired with itself.
                int iNext = i + 1;
                while (iNext < static_cast<int>(m_vecLocation.size()) && !m_vecLocation[iNext].m_bHasSlopeCurvature)
                    ++iNext;
                SetProfileSMessage(location,
                                   iNext < static_cast<int>(m_vecLocation.size()) ? m_vecLocation[iNext] : location);
            }
        }
        ++m_iSendIndex;
    }
    canBusElem elem;
    // The position goes straight to the CAN bus on each pass that gets this far, without the
    // ProcMessage queue, and only when the encoding returned 0.
    if (SetPositionMessage(static_cast<int>(std::fabs(m_dCurOffset)), GetSpeed(), elem) == 0)
        GetSingleton4CommonCan()->zevra_CANPutMessage(elem);
}

long HPHorizonProvider::SendInvalidStub()
{
    av2_stub_t stub;
    stub.offset = 8191;
    // Zeroed first, so that bits the encoder does not write leave as 0.
    unsigned char data[8] = {};
    zevra_encode_stub_msg(&stub, data);
    SendFrameDirect(AV2_MSG_STUB, data);
    return 0;
}

void HPHorizonProvider::sendLnPoint(int iOffset)
{
    // The map is ordered by offset, so the loop can stop at the first frame that lies beyond
    // iOffset. Frames are removed as they are queued and so leave once.
    auto it = m_mapProfileWait.begin();
    while (it != m_mapProfileWait.end() && it->first <= iOffset)
    {
        canBusElem elem = it->second;
        // The counter is set on release and not when the frame was made, so it follows the order
        // in which frames are queued.
        ResetProfileCyclicCounter(elem);
        GetSingleton4ProcMessage()->PutMessage(elem);
        if (static_cast<int>(elem.frame.can_id) == m_iProfileShortId)
            ADDLOGFile(elem.frame, "profileshort");
        else if (static_cast<int>(elem.frame.can_id) == m_iProfileLongId)
            ADDLOGFile(elem.frame, "profilelong");
        it = m_mapProfileWait.erase(it);
    }
}

void HPHorizonProvider::ResetProfileCyclicCounter(canBusElem& elem)
{
    unsigned char ucCounter = 0;
    if (static_cast<int>(elem.frame.can_id) == m_iProfileLongId)
        ucCounter = ++m_ucProfileLongCounter;
    else if (static_cast<int>(elem.frame.can_id) == m_iProfileShortId)
        ucCounter = ++m_ucProfileShortCounter;
    // Only the top two bits of the third byte change. A counter of 5 gives 1, so 0xD2 becomes
    // 0x52. The values cycle through 0 to 3, and the byte counter's wrap from 255 to 0 keeps that
    // cycle unbroken.
    elem.frame.data[2] = static_cast<unsigned char>((elem.frame.data[2] & 0x3F) | ((ucCounter & 0x03) << 6));
}

bool HPHorizonProvider::isSendMetadata()
{
    const std::time_t tNow = std::time(nullptr);
    // A true answer also records the time, so ask only when the message will really be sent.
    // Exactly 120 seconds is still too early; 121 is enough.
    if (tNow - m_tMetadataTime > kMetadataInterval)
    {
        m_tMetadataTime = tNow;
        return true;
    }
    return false;
}

void HPHorizonProvider::LogNotLoaded(const GeoLineKey& key, const char* szWhere)
{
    LOG4CPLUS_ERROR_FMT(Log(), "%s: PackedID = %d,linkid = %d,not loaded", szWhere, key.m_iTileId,
                        static_cast<int>(key.m_usIndex));
}
