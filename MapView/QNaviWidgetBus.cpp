// The map view's handlers of the event hub and its debug-layer switches.
#include <QStringList>

#include "Common/CMPoint.h"
#include "Common/CMTile.h"
#include "MapDisplay/MDInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "MapMatching/MMInterface.h"
#include "MapView/QConfig.h"
#include "MapView/QGlControl.h"
#include "MapView/QNaviWidget.h"
#include "RouteCalculation/RCInterface.h"

namespace {

// How often HandleShowLinkInfo widens the scene towards a link's tile
// before it gives up.
constexpr int MAX_SCENE_WIDENINGS = 2;

constexpr double LINK_FOCUS_SCALE = 0.045;
constexpr double LANE_GROUP_FOCUS_SCALE = 0.5;

// "%0.2f km" above 1 km, else "%0.2f m"; the length in centimetres.
QString LengthText(double dCentimetres)
{
    // The comparison is strict, so exactly 100000 cm still prints as "1000.00 m"; 250000 gives
    // "2.50 km" and 4550 gives "45.50 m".
    return dCentimetres > 100000 ? QString::asprintf("%0.2f km", dCentimetres / 100000)
                                 : QString::asprintf("%0.2f m", dCentimetres / 100);
}

// The centre of the tile's box, in degrees.
CMPoint TileCentreDegrees(int iTileID)
{
    // The box comes in NDS units and is converted before the centre is taken, because the callers
    // pass the result to MD_MoveTo in degrees.
    CMRect box = CMTile(iTileID).GetBox();
    box.NDS2WGS();
    return box.Center();
}

}  // namespace

// The total always comes from m_nRouteLength; fAllLength only decides whether fRunLength counts.
// For a route of 250000 cm and a run of 120000 the text is "1.20 km / 2.50 km"; with fAllLength
// below 1 the whole route counts as driven and it reads "2.50 km / 2.50 km".
void QNaviWidget::HandleDriveLengthUpdate(double fRunLength, double fAllLength)
{
    m_strDriveText.clear();
    const double dRoute = static_cast<double>(m_nRouteLength);
    double dRun = fRunLength;
    if (1.0 > fAllLength)
        dRun = dRoute;
    // Keeps the first figure from passing the second when the reported run is longer than the
    // route.
    if (dRun > dRoute)
        dRun = dRoute;
    m_strDriveText = LengthText(dRun) + " / " + LengthText(dRoute);
}

void QNaviWidget::HandleCoordListUpdate(void* p)
{
    if (p == nullptr)
        return;
    // p must hold the address of a QObject, since a cast from void* adjusts nothing. The
    // dynamic_cast then turns away objects of another class, and the old list stays.
    const auto* pSource = dynamic_cast<const QCoordListSource*>(static_cast<QObject*>(p));
    if (pSource == nullptr)
        return;
    m_vecCoordItems = pSource->GetItemData();
    update();
}

// Two codes act: 0 enters the running simulation, 5 leaves it and returns the view and the vehicle
// to the route start. Other codes change nothing.
void QNaviWidget::HandleSimulationStatus(int iRet)
{
    if (iRet == 0)
    {
        SetSimulationRunning(true);
        RC_SetSimulateDrive(true);
        SetDispMode(DISP_MODE_FOLLOW);
        SetLevel13();
        if (m_pNaviModeCheckBox != nullptr)
        {
            m_pNaviModeCheckBox->LoadImage(m_uTextures[TEX_CAR_RED], m_uTextures[TEX_BROWSER]);
            m_pNaviModeCheckBox->setVisible(false);
        }
        // Walks the map backwards, so the levels are sent from the highest key to the lowest.
        for (auto it = m_mapLevelScale.rbegin(); it != m_mapLevelScale.rend(); ++it)
            emit PostSimMapLevelScale(it->first, it->second);
        emit PostSetSimMapScale(GetScale());
        emit PostSimRouteScaleRange(m_dSimScaleMin, m_dSimScaleMax);
        return;
    }
    if (iRet != 5)
        return;

    m_strDriveText.clear();
    SetDispMode(DISP_MODE_BROWSE);
    if (m_pNaviModeCheckBox != nullptr)
    {
        m_pNaviModeCheckBox->LoadImage(m_uTextures[TEX_BROWSER], m_uTextures[TEX_CAR_RED]);
        m_pNaviModeCheckBox->setVisible(true);
    }
    m_stVehiclePlace = m_stStartPlace;
    const HMI_POINT& start = m_stStartPlace;
    // The stored places are in degrees while SetCenter takes world units, hence the factor.
    SetCenter(start.x * CM_NAVI_PER_DEGREE, start.y * CM_NAVI_PER_DEGREE, 0);

    // The matcher puts the vehicle back on the route start.
    _MM_VEHICLE_POSITION position;
    position.m_stPoint = CMPoint(start.x, start.y, start.z);
    position.m_stOriPoint = position.m_stPoint;
    position.m_fHeading = static_cast<float>(start.heading);
    MM_SetVehiclePosition(&position);
    emit PostLaneSimulationPosition(start.x, start.y, start.z, static_cast<double>(position.m_fHeading));

    SetSimulationRunning(false);
    m_bRedrawNeeded = true;
    RC_SetSimulateDrive(false);
    // A run that reached the route end takes the route with it; after the
    // stop button the route stays.
    if (!m_bStopButtonStatus)
        RC_DeleteRoute();
}

// Takes a key of the form tile-index-ordinal, such as "1234-5-0"; parts after the third are
// ignored. A part that is no number converts to 0, so a bad tile part ends at the tile check below
// with the key stored but the view unmoved.
void QNaviWidget::HandleShowLinkInfo(QString sLinkKey, QString sLinkDiffID)
{
    const QStringList parts = sLinkKey.split('-', Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (parts.size() < 3)
    {
        // Not a key: nothing is focused.
        m_keyRouteLink = GeoLineKey();
        return;
    }
    const int iTile = parts[0].toInt(nullptr, 10);
    const unsigned short usIndex = parts[1].toUShort(nullptr, 10);
    const unsigned short usOrdinal = parts[2].toUShort(nullptr, 10);
    m_iRouteLinkDiffID = sLinkDiffID.toShort(nullptr, 10);
    m_keyRouteLink = GeoLineKey(iTile, usIndex, usOrdinal);
    if (iTile == 0 || m_pScene == nullptr)
        return;

    // Looks the key up afresh on each call, because the scene's link table can change with every
    // widening below.
    const auto find = [this]() -> MELink* {
        const DMMapScene::LinkTable& links = m_pScene->GetLinks();
        const auto it = links.find(m_keyRouteLink);
        return it == links.end() ? nullptr : it->second;
    };
    MELink* pLink = find();
    // Widen the scene towards the link's tile; a key of another level, or
    // of no link in its tile, is never found: give up after a few tries.
    for (int i = 0; pLink == nullptr && i < MAX_SCENE_WIDENINGS; ++i)
    {
        CMRect box = m_pScene->GetBox();
        if (!box.IsInit())
            break;
        // The centre is kept from before the box grows, so the larger size is laid around the old
        // centre. One pass can therefore stop short of a tile lying off to one side, which is why
        // the loop may widen again.
        CMPoint centre = box.Center();
        box.Expand(CMTile(iTile).GetBox().LeftButtomCorner());
        box.Expand(CMTile(iTile).GetBox().RightTopCorner());
        box.NDS2WGS();
        centre.NDS2WGS();
        m_pScene->SetViewport(box.GetSize());
        m_pScene->MoveTo(centre);
        pLink = find();
    }
    // The view jumps to the link's start node only while MM_GetPositionModel() is false. The link
    // is still recorded in the sequence below when it was not found.
    if (pLink != nullptr && pLink->GetStartNode() != nullptr && !MM_GetPositionModel())
    {
        const CMPoint* pNode = pLink->GetStartNode()->GetPosition();
        SetCenter(pNode->getX() * CM_NAVI_PER_DEGREE, pNode->getY() * CM_NAVI_PER_DEGREE, 0);
    }
    ChangeShowLinkSeque("RouteLink");
}

void QNaviWidget::HandleShowLinkDetailed(int iTileID, short iLinkID, short iNum, short iType)
{
    // The signed ids are read as unsigned 16-bit values: an id of 40000 arrives as -25536 and
    // becomes 40000 again.
    m_keyShowLink = GeoLineKey(iTileID, static_cast<unsigned short>(iLinkID), static_cast<unsigned short>(iNum));
    if (iTileID == 0)
        return;
    if (iType == 1 && m_pScene != nullptr)
    {
        CMPoint centre = TileCentreDegrees(iTileID);
        // The move comes before the lookup, so that the table is searched with the scene placed at
        // the link's tile.
        MD_MoveTo(centre);
        const DMMapScene::LinkTable& links = m_pScene->GetLinks();
        const auto it = links.find(m_keyShowLink);
        if (it != links.end() && it->second != nullptr && it->second->GetShapePoints()->getNumPoints() > 0)
        {
            const CMLine* pShape = it->second->GetShapePoints();
            const double x = pShape->getX(0) * CM_NAVI_PER_DEGREE;
            const double y = pShape->getY(0) * CM_NAVI_PER_DEGREE;
            SetCenter(x, y, 0);
            SetScale(LINK_FOCUS_SCALE);
            emit PostShowLinkAtrribute(x, y, GetMapLevel());
        }
    }
    ChangeShowLinkSeque("LinkDetailed");
}

// At most one of the two nodes is set: storing one clears the other. Types other than 1 and 2
// leave both alone.
void QNaviWidget::HandleShowLinkNodePointer(int64_t iPointer, short iType)
{
    if (iType == 1)
    {
        m_iShowStartNode = iPointer;
        m_iShowEndNode = 0;
    }
    else if (iType == 2)
    {
        m_iShowEndNode = iPointer;
        m_iShowStartNode = 0;
    }
}

void QNaviWidget::HandleShowLaneGroupDetailed(int iTileID, short iLinkID, short iNum, short iLaneGroup)
{
    // A lane group of -1 is the request to clear the selection.
    if (iLaneGroup == -1)
    {
        m_keyShowLaneGroup = ME_LANE_SECTION_KEY();
        return;
    }
    m_keyShowLaneGroup = ME_LANE_SECTION_KEY(
        GeoLineKey(iTileID, static_cast<unsigned short>(iLinkID), static_cast<unsigned short>(iNum)),
        static_cast<unsigned short>(iLaneGroup));
    if (iTileID == 0 || m_pScene == nullptr)
        return;
    CMPoint centre = TileCentreDegrees(iTileID);
    MD_MoveTo(centre);
    const MELaneSection* pSection = m_pScene->FindLaneSection(m_keyShowLaneGroup);
    if (pSection == nullptr)
        return;
    // Lane 0 stands for the whole group when the view is centred.
    const MELaneLink* pLane = pSection->GetLaneLink(0);
    if (pLane == nullptr || pLane->GetCenterLine().getNumPoints() == 0)
        return;
    const CMLine& centreLine = pLane->GetCenterLine();
    SetCenter(centreLine.getX(0) * CM_NAVI_PER_DEGREE, centreLine.getY(0) * CM_NAVI_PER_DEGREE, 0);
    SetScale(LANE_GROUP_FOCUS_SCALE);
}

// Switching off also drops the selected link and both nodes, then posts a zero position to the
// listeners. The route link's key is kept.
void QNaviWidget::PostShowLinkInfoStatus(bool b)
{
    m_bShowLinkInfo = b;
    if (b)
        return;
    m_keyShowLink = GeoLineKey();
    m_iShowStartNode = 0;
    m_iShowEndNode = 0;
    emit PostShowLinkAtrribute(0, 0, 13);
}

void QNaviWidget::PostShowRouteDebugStatus(bool b)
{
    m_bShowRouteDebug = b;
    emit PostShowRouteDetailed(b);
}

// Keeps the names in order of use, the latest at the end, and counts on two names in all. While
// the list is short a repeated name keeps its place; with both present, [RouteLink, LinkDetailed]
// becomes [LinkDetailed, RouteLink] when RouteLink comes again.
void QNaviWidget::ChangeShowLinkSeque(const QString& name)
{
    if (m_lstShowLinkSeque.size() < 2)
    {
        if (!m_lstShowLinkSeque.contains(name))
            m_lstShowLinkSeque.append(name);
        return;
    }
    m_lstShowLinkSeque.removeOne(name);
    m_lstShowLinkSeque.append(name);
}
