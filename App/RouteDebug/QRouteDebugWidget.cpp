/*
 * Turns the current route into a property tree and the user's clicks in that tree into map focus
 * requests. Hub signals lead to LoadRouteInfo, which clears the tree, takes a copy of the route
 * and writes each leg and its links. Before a leg's links are written, m_rectLoad is widened and
 * the panel's scene moved over it, because WriteRCResultLink finds the map links in that scene.
 * The writer and this panel share the scene pointer, so both must be handled together when it is
 * made or freed. GetLink later reads the link's identity back from the tree rows, not from the
 * route, whose copy is gone by then.
 */
#include "App/RouteDebug/QRouteDebugWidget.h"

#include <QColor>
#include <QVBoxLayout>

#include "App/LinkAttributes/LinkAttributeWriter.h"
#include "App/PropertyTree/QtProperty.h"
#include "App/PropertyTree/QtTreePropertyBrowser.h"
#include "App/PropertyTree/QtVariantPropertyManager.h"
#include "Common/CMPoint.h"
#include "MapDisplay/MDInterface.h"
#include "MapEngine/DMInterface.h"
#include "Common/CMMutex.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"
#include "MapView/QEventManage.h"
#include "RouteCalculation/RCResult.h"

namespace {

const int kBrowserWidth = 500;
const QColor kSelectedColor(112, 177, 242, 255);
const QColor kNormalColor(245, 245, 245, 255);

// Grows the rectangle to hold the box.
void MergeBox(CMRect& rect, const CMRect& box)
{
    rect.Expand(box.LeftButtomCorner());
    rect.Expand(box.RightTopCorner());
}

// Frees the route copy's legs when the tree build leaves, by any path.
class ResultRelease
{
public:
    explicit ResultRelease(RC_ROUT_CALCULATION_RESULT& result) : m_result(result) {}
    ~ResultRelease() { m_result.clear(); }
    ResultRelease(const ResultRelease&) = delete;
    ResultRelease& operator=(const ResultRelease&) = delete;

private:
    RC_ROUT_CALCULATION_RESULT& m_result;
};

}  // namespace

QRouteDebugWidget::QRouteDebugWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("QRouteDebugWidget"));
    m_pLayout = new QVBoxLayout();
    m_pLayout->setAlignment(Qt::AlignTop);
    // InitControl needs the layout, and InitEvent connects to the browser that InitControl makes,
    // so this order is fixed.
    InitControl();
    InitEvent();
    setLayout(m_pLayout);
}

QRouteDebugWidget::~QRouteDebugWidget()
{
    // Members are destroyed after this body, so m_pWriter still exists when Release uses it.
    Release();
}

void QRouteDebugWidget::InitControl()
{
    m_pPropertyBrowser = new QtTreePropertyBrowser(this);
    m_pPropertyBrowser->setFixedWidth(kBrowserWidth);
    m_pPropertyBrowser->setHeaderVisible(false);
    m_pLayout->addWidget(m_pPropertyBrowser, 0);
    m_pVariantManager = new QtVariantPropertyManager(this);
    // The writer only borrows the manager. As a member it is destroyed before Qt deletes the child
    // objects, so the manager outlives it.
    m_pWriter = std::make_unique<LinkAttributeWriter>(m_pVariantManager, LinkAttributeWriter::Panel::RouteResult);
}

void QRouteDebugWidget::InitEvent()
{
    QEventManage* pHub = QEventManage::GetInstance();
    connect(pHub, &QEventManage::PostRoutePlanStatusShow, this, &QRouteDebugWidget::HandleRoutePlanStatusShow);
    connect(pHub, &QEventManage::PostShowRouteDetailed, this, &QRouteDebugWidget::HandleShowRouteDetailed);
    connect(pHub, &QEventManage::PostLaneSimulationRect, this, &QRouteDebugWidget::HandleLoadDataRect);
    connect(this, &QRouteDebugWidget::PostShowLinkInfo, pHub, &QEventManage::HandleShowLinkInfo);
    connect(m_pPropertyBrowser, &QtTreePropertyBrowser::collapsed, this, &QRouteDebugWidget::HandleCollapsed);
    connect(m_pPropertyBrowser, &QtTreePropertyBrowser::expanded, this, &QRouteDebugWidget::HandleExpanded);
}

void QRouteDebugWidget::Release()
{
    if (m_pMapScene == nullptr)
        return;
    // The writer lets go of the scene first, so that it does not hold a pointer to a freed one.
    m_pWriter->SetScene(nullptr);
    DM_FreeMapScene(m_pMapScene);
}

QString QRouteDebugWidget::GetRCCondName(unsigned int uiCond)
{
    switch (uiCond)
    {
    case 0:
        return QStringLiteral("RECOMMENDATION");
    case 1:
        return QStringLiteral("HIGHWAY");
    case 2:
        return QStringLiteral("NORMAL");
    case 3:
        return QStringLiteral("TIME");
    case 4:
        return QStringLiteral("DISTANCE");
    default:
        return QString();
    }
}

QString QRouteDebugWidget::GetPlaceRoleName(int iRole)
{
    // Role 3 is 1 + 2, a link that is both start and end. Other sums, such as 5, have no name here
    // and give the empty string.
    switch (iRole)
    {
    case 0:
        return QStringLiteral("NONE");
    case 1:
        return QStringLiteral("START_LINK");
    case 2:
        return QStringLiteral("END_LINK");
    case 3:
        return QStringLiteral("START_END_LINK");
    case 4:
        return QStringLiteral("BYPASS_LINK");
    case 8:
        return QStringLiteral("INNER_LINK");
    default:
        return QString();
    }
}

bool QRouteDebugWidget::CheckLane(const RCResultLink* pLink, const ME_LANE_LINK_KEY& key)
{
    if (pLink == nullptr)
        return false;
    for (const RCLaneGroupInfo& group : pLink->m_vecLaneGroup)
    {
        for (const RCLaneInfo& lane : group.m_vecLaneInfo)
        {
            if (lane == key)
                return true;
        }
    }
    return false;
}

void QRouteDebugWidget::GetRCResultBox(const CMPoint& start, const CMPoint& end, CMRect& box)
{
    // Init drops whatever the caller's box held. The order of the points does not matter, and two
    // equal points give a box of no extent.
    box.Init();
    box.Expand(start);
    box.Expand(end);
}

void QRouteDebugWidget::HandleLoadDataRect(double xmin, double xmax, double ymin, double ymax)
{
    OGREnvelope envelope;
    envelope.MinX = xmin;
    envelope.MaxX = xmax;
    envelope.MinY = ymin;
    envelope.MaxY = ymax;
    // Replaces the load rectangle, while LoadRouteInfo only widens it.
    m_rectLoad = CMRect(envelope);
    // The level counts only when LoadMapSence allocates the scene; an existing scene keeps the
    // level it was made with.
    m_ucLevel = 13;
    LoadMapSence();
}

void QRouteDebugWidget::LoadMapSence()
{
    if (!m_rectLoad.IsInit())
        return;
    if (m_pMapScene == nullptr)
    {
        m_pMapScene = DM_AllocMapScene(MAP_APP_DISPLAY, m_ucLevel, m_rectLoad.GetSize());
        m_pWriter->SetScene(m_pMapScene);
    }
    // Done on each call, for a new scene and an old one alike, because the rectangle may have
    // grown or moved since the last load.
    m_pMapScene->SetViewport(m_rectLoad.GetSize());
    m_pMapScene->MoveTo(m_rectLoad.Center());
}

void QRouteDebugWidget::HandleShowRouteDetailed(bool bShow)
{
    // Kept for HandleRoutePlanStatusShow: while the layer is off, a new route leaves the tree
    // empty, and switching the layer on loads whichever route is current.
    m_bShowRoute = bShow;
    if (bShow)
        LoadRouteInfo();
    else
        ClearTree();
}

void QRouteDebugWidget::HandleRoutePlanStatusShow(int iRet)
{
    if (iRet == 1 && m_bShowRoute)
        LoadRouteInfo();
}

void QRouteDebugWidget::ClearTree()
{
    // The browser deletes its items when cleared. A pointer kept past that would make the next
    // GetLink recolour a deleted item.
    m_pSelectedItem = nullptr;
    m_pSectionProperty = nullptr;
    m_pLevel1Property = nullptr;
    m_pPropertyBrowser->clear();
}

void QRouteDebugWidget::LoadRouteInfo()
{
    ClearTree();
    RC_ROUT_CALCULATION_RESULT result;
    // Declared after result, so it is destroyed first, while result still exists. It also covers
    // the early return below.
    ResultRelease release(result);
    MD_GetRCResult(result);
    if (result.m_vecResult.empty())
        return;

    short sSection = 0;
    // Not reset per leg: legs of 3 and 2 links give Link 1 to 3 and then Link 4 and 5. Null
    // entries take no number.
    short sLink = 0;
    for (const RCResult* pResult : result.m_vecResult)
    {
        if (pResult == nullptr)
            continue;
        ++sSection;
        m_pSectionProperty = m_pWriter->AddGroup(nullptr, QString::asprintf("Section  %d", sSection));
        m_pPropertyBrowser->addProperty(m_pSectionProperty);

        m_pLevel1Property = m_pWriter->AddGroup(m_pSectionProperty, QStringLiteral("Base Info"));
        WriteRCResultBase(pResult, m_pLevel1Property);

        // The scene covers the leg's places before its links are looked up.
        // A place outside the map's coordinate box (the destination a most
        // probable path leaves at 0, 0) would stretch the load rectangle over
        // half the globe: it is left out.
        const CMPoint& start = pResult->m_stStart.m_stPoint;
        const CMPoint& dest = pResult->m_stDest.m_stPoint;
        const bool bStart = IsValidCoord(start);
        const bool bDest = IsValidCoord(dest);
        if (bStart || bDest)
        {
            CMRect box;
            // An invalid place is replaced by the valid one. With a good start and a destination
            // at 0, 0 both arguments are the start, so the box is that single point and only the
            // start widens the rectangle. With neither valid, the scene stays where it was.
            GetRCResultBox(bStart ? start : dest, bDest ? dest : start, box);
            MergeBox(m_rectLoad, box);
            LoadMapSence();
        }

        for (const RCResultLink* pLink : pResult->m_vecLink)
        {
            if (pLink == nullptr)
                continue;
            ++sLink;
            m_pLevel1Property = m_pWriter->AddGroup(m_pSectionProperty, QString::asprintf("Link  %d", sLink));
            WriteRCResultLink(pLink, m_pLevel1Property);
        }
    }
}

void QRouteDebugWidget::WriteRCResultBase(const RCResult* pResult, QtProperty* pGroup)
{
    m_pWriter->AddText(pGroup, QStringLiteral("RCCond"), GetRCCondName(pResult->m_stCond.m_uiCond));
    // Seven decimals of a degree resolve about 1 cm on the ground (0.0000001 x 111 km).
    m_pWriter->AddText(pGroup, QStringLiteral("Start Place"),
                       QString::asprintf("%.07f,%.07f", pResult->m_stStart.m_stPoint.getX(),
                                         pResult->m_stStart.m_stPoint.getY()));
    m_pWriter->AddText(pGroup, QStringLiteral("End Place"),
                       QString::asprintf("%.07f,%.07f", pResult->m_stDest.m_stPoint.getX(),
                                         pResult->m_stDest.m_stPoint.getY()));
    m_pWriter->AddDouble(pGroup, QStringLiteral("Start Angle"), pResult->m_stStart.m_fHeading, 1);
    m_pWriter->AddDouble(pGroup, QStringLiteral("Route Length"), pResult->m_dLength, 2);
}

void QRouteDebugWidget::WriteRCResultLink(const RCResultLink* link, QtProperty* group)
{
    const GeoLineKey& key = link->m_stKey.m_stKey;
    // Tile 1234, index 5, ordinal 6 gives "1234-5-6". GetLink finds this row and "Diff ID" by
    // their labels and sends their texts on, so a change of label or format also changes what
    // PostShowLinkInfo carries.
    m_pWriter->AddText(group, QStringLiteral("Key"),
                       QString::asprintf("%d-%d-%d", key.m_iTileId, key.m_usIndex, key.m_usOrdinal));
    m_pWriter->AddInt(group, QStringLiteral("Diff ID"), link->m_ucDiffId);
    m_pWriter->AddText(group, QStringLiteral("Link Attribute"), GetPlaceRoleName(link->m_iPlaceRole));
    m_pWriter->AddText(group, QStringLiteral("Dir"),
                       link->m_bDir ? QStringLiteral("forward") : QStringLiteral("reverse"));
    m_pWriter->AddBool(group, QStringLiteral("Route Link"), link->m_bRouteLink);
    m_pWriter->AddDouble(group, QStringLiteral("Link Dis"), link->m_fLength, 2);
    m_pWriter->AddDouble(group, QStringLiteral("Link Offset"), link->m_fOffset, 2);

    // The rows so far come from the route alone. Without a scene, or when the scene does not hold
    // the link, the group ends with them.
    if (m_pMapScene == nullptr)
        return;
    // The link's attributes grow while another application's scene loads
    // its tile (each application transforms the shared tile's links): read
    // them with the scenes held still.
    CMAutoMutex scenes(DMMapScene::ms_mtxAccessMapData);
    const DMMapScene::LinkTable& links = m_pMapScene->GetLinks();
    const auto it = links.find(key);
    if (it == links.end() || it->second == nullptr)
        return;
    // Belongs to the scene's table, so it is used only while the lock above is held, which is
    // until this method returns.
    const MELink* pMapLink = it->second;
    m_pWriter->WriteLinkGroups(group, pMapLink);

    // Reuses the member for the nested group; the caller sets it again for the next link, and
    // group itself is unaffected.
    m_pLevel1Property = m_pWriter->AddGroup(group, QStringLiteral("Lane Section"));
    int iNumber = 0;
    for (const MELaneSection* pSection : pMapLink->GetPositiveLaneSections())
    {
        if (pSection == nullptr)
            continue;
        FillLaneSection(link, m_pLevel1Property, pSection, ++iNumber);
    }
}

void QRouteDebugWidget::FillLaneSection(const RCResultLink* link, QtProperty* parent, const MELaneSection* section,
                                        int number)
{
    // The lambda holds only the pointer. The link lives in the route copy that LoadRouteInfo frees
    // at its end, so the filter must not be kept beyond this call.
    m_pWriter->FillLaneSection(parent, section, number,
                               [link](const ME_LANE_LINK_KEY& key) { return CheckLane(link, key); });
}

void QRouteDebugWidget::HandleCollapsed(QtBrowserItem* item)
{
    if (item == nullptr)
        return;
    // Reopening at once makes a collapse act as a click: the group stays open and only the
    // selection changes.
    m_pPropertyBrowser->setExpanded(item, true);
    // The match is on part of the title: "Link  3" passes, while "Section  1", "Base Info" and
    // "Lane Section" do not.
    if (item->property() != nullptr && item->property()->propertyName().contains(QStringLiteral("Link")))
        GetLink(item);
}

void QRouteDebugWidget::HandleExpanded(QtBrowserItem* /*item*/) {}

void QRouteDebugWidget::GetLink(QtBrowserItem* item)
{
    // Restores the previous group first, so one group at most is highlighted. Choosing the same
    // group again ends with it highlighted.
    if (m_pSelectedItem != nullptr)
        m_pPropertyBrowser->setBackgroundColor(m_pSelectedItem, kNormalColor);
    m_pSelectedItem = item;
    m_pPropertyBrowser->setBackgroundColor(item, kSelectedColor);

    QString strKey;
    QString strDiff;
    // Only direct children are searched, and a later match overwrites an earlier one. A text that
    // is not found is sent empty.
    for (const QtProperty* pRow : item->property()->subProperties())
    {
        const QString strName = pRow->propertyName();
        if (strName.contains(QStringLiteral("Key")))
            strKey = pRow->valueText();
        else if (strName.contains(QStringLiteral("Diff ID")))
            strDiff = pRow->valueText();
    }
    emit PostShowLinkInfo(strKey, strDiff);
}
