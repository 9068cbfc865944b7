/*
 * Turns a pick on the map into a property tree of the matched road link. The pick is converted to
 * degrees and matched, both scenes are moved to the matched point, and the link found there feeds
 * one filler after another, each writing into a group just added to the browser. Rebuilds and user
 * clicks reach the same collapse and expand handlers, so a loading flag tells them apart. Closed
 * group names and the chosen node outlive the tree, while item pointers and node handles belong to
 * one pick.
 */
#include "App/LinkInfo/QLinkInfoDebugWidget.h"

#include <cmath>
#include <set>

#include <QVBoxLayout>

#include "App/LinkAttributes/LinkAttributeWriter.h"
#include "App/LinkAttributes/NdsEnumNames.h"
#include "App/PropertyTree/QtTreePropertyBrowser.h"
#include "App/PropertyTree/QtVariantPropertyManager.h"
#include "Common/CMTile.h"
#include "Common/log/CMLog.h"
#include "MapEngine/DMInterface.h"
#include "Common/CMMutex.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "MapMatching/MMInterface.h"
#include "MapMatching/MMRecords.h"
#include "MapView/HMIRecords.h"
#include "MapView/QEventManage.h"
#include "NDSReader/NDSRuleTurnAttr.h"

const QColor QLinkInfoDebugWidget::HIGHLIGHT_COLOR(112, 177, 242, 255);
const QColor QLinkInfoDebugWidget::PLAIN_COLOR(245, 245, 245, 255);

namespace {

// Map units (1/3,686,400 degree) per degree.
constexpr double UNITS_PER_DEGREE = 3686400.0;
// The level the scene is placed at for a loaded area.
constexpr unsigned char SCENE_LEVEL = 13;
// A heading above 360 tells the test matcher that none is given.
constexpr float NO_HEADING = 361.0F;
constexpr int BROWSER_WIDTH = 420;

// The titles also identify the groups: HandleCollapsed compares a closed item's name with them,
// and a title that differed would make closing a node group a plain collapse.
const char* const START_NODE = "Start Node";
const char* const END_NODE = "End Node";

QString PointText(const CMPoint& point)
{
    return QString::asprintf("%.07f,%.07f", point.getX(), point.getY());
}

// The 16-bit parts are widened to int when passed, so an index of 40000 prints as 40000 here,
// though PostShowLinkDetailed carries it as a negative short.
QString LinkKeyText(const GeoLineKey& key)
{
    return QString::asprintf("%d-%d-%d", key.m_iTileId, key.m_usIndex, key.m_usOrdinal);
}

// One row of a table of like rows.
struct NamedValue
{
    const char* szLabel;
    int iValue;
};

// A code as a decimal text when it lies in 0 .. iMax, else empty.
QString CodeText(int iCode, int iMax)
{
    // Both ends count as valid: with iMax 15, code 15 gives "15", while 16 and -1 give an empty
    // text, which leaves the row in place without a value.
    return iCode >= 0 && iCode <= iMax ? QString::number(iCode) : QString();
}

}  // namespace

// InitControl must come before InitEvent, which connects to the browser it creates. The browser
// and the layout start without a parent; setLayout hands both to this widget.
QLinkInfoDebugWidget::QLinkInfoDebugWidget(QWidget* parent) : QWidget(parent)
{
    m_pLayout = new QVBoxLayout;
    m_pLayout->setAlignment(Qt::AlignTop);
    InitControl();
    InitEvent();
    setLayout(m_pLayout);
}

QLinkInfoDebugWidget::~QLinkInfoDebugWidget()
{
    Release();
}

void QLinkInfoDebugWidget::InitControl()
{
    m_pPropertyBrowser = new QtTreePropertyBrowser(nullptr);
    m_pVariantManager = new QtVariantPropertyManager(this);
    // The writer works through the manager passed here. As a member it is destroyed before the
    // manager, a child object that the QObject base deletes later.
    m_pWriter = std::make_unique<LinkAttributeWriter>(m_pVariantManager, LinkAttributeWriter::Panel::LinkAttributes);
    m_pPropertyBrowser->setFixedWidth(BROWSER_WIDTH);
    m_pPropertyBrowser->setHeaderVisible(false);
    m_pLayout->addWidget(m_pPropertyBrowser, 0);
}

void QLinkInfoDebugWidget::InitEvent()
{
    QEventManage* pHub = QEventManage::GetInstance();
    connect(pHub, &QEventManage::PostShowLinkAtrribute, this, &QLinkInfoDebugWidget::HandleShowLinkAtrribute);
    connect(pHub, &QEventManage::PostLoadDataBox, this, &QLinkInfoDebugWidget::HandleLoadDataRect);
    connect(this, &QLinkInfoDebugWidget::PostShowLinkDetailed, pHub, &QEventManage::HandleShowLinkDetailed);
    connect(this, &QLinkInfoDebugWidget::PostShowLinkNodePointer, pHub, &QEventManage::HandleShowLinkNodePointer);
    connect(m_pPropertyBrowser, &QtTreePropertyBrowser::collapsed, this, &QLinkInfoDebugWidget::HandleCollapsed);
    connect(m_pPropertyBrowser, &QtTreePropertyBrowser::expanded, this, &QLinkInfoDebugWidget::HandleExpanded);
}

void QLinkInfoDebugWidget::Release()
{
    if (m_pMapScene == nullptr && m_pRuleScene == nullptr)
        return;
    // The writer lets go of the scene first, so that it is not left with a pointer to a freed one.
    m_pWriter->SetScene(nullptr);
    DM_FreeMapScene(m_pMapScene);
    DM_FreeMapScene(m_pRuleScene);
}

void QLinkInfoDebugWidget::HandleLoadDataRect(double xmin, double xmax, double ymin, double ymax)
{
    // An area the scene cannot be placed over (not finite, inverted, or
    // centred outside the coordinate box, where a move would read the
    // centre as NDS units) keeps the scene where it is.
    const bool bFinite = std::isfinite(xmin) && std::isfinite(xmax) && std::isfinite(ymin) && std::isfinite(ymax);
    // The finite test is needed because comparisons with NaN are false and would let such an area
    // pass as not inverted. An area of zero width or height is accepted.
    if (!bFinite || xmax < xmin || ymax < ymin || !IsValidCoord((xmin + xmax) / 2, (ymin + ymax) / 2))
    {
        unsigned nHeld = 0;
        if (m_skippedAreas.Allow(nHeld))
            CMLogError(QString::asprintf("Link info panel: loaded area %f,%f,%f,%f skipped "
                                         "(%u more since the last line)",
                                         xmin, xmax, ymin, ymax, nHeld)
                           .toStdString());
        return;
    }
    OGREnvelope envelope;
    envelope.MinX = xmin;
    envelope.MaxX = xmax;
    envelope.MinY = ymin;
    envelope.MaxY = ymax;
    m_rectLoad = CMRect(envelope);
    LoadMapSence();
}

bool QLinkInfoDebugWidget::EnsureMapScene()
{
    if (m_pMapScene != nullptr)
        return true;
    // Before the first loaded area the scene covers the tiles around the
    // point it is moved to.
    const CMSize viewport =
        m_rectLoad.IsInit() ? m_rectLoad.GetSize() : CMSize(GetTileWidth(SCENE_LEVEL), GetTileHeight(SCENE_LEVEL));
    // The horizon client's scenes load the ADAS and guidance attributes
    // besides the landmarks and lanes the display client loads; the tiles
    // are shared, so the route-calculation scene over the same window adds
    // the turn rules to the same links.
    m_pMapScene = DM_AllocMapScene(MAP_APP_HP, SCENE_LEVEL, viewport);
    m_pRuleScene = DM_AllocMapScene(MAP_APP_RC, SCENE_LEVEL, viewport);
    m_pWriter->SetScene(m_pMapScene);
    return m_pMapScene != nullptr && m_pRuleScene != nullptr;
}

// The two scenes are changed together in this and the next two methods. Changing one alone would
// load the turn rules for other tiles than those the links are read from.
void QLinkInfoDebugWidget::SetSceneLevel(unsigned char ucLevel)
{
    m_pMapScene->SetLevel(static_cast<signed char>(ucLevel));
    m_pRuleScene->SetLevel(static_cast<signed char>(ucLevel));
}

void QLinkInfoDebugWidget::SetSceneViewport(const CMSize& viewport)
{
    m_pMapScene->SetViewport(viewport);
    m_pRuleScene->SetViewport(viewport);
}

void QLinkInfoDebugWidget::MoveScenes(const CMPoint& point)
{
    m_pRuleScene->MoveTo(point);
    m_pMapScene->MoveTo(point);
}

void QLinkInfoDebugWidget::LoadMapSence()
{
    m_ucLevel = SCENE_LEVEL;
    if (!EnsureMapScene())
        return;
    SetSceneViewport(m_rectLoad.GetSize());
    MoveScenes(m_rectLoad.Center());
}

void QLinkInfoDebugWidget::HandleShowLinkAtrribute(double fLon, double fLat, short iMapLevel)
{
    // A pick of 428544000, 145612800 units becomes 116.25, 39.5 degrees, the form the coordinate
    // test, the matcher and the scenes take.
    const CMPoint point(fLon / UNITS_PER_DEGREE, fLat / UNITS_PER_DEGREE);
    m_ucLevel = static_cast<unsigned char>(iMapLevel & 0xFF);
    if (!IsValidCoord(point))
    {
        // The handles go together with the rows, since they describe a link that is no longer
        // shown. m_iNodeSelect is kept, so the next good pick highlights the same end of its own
        // link.
        ClearTree();
        m_iStartNode = 0;
        m_iEndNode = 0;
        return;
    }
    _MM_MAP_MATCHING_RESULT result = MM_MapMatchingTest(point, NO_HEADING, m_ucLevel);
    LoadLinkInfo(result);
}

void QLinkInfoDebugWidget::ClearTree()
{
    // Emptying the browser destroys its items, so the pointers kept to them are dropped with it; a
    // stale m_pSelectedItem would be recoloured by the next ToggleNode. The closed names and the
    // node choice are not touched.
    m_vecGroupItems.clear();
    m_pSelectedItem = nullptr;
    m_pGroupItem = nullptr;
    m_pGroupProperty = nullptr;
    m_pPropertyBrowser->clear();
}

QtProperty* QLinkInfoDebugWidget::AddTopGroup(const QString& strName)
{
    // A null parent makes this a top-level group. It enters the browser still empty, and rows
    // added later to the returned property appear under it.
    m_pGroupProperty = m_pWriter->AddGroup(nullptr, strName);
    m_pGroupItem = m_pPropertyBrowser->addProperty(m_pGroupProperty);
    m_vecGroupItems.push_back(m_pGroupItem);
    return m_pGroupProperty;
}

// Base rows come from the match alone, the rest from the link in the scene. Without a valid match
// the tree stays empty; when the scene does not hold the matched link, only the base rows appear.
void QLinkInfoDebugWidget::LoadLinkInfo(_MM_MAP_MATCHING_RESULT& result)
{
    // Raised before the tree is touched: adding groups opens them and CheckCollapsed closes some.
    // Unmarked, an opening would erase the name of a group the user had closed before
    // CheckCollapsed could use it.
    m_bLoading = true;
    m_iStartNode = 0;
    m_iEndNode = 0;
    ClearTree();
    if (result.m_bValid)
    {
        const GeoLineKey& key = result.m_stLinkKey;
        // Sent before the look-up, so the map can focus on the link even when the panel's own
        // scene lacks it. The casts keep the bits: index 40000 travels as -25536.
        emit PostShowLinkDetailed(key.m_iTileId, static_cast<short>(key.m_usIndex),
                                  static_cast<short>(key.m_usOrdinal), 0);
        FillBaseInfo(result);
        // The link's attributes grow while another application's scene
        // loads its tile (each application transforms the shared tile's
        // links): read them with the scenes held still.
        CMAutoMutex scenes(DMMapScene::ms_mtxAccessMapData);
        const MELink* pLink = nullptr;
        if (EnsureMapScene())
        {
            SetSceneLevel(m_ucLevel);
            MoveScenes(result.m_stPoint);
            const DMMapScene::LinkTable& links = m_pMapScene->GetLinks();
            const auto it = links.find(key);
            if (it != links.end())
                pLink = it->second;
        }
        if (pLink != nullptr)
        {
            FillDetailed(pLink);
            m_pWriter->FillAdas(AddTopGroup(QStringLiteral("ADAS")), pLink);
            m_pWriter->FillLane(AddTopGroup(QStringLiteral("Lane")), pLink);
            m_pWriter->FillSignboard(AddTopGroup(QStringLiteral("Signboard")), pLink);
            m_pWriter->FillLandmark(AddTopGroup(QStringLiteral("Landmark")), pLink);
            FillRule(pLink);
            FillShapePoints(pLink);
            for (const int iState : {1, 2})
            {
                QtProperty* pGroup = AddTopGroup(QString::fromLatin1(iState == 1 ? START_NODE : END_NODE));
                // The choice made on an earlier pick carries over: ClearTree forgot the coloured
                // item, so the new group of the same end is coloured and remembered in its place.
                if (m_iNodeSelect == iState)
                {
                    m_pPropertyBrowser->setBackgroundColor(m_pGroupItem, HIGHLIGHT_COLOR);
                    m_pSelectedItem = m_pGroupItem;
                }
                if (iState == 1)
                    ShowNodeInfo(pLink->GetStartNode(), pGroup, m_iStartNode);
                else
                    ShowNodeInfo(pLink->GetEndNode(), pGroup, m_iEndNode);
            }
            m_pWriter->FillMapping(AddTopGroup(QStringLiteral("Mapping")), pLink);
            FillLaneSections(AddTopGroup(QStringLiteral("Lane Section [Positive]")),
                             pLink->GetPositiveLaneSections());
            FillLaneSections(AddTopGroup(QStringLiteral("Lane Section [Opposite]")),
                             pLink->GetOppositeLaneSections());
        }
    }
    // By now the scene lock is released and the groups are in place. m_bLoading is still set, so
    // closings made here do not reach ToggleNode.
    CheckCollapsed();
    m_bLoading = false;
    // Comes after the rebuild because the handles now name the new link's nodes. A node the link
    // lacks, or a failed match, leaves 0, which takes the old highlight off the map.
    SendNodeHighlight();
}

void QLinkInfoDebugWidget::FillBaseInfo(const _MM_MAP_MATCHING_RESULT& result)
{
    QtProperty* pGroup = AddTopGroup(QStringLiteral("Base Info"));
    m_pWriter->AddText(pGroup, QStringLiteral("Key"), LinkKeyText(result.m_stLinkKey));
    m_pWriter->AddText(pGroup, QStringLiteral("Position"), PointText(result.m_stPoint));
    m_pWriter->AddDouble(pGroup, QStringLiteral("Link Angle"), result.m_fLinkAngle, 1);
    m_pWriter->AddBool(pGroup, QStringLiteral("On Road"), result.m_bValid);
}

void QLinkInfoDebugWidget::FillDetailed(const MELink* pLink)
{
    QtProperty* pGroup = AddTopGroup(QStringLiteral("Detailed"));
    LinkAttributeWriter& w = *m_pWriter;
    w.AddText(pGroup, QStringLiteral("Road Class"), CodeText(pLink->GetPriorityRoadClass(), 15));
    w.AddText(pGroup, QStringLiteral("Function Class"), CodeText(pLink->GetFunctionalRoadClass(), 7));
    w.AddText(pGroup, QStringLiteral("Link Type"), LinkTypeName(pLink->GetLinkType()));
    w.AddText(pGroup, QStringLiteral("Travel Direction"), TravelDirectionName(pLink->GetTravelDirection()));
    const NamedValue flags[] = {
        {"Base Link", pLink->IsBaseLink()},
        {"Rout Link", pLink->IsRoutLink()},
        {"Virtual Link", pLink->IsVirtual()},
        {"Internal Link", pLink->IsInternalLink()},
        {"Exteranl Link", pLink->IsExteranlLink()},
        {"Ferry", pLink->IsFerry()},
        {"Tunnel", pLink->IsTunnel()},
        {"Bridge", pLink->IsBridge()},
        {"Urban", pLink->IsUrban()},
        {"Motorway", pLink->IsMotorway()},
        {"SeviceArea", pLink->IsSeviceArea()},
        {"Controlled Access", pLink->IsControlledAccess()},
        {"Complex Intesection", pLink->IsComplexIntesection()},
    };
    for (const NamedValue& flag : flags)
        w.AddBool(pGroup, QString::fromLatin1(flag.szLabel), flag.iValue != 0);
    w.AddDouble(pGroup, QStringLiteral("Start Angle"), pLink->GetStartAngle(), 1);
    w.AddDouble(pGroup, QStringLiteral("End Angle"), pLink->GetEndAngle(), 1);
    w.AddDouble(pGroup, QStringLiteral("Length"), pLink->GetLength(), 2);
    // Speeds and lane counts as the unsigned bytes they are stored in: a
    // link without a guidance attribute shows 254 as its speed limits.
    const NamedValue counts[] = {
        {"Average Speed", pLink->GetAverageSpeed()},
        {"Max Speed", pLink->GetMaxSpeed()},
        {"Min Speed", pLink->GetMinSpeed()},
        {"Total LaneNum", pLink->GetLaneNumTotal()},
        {"Left LaneNum", pLink->GetLaneNumLeft()},
        {"Right LaneNum", pLink->GetLaneNumRight()},
    };
    // The cast undoes sign extension: a getter that returned the byte as -2 still shows 254.
    for (const NamedValue& count : counts)
        w.AddInt(pGroup, QString::fromLatin1(count.szLabel), static_cast<unsigned char>(count.iValue));
}

void QLinkInfoDebugWidget::FillRule(const MELink* pLink)
{
    QtProperty* pGroup = AddTopGroup(QStringLiteral("Rule"));
    const NDSRuleTurnAttr* pRules = pLink->GetTransitionAttr();
    if (pRules == nullptr)
        return;
    for (const RULEComplex& rule : pRules->GetRuleComplexVec())
    {
        // Only the first row of a rule carries the label. A rule with three target links gives
        // "Complex Rule" and two rows with blank names; a rule without targets gives no row.
        QString strLabel = QStringLiteral("Complex Rule");
        for (const RULEComplexToLinks& to : rule.m_vecToLinks)
        {
            m_pWriter->AddText(pGroup, strLabel,
                               QString::asprintf("%d-%d-%d", to.m_iTileId, to.m_usLinkId, to.m_ucPositiveDirection));
            strLabel.clear();
        }
    }
}

void QLinkInfoDebugWidget::FillShapePoints(const MELink* pLink)
{
    QtProperty* pGroup = AddTopGroup(QStringLiteral("Shape Points"));
    const CMLine* pShape = pLink->GetShapePoints();
    for (int i = 0; i < pShape->getNumPoints(); ++i)
        m_pWriter->AddText(pGroup, QString::number(i),
                           QString::asprintf("%.07f,%.07f", pShape->getX(i), pShape->getY(i)));
}

// Called with the scene lock held and after the link was found in m_pMapScene, which is therefore
// not null here. A null node leaves iHandle at the 0 set by LoadLinkInfo.
void QLinkInfoDebugWidget::ShowNodeInfo(const MENode* pNode, QtProperty* pGroup, std::int64_t& iHandle)
{
    if (pNode == nullptr)
        return;
    const ME_NODE_KEY key = pNode->GetKey();
    // The map view looks the key up in its own scene at every frame, so the
    // handle never names freed memory.
    iHandle = PackNodeKey(key);
    m_pWriter->AddText(pGroup, QStringLiteral("Key"),
                       QString::asprintf("%d-%d-%d", key.m_iTileId, key.m_usIndex, key.m_usOrdinal));
    m_pWriter->AddBool(pGroup, QStringLiteral("Virtual"), pNode->IsVirtual());
    m_pWriter->AddText(pGroup, QStringLiteral("Position"), PointText(*pNode->GetPosition()));
    // The sets are ordered by pointer, so the order of the rows says nothing about the links and
    // can differ between runs. The rows come from the first two sets.
    std::set<MELink*> inLinks;
    std::set<MELink*> outLinks;
    std::set<MELink*> allLinks;
    m_pMapScene->GetLinksConnectedOneNode(pNode, inLinks, outLinks, allLinks);
    for (const auto& side : {std::make_pair(&inLinks, "IN Link"), std::make_pair(&outLinks, "OUT Link")})
    {
        QString strLabel = QString::fromLatin1(side.second);
        for (const MELink* pConnected : *side.first)
        {
            if (pConnected == nullptr)
                continue;
            m_pWriter->AddText(pGroup, strLabel, LinkKeyText(pConnected->GetKey()));
            strLabel.clear();
        }
    }
}

// Numbers count the sections shown, not their places in the vector: with a null in the middle of
// three, the other two are numbered 1 and 2. Each direction starts from 1.
void QLinkInfoDebugWidget::FillLaneSections(QtProperty* pGroup, const std::vector<MELaneSection*>& sections)
{
    int iNumber = 0;
    for (const MELaneSection* pSection : sections)
    {
        if (pSection != nullptr)
            m_pWriter->FillLaneSection(pGroup, pSection, ++iNumber);
    }
}

void QLinkInfoDebugWidget::CheckCollapsed()
{
    for (QtBrowserItem* pItem : m_vecGroupItems)
    {
        if (pItem != nullptr && m_mapCollapsed.count(pItem->property()->propertyName()) > 0)
            m_pPropertyBrowser->setExpanded(pItem, false);
    }
}

// With no node chosen, a removal goes out for type 1 and for type 2, because one removal covers
// only its own end.
void QLinkInfoDebugWidget::SendNodeHighlight()
{
    if (m_iNodeSelect == 1)
    {
        emit PostShowLinkNodePointer(m_iStartNode, 1);
    }
    else if (m_iNodeSelect == 2)
    {
        emit PostShowLinkNodePointer(m_iEndNode, 2);
    }
    else
    {
        emit PostShowLinkNodePointer(0, 1);
        emit PostShowLinkNodePointer(0, 2);
    }
}

void QLinkInfoDebugWidget::HandleExpanded(QtBrowserItem* item)
{
    // Groups open when they are added: only the user's openings count.
    if (m_bLoading || item == nullptr || item->property() == nullptr)
        return;
    m_mapCollapsed.erase(item->property()->propertyName());
}

void QLinkInfoDebugWidget::HandleCollapsed(QtBrowserItem* item)
{
    if (item == nullptr || item->property() == nullptr)
        return;
    const QString strName = item->property()->propertyName();
    // The map serves as a set: only the name counts, and a name already there stays as it is.
    // Names of nested items land here too, but CheckCollapsed asks only for those of top-level
    // groups.
    m_mapCollapsed.emplace(strName, 0);
    // The rebuild closes only groups the user closed, never a node group
    // (whose toggle opens it again at once); a toggle is the user's alone.
    if (m_bLoading)
        return;
    if (strName == QLatin1String(START_NODE))
        ToggleNode(item, 1);
    else if (strName == QLatin1String(END_NODE))
        ToggleNode(item, 2);
}

// From no selection, closing Start Node colours it, sets m_iNodeSelect to 1 and sends the start
// handle with type 1; closing it again restores the colour, sets 0 and sends handle 0. Closing End
// Node while 1 is set uncolours the start group first, then selects 2.
void QLinkInfoDebugWidget::ToggleNode(QtBrowserItem* item, int iState)
{
    if (m_pSelectedItem != nullptr)
        m_pPropertyBrowser->setBackgroundColor(m_pSelectedItem, PLAIN_COLOR);
    m_pSelectedItem = item;
    // The group never stays closed; its opening takes its name out of the
    // collapse memory again.
    m_pPropertyBrowser->setExpanded(item, true);
    const short iType = static_cast<short>(iState);
    if (m_iNodeSelect == iState)
    {
        m_pPropertyBrowser->setBackgroundColor(item, PLAIN_COLOR);
        m_iNodeSelect = 0;
        emit PostShowLinkNodePointer(0, iType);
    }
    else
    {
        m_pPropertyBrowser->setBackgroundColor(item, HIGHLIGHT_COLOR);
        m_iNodeSelect = iState;
        emit PostShowLinkNodePointer(iState == 1 ? m_iStartNode : m_iEndNode, iType);
    }
}
