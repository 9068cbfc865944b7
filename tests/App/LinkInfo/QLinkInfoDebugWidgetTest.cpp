// The link attribute panel over the engine's map side (data manager, map
// display, the matcher's scenes without its worker): picks sent over the hub
// as the map view sends them, the tree they leave, the collapse memory, the
// node toggles and what the panel sends back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include <QSignalSpy>
#include <QStringList>

#include "App/LinkInfo/QLinkInfoDebugWidget.h"
#include "App/PropertyTree/QtProperty.h"
#include "App/PropertyTree/QtTreePropertyBrowser.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "MapMatching/MMMapMatching.h"
#include "MapView/HMIRecords.h"
#include "MapView/QEventManage.h"
#include "tests/MapView/ViewEngine.h"
#include "tests/support/BuiltMapSuite.h"
#include "tests/support/DemoPlaces.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RoadMapBuilder.h"
#include "tools/ndsgen/RuleScenarios.h"

// Texts in failure messages as text.
static void PrintTo(const QString& strText, std::ostream* pOut)
{
    *pOut << '"' << strText.toStdString() << '"';
}

namespace {

constexpr double UNITS = 3686400.0;

const QStringList ALL_GROUPS = {
    "Base Info", "Detailed", "ADAS", "Lane", "Signboard", "Landmark", "Rule", "Shape Points", "Start Node",
    "End Node", "Mapping", "Lane Section [Positive]", "Lane Section [Opposite]",
};

QEventManage* Hub()
{
    return QEventManage::GetInstance();
}

// The panel with what a test reads of its tree.
class PanelProbe
{
public:
    QLinkInfoDebugWidget& Panel() { return m_panel; }
    QtTreePropertyBrowser* Browser() { return m_panel.GetPropertyBrowser(); }

    // A pick at the point (degrees) as the map view sends it.
    void Pick(const CMPoint& point, short iLevel = 13)
    {
        emit Hub()->PostShowLinkAtrribute(point.getX() * UNITS, point.getY() * UNITS, iLevel);
    }

    QStringList TopNames()
    {
        QStringList names;
        for (QtBrowserItem* pItem : Browser()->topLevelItems())
            names << pItem->property()->propertyName();
        return names;
    }
    QtBrowserItem* Top(const QString& strName)
    {
        for (QtBrowserItem* pItem : Browser()->topLevelItems())
        {
            if (pItem->property()->propertyName() == strName)
                return pItem;
        }
        ADD_FAILURE() << "no group " << strName.toStdString();
        return nullptr;
    }
    // The child of the item with the name (row or group), or null.
    static QtBrowserItem* Child(QtBrowserItem* pItem, const QString& strName)
    {
        if (pItem == nullptr)
            return nullptr;
        for (QtBrowserItem* pChild : pItem->children())
        {
            if (pChild->property()->propertyName() == strName)
                return pChild;
        }
        return nullptr;
    }
    // The value of the row with the label in a top-level group.
    QString Value(const QString& strGroup, const QString& strLabel)
    {
        QtBrowserItem* pRow = Child(Top(strGroup), strLabel);
        EXPECT_NE(pRow, nullptr) << strGroup.toStdString() << "/" << strLabel.toStdString();
        return pRow == nullptr ? QString() : pRow->property()->valueText();
    }
    QStringList Labels(const QString& strGroup)
    {
        QStringList labels;
        if (QtBrowserItem* pGroup = Top(strGroup))
        {
            for (QtBrowserItem* pChild : pGroup->children())
                labels << pChild->property()->propertyName();
        }
        return labels;
    }
    // The shown link, looked up in the panel's scene by the "Key" row.
    const MELink* ShownLink()
    {
        const QStringList parts = Value("Base Info", "Key").split('-');
        if (parts.size() != 3 || Panel().GetMapScene() == nullptr)
            return nullptr;
        const GeoLineKey key(parts[0].toInt(), parts[1].toUShort(), parts[2].toUShort());
        const DMMapScene::LinkMap& links = Panel().GetMapScene()->GetLinks();
        const auto it = links.find(key);
        return it == links.end() ? nullptr : it->second;
    }
    // The user closes or opens a group.
    void SetOpen(QtBrowserItem* pItem, bool bOpen) { Browser()->setExpanded(pItem, bOpen); }
    bool IsOpen(QtBrowserItem* pItem) { return Browser()->isExpanded(pItem); }

private:
    QLinkInfoDebugWidget m_panel;
};

// A panel per test over a map suite's map (s_map) with the engine's map
// side and the matcher's scenes started once per suite.
template <class MapSuite>
class PanelOverMap : public MapSuite
{
protected:
    static void SetUpTestSuite()
    {
        MapSuite::SetUpTestSuite();
        mapviewtest::StartViewEngine(MapSuite::s_map->ExeDir());
        ASSERT_EQ(GetSingleton4MapMatching()->Initialize(false), 0);
    }
    static void TearDownTestSuite()
    {
        mapviewtest::StopViewEngine();
        MapSuite::TearDownTestSuite();
    }
    void TearDown() override { m_probe.Panel().Release(); }

    PanelProbe m_probe;
};

// The demo map, shared by the suite; a new panel per test.
class LinkInfoDemoTest : public mapviewtest::DemoMapSuite
{
protected:
    static void SetUpTestSuite()
    {
        DemoMapSuite::SetUpTestSuite();
        ASSERT_EQ(GetSingleton4MapMatching()->Initialize(false), 0);
    }
    void TearDown() override { m_probe.Panel().Release(); }

    static CMPoint Between(const char* szFrom, const char* szTo, double k = 0.5)
    {
        return testsupport::DemoPointBetween(szFrom, szTo, k);
    }

    PanelProbe m_probe;
};

TEST_F(LinkInfoDemoTest, PickOnAStreetWritesEveryGroupInOrder)
{
    QSignalSpy detailed(Hub(), &QEventManage::PostShowLinkDetailed);
    QSignalSpy nodes(Hub(), &QEventManage::PostShowLinkNodePointer);
    // No loaded area came yet: the scene is made for the pick.
    ASSERT_EQ(m_probe.Panel().GetMapScene(), nullptr);
    m_probe.Pick(Between("T00", "T10"));
    ASSERT_NE(m_probe.Panel().GetMapScene(), nullptr);

    EXPECT_EQ(m_probe.TopNames(), ALL_GROUPS);
    const MELink* pLink = m_probe.ShownLink();
    ASSERT_NE(pLink, nullptr);
    EXPECT_EQ(m_probe.Labels("Base Info"), QStringList({"Key", "Position", "Link Angle", "On Road"}));
    EXPECT_EQ(m_probe.Value("Base Info", "On Road"), "True");
    const CMPoint picked = Between("T00", "T10");
    EXPECT_EQ(m_probe.Value("Base Info", "Position"),
              QString::asprintf("%.07f,%.07f", picked.getX(), picked.getY()));

    // The street's guidance attribute (its speed 30 + 10) comes with the
    // panel's scene.
    EXPECT_EQ(m_probe.Value("Detailed", "Max Speed"), "40");

    // One row per shape point, labelled from "0".
    const CMLine* pShape = pLink->GetShapePoints();
    QStringList indexes;
    for (int i = 0; i < pShape->getNumPoints(); ++i)
        indexes << QString::number(i);
    ASSERT_GE(indexes.size(), 2);
    EXPECT_EQ(m_probe.Labels("Shape Points"), indexes);
    EXPECT_EQ(PanelProbe::Child(m_probe.Top("Shape Points"), "1")->property()->valueText(),
              QString::asprintf("%.07f,%.07f", pShape->getX(1), pShape->getY(1)));

    // Nodes: key rows and the links meeting there; handles are node keys.
    ASSERT_NE(pLink->GetStartNode(), nullptr);
    const ME_NODE_KEY start = pLink->GetStartNode()->GetKey();
    EXPECT_EQ(m_probe.Value("Start Node", "Key"),
              QString::asprintf("%d-%d-%d", start.m_iTileId, start.m_usIndex, start.m_usOrdinal));
    EXPECT_TRUE(UnpackNodeKey(m_probe.Panel().GetStartNodeHandle()) == start);
    ASSERT_NE(pLink->GetEndNode(), nullptr);
    EXPECT_TRUE(UnpackNodeKey(m_probe.Panel().GetEndNodeHandle()) == pLink->GetEndNode()->GetKey());
    EXPECT_TRUE(m_probe.Labels("End Node").contains("IN Link"));
    EXPECT_TRUE(m_probe.Labels("Start Node").contains("OUT Link"));

    // One section row per lane section of each direction.
    int iSections = 0;
    for (const auto& side : {std::make_pair("Lane Section [Positive]", &pLink->GetPositiveLaneSections()),
                             std::make_pair("Lane Section [Opposite]", &pLink->GetOppositeLaneSections())})
    {
        const int iShown = m_probe.Labels(side.first).filter(QString::fromUtf8("Section【")).size();
        EXPECT_EQ(iShown, static_cast<int>(side.second->size())) << side.first;
        iSections += iShown;
    }
    EXPECT_GT(iSections, 0);

    // The link to focus once, type 0; no highlight: handle 0 for both nodes.
    const GeoLineKey key = pLink->GetKey();
    ASSERT_EQ(detailed.count(), 1);
    EXPECT_EQ(detailed[0][0].toInt(), key.m_iTileId);
    EXPECT_EQ(detailed[0][1].value<short>(), static_cast<short>(key.m_usIndex));
    EXPECT_EQ(detailed[0][2].value<short>(), static_cast<short>(key.m_usOrdinal));
    EXPECT_EQ(detailed[0][3].value<short>(), 0);
    ASSERT_EQ(nodes.count(), 2);
    EXPECT_EQ(nodes[0][0].value<qint64>(), 0);
    EXPECT_EQ(nodes[0][1].value<short>(), 1);
    EXPECT_EQ(nodes[1][0].value<qint64>(), 0);
    EXPECT_EQ(nodes[1][1].value<short>(), 2);
}

// The horizon client's attributes that the display client would not load.
TEST_F(LinkInfoDemoTest, GuidanceAndAdasAttributesComeWithTheScene)
{
    m_probe.Pick(Between("E1", "E2", 0.25));
    ASSERT_EQ(m_probe.TopNames(), ALL_GROUPS);
    EXPECT_EQ(m_probe.Value("Detailed", "Max Speed"), "120");
    EXPECT_EQ(m_probe.Value("Detailed", "Min Speed"), "60");
    EXPECT_EQ(m_probe.Value("Detailed", "Motorway"), "True");
    const QStringList lane = m_probe.Labels("Lane");
    EXPECT_TRUE(lane.contains("Lane Width")) << lane.join(',').toStdString();
    EXPECT_TRUE(lane.contains("Lane Range")) << lane.join(',').toStdString();

    // The ramps carry curvature and slope.
    m_probe.Pick(Between("T01", "E1", 0.25));
    ASSERT_EQ(m_probe.TopNames(), ALL_GROUPS);
    EXPECT_EQ(m_probe.Value("ADAS", "Adas Atrribute"), "True");
    const QStringList adas = m_probe.Labels("ADAS");
    EXPECT_TRUE(adas.contains("Curve")) << adas.join(',').toStdString();
    EXPECT_TRUE(adas.contains("Slope")) << adas.join(',').toStdString();
}

TEST_F(LinkInfoDemoTest, ClosedTopGroupsStayClosedNestedOnesOpenAgain)
{
    m_probe.Pick(Between("E1", "E2", 0.25));
    ASSERT_EQ(m_probe.TopNames(), ALL_GROUPS);
    QtBrowserItem* pSign = PanelProbe::Child(m_probe.Top("Signboard"), "1");
    ASSERT_NE(pSign, nullptr);
    EXPECT_EQ(PanelProbe::Child(pSign, "Sign Position")->property()->valueText(), "OVERHEAD");
    m_probe.SetOpen(m_probe.Top("Detailed"), false);
    m_probe.SetOpen(pSign, false);

    m_probe.Pick(Between("T00", "T10"));
    ASSERT_EQ(m_probe.TopNames(), ALL_GROUPS);
    EXPECT_FALSE(m_probe.IsOpen(m_probe.Top("Detailed")));
    EXPECT_TRUE(m_probe.IsOpen(m_probe.Top("ADAS")));

    m_probe.Pick(Between("E1", "E2", 0.25));
    EXPECT_FALSE(m_probe.IsOpen(m_probe.Top("Detailed")));
    pSign = PanelProbe::Child(m_probe.Top("Signboard"), "1");
    ASSERT_NE(pSign, nullptr);
    EXPECT_TRUE(m_probe.IsOpen(pSign));

    // Opened again by the user: open after the next pick.
    m_probe.SetOpen(m_probe.Top("Detailed"), true);
    m_probe.Pick(Between("T00", "T10"));
    EXPECT_TRUE(m_probe.IsOpen(m_probe.Top("Detailed")));
}

TEST_F(LinkInfoDemoTest, ClosingANodeGroupTogglesItsHighlight)
{
    m_probe.Pick(Between("T00", "T10"));
    const std::int64_t iStart = m_probe.Panel().GetStartNodeHandle();
    const std::int64_t iEnd = m_probe.Panel().GetEndNodeHandle();
    ASSERT_NE(iStart, 0);
    ASSERT_NE(iEnd, 0);
    QSignalSpy nodes(Hub(), &QEventManage::PostShowLinkNodePointer);
    auto lastSent = [&nodes] {
        return std::make_pair(nodes.last()[0].value<qint64>(), static_cast<int>(nodes.last()[1].value<short>()));
    };
    QtBrowserItem* pStart = m_probe.Top("Start Node");
    QtBrowserItem* pEnd = m_probe.Top("End Node");

    m_probe.SetOpen(pStart, false);
    EXPECT_EQ(m_probe.Browser()->backgroundColor(pStart), QColor(112, 177, 242, 255));
    EXPECT_EQ(lastSent(), std::make_pair(static_cast<qint64>(iStart), 1));
    EXPECT_TRUE(m_probe.IsOpen(pStart));
    EXPECT_EQ(m_probe.Panel().GetNodeSelect(), 1);

    m_probe.SetOpen(pStart, false);
    EXPECT_EQ(m_probe.Browser()->backgroundColor(pStart), QColor(245, 245, 245, 255));
    EXPECT_EQ(lastSent(), std::make_pair(static_cast<qint64>(0), 1));
    EXPECT_TRUE(m_probe.IsOpen(pStart));
    EXPECT_EQ(m_probe.Panel().GetNodeSelect(), 0);

    // Start on, then end: the start group turns grey, the end one blue.
    m_probe.SetOpen(pStart, false);
    m_probe.SetOpen(pEnd, false);
    EXPECT_EQ(m_probe.Browser()->backgroundColor(pStart), QColor(245, 245, 245, 255));
    EXPECT_EQ(m_probe.Browser()->backgroundColor(pEnd), QColor(112, 177, 242, 255));
    EXPECT_EQ(lastSent(), std::make_pair(static_cast<qint64>(iEnd), 2));
    EXPECT_EQ(nodes.count(), 4);

    // The next pick highlights the new link's end node and sends it.
    m_probe.Pick(Between("E1", "E2", 0.25));
    EXPECT_EQ(m_probe.Browser()->backgroundColor(m_probe.Top("End Node")), QColor(112, 177, 242, 255));
    EXPECT_FALSE(m_probe.Browser()->backgroundColor(m_probe.Top("Start Node")).isValid());
    const std::int64_t iNewEnd = m_probe.Panel().GetEndNodeHandle();
    EXPECT_NE(iNewEnd, iEnd);
    EXPECT_EQ(lastSent(), std::make_pair(static_cast<qint64>(iNewEnd), 2));
    EXPECT_EQ(nodes.count(), 5);
}

// Picks that show no link: what the tree and the hub see.
TEST_F(LinkInfoDemoTest, PicksWithoutALinkEmptyTheTree)
{
    const double dNaN = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* szCase;
        CMPoint point;
        bool bResend;  // the highlight is sent again (handle 0)
    } cases[] = {
        {"outside the box (the view's switch-off)", CMPoint(0, 0), false},
        {"not a number", CMPoint(dNaN, 39.9), false},
        {"no road within the search", CMPoint(116.0, 40.0), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.szCase);
        m_probe.Pick(Between("T00", "T10"));
        m_probe.SetOpen(m_probe.Top("End Node"), false);
        ASSERT_EQ(m_probe.Panel().GetNodeSelect(), 2);
        QSignalSpy detailed(Hub(), &QEventManage::PostShowLinkDetailed);
        QSignalSpy nodes(Hub(), &QEventManage::PostShowLinkNodePointer);

        m_probe.Pick(c.point);
        EXPECT_TRUE(m_probe.TopNames().isEmpty());
        EXPECT_EQ(m_probe.Panel().GetStartNodeHandle(), 0);
        EXPECT_EQ(m_probe.Panel().GetEndNodeHandle(), 0);
        EXPECT_EQ(detailed.count(), 0);
        ASSERT_EQ(nodes.count(), c.bResend ? 1 : 0);
        if (c.bResend)
        {
            EXPECT_EQ(nodes[0][0].value<qint64>(), 0);
            EXPECT_EQ(nodes[0][1].value<short>(), 2);
        }
        // The highlight state stays for the next pick.
        EXPECT_EQ(m_probe.Panel().GetNodeSelect(), 2);
        m_probe.Pick(Between("T00", "T10"));
        EXPECT_EQ(m_probe.Browser()->backgroundColor(m_probe.Top("End Node")), QColor(112, 177, 242, 255));
        m_probe.SetOpen(m_probe.Top("End Node"), false);
        ASSERT_EQ(m_probe.Panel().GetNodeSelect(), 0);
    }
}

TEST_F(LinkInfoDemoTest, LoadedAreaPlacesTheSceneAndLeavesTheTree)
{
    // Areas the scene cannot be placed over are skipped, with one log line
    // for a run of them.
    const double dNaN = std::numeric_limits<double>::quiet_NaN();
    {
        testsupport::LogCapture log;
        emit Hub()->PostLoadDataBox(116.32, 116.30, 39.90, 39.92);
        emit Hub()->PostLoadDataBox(dNaN, 116.32, 39.90, 39.92);
        emit Hub()->PostLoadDataBox(1.0, 1.2, 39.90, 39.92);
        EXPECT_EQ(log.Messages().size(), 1u) << log.Joined();
    }
    EXPECT_EQ(m_probe.Panel().GetMapScene(), nullptr);

    // The motorway on level 11.
    m_probe.Pick(Between("E1", "E2", 0.25), 11);
    const QStringList before = m_probe.TopNames();
    ASSERT_EQ(before, ALL_GROUPS);
    EXPECT_EQ(m_probe.Panel().GetLevel(), 11);
    EXPECT_EQ(m_probe.Panel().GetMapScene()->GetLevel(), 11);

    const CMPoint centre = Between("T00", "T11");
    emit Hub()->PostLoadDataBox(centre.getX() - 0.01, centre.getX() + 0.01, centre.getY() - 0.01,
                                centre.getY() + 0.01);
    // The area's size and centre; the scene's level waits for the next pick.
    DMMapScene* pScene = m_probe.Panel().GetMapScene();
    ASSERT_NE(pScene, nullptr);
    EXPECT_EQ(m_probe.Panel().GetLevel(), 13);
    EXPECT_EQ(pScene->GetLevel(), 11);
    EXPECT_NEAR(pScene->GetViewport().Width(), 0.02, 1e-9);
    EXPECT_NEAR(pScene->GetViewport().Height(), 0.02, 1e-9);
    CMRect box = pScene->GetBox();
    box.NDS2WGS();
    EXPECT_TRUE(box.Contains(centre));
    EXPECT_EQ(m_probe.TopNames(), before);

    m_probe.Pick(Between("T00", "T10"));
    EXPECT_EQ(pScene->GetLevel(), 13);
    EXPECT_EQ(m_probe.TopNames(), ALL_GROUPS);
}

// A small map of its own, without guidance attributes: A - B - C west to
// east in one tile.
class LinkInfoPlainMapTest : public PanelOverMap<testsupport::BuiltMapSuite<LinkInfoPlainMapTest>>
{
public:
    static void Build(testsupport::RoadMapBuilder& b)
    {
        b.Node("A", 0, 0, 0.2, 0.5).Node("B", 0, 0, 0.5, 0.5).Node("C", 0, 0, 0.8, 0.5);
        b.Road("A-B-C");
    }

protected:
    static CMPoint At(double fx)
    {
        const testsupport::LonLat point = testsupport::GridLonLat(0, 0, fx, 0.5);
        return CMPoint(point.dLon, point.dLat);
    }
};

TEST_F(LinkInfoPlainMapTest, ALinkWithoutGuidanceShowsTheModelsNoneValues)
{
    m_probe.Pick(At(0.35));
    ASSERT_EQ(m_probe.TopNames(), ALL_GROUPS);
    const LinkKey ab = s_builder->LinkKeyOf("AB");
    EXPECT_EQ(m_probe.Value("Base Info", "Key"), QString::asprintf("%d-%d-0", ab.m_iTileId, ab.m_usIndex));
    for (const char* szRow : {"Max Speed", "Min Speed"})
        EXPECT_EQ(m_probe.Value("Detailed", szRow), "254") << szRow;
    for (const char* szRow : {"Total LaneNum", "Left LaneNum", "Right LaneNum"})
        EXPECT_EQ(m_probe.Value("Detailed", szRow), "0") << szRow;
    EXPECT_EQ(m_probe.Labels("ADAS"), QStringList({"Adas Atrribute"}));
    EXPECT_EQ(m_probe.Value("ADAS", "Adas Atrribute"), "False");
    for (const char* szGroup : {"Lane", "Signboard", "Landmark", "Rule", "Mapping", "Lane Section [Positive]",
                                "Lane Section [Opposite]"})
        EXPECT_TRUE(m_probe.Labels(szGroup).isEmpty()) << szGroup;
    EXPECT_EQ(m_probe.Value("Detailed", "Travel Direction"), "BOTH");
    EXPECT_EQ(m_probe.Value("Detailed", "Base Link"), "True");
    // B is where AB ends and BC starts.
    const LinkKey bc = s_builder->LinkKeyOf("BC");
    EXPECT_EQ(m_probe.Value("End Node", "OUT Link"), QString::asprintf("%d-%d-0", bc.m_iTileId, bc.m_usIndex));
    EXPECT_EQ(m_probe.Value("End Node", "IN Link"), QString::asprintf("%d-%d-0", ab.m_iTileId, ab.m_usIndex));
}

// The generated "full" map, whose links carry continued turn rules.
class LinkInfoRuleMapTest : public PanelOverMap<testsupport::FullRuleMapSuite>
{
protected:
    static CMPoint NodePoint(const std::string& strNode)
    {
        for (const ndsgen::RoadNode& node : ndsgen::RuleRoadNetwork().vecNodes)
        {
            if (node.strName == strNode)
                return CMPoint(node.dLon, node.dLat);
        }
        ADD_FAILURE() << "no node " << strNode;
        return CMPoint();
    }
    static QString LinkText(const std::string& strLink, int iDirection = -1)
    {
        const ndsgen::RoadElementId& id = s_ids->mapLinks.at(strLink);
        return iDirection < 0 ? QString::asprintf("%d-%d-0", id.iTileId, id.usIndex)
                              : QString::asprintf("%d-%d-%d", id.iTileId, id.usIndex, iDirection);
    }
};

TEST_F(LinkInfoRuleMapTest, ContinuedTurnRulesListTheirToLinks)
{
    const CMPoint n11 = NodePoint("N11");
    const CMPoint m11 = NodePoint("M11");
    m_probe.Pick(CMPoint(n11.getX() + 0.5 * (m11.getX() - n11.getX()), n11.getY() + 0.5 * (m11.getY() - n11.getY())));
    ASSERT_EQ(m_probe.TopNames(), ALL_GROUPS);
    EXPECT_EQ(m_probe.Value("Base Info", "Key"), LinkText("N11M11"));
    EXPECT_EQ(m_probe.Labels("Rule"), QStringList({"Complex Rule", ""}));
    const QList<QtBrowserItem*> rows = m_probe.Top("Rule")->children();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->property()->valueText(), LinkText("M11N11", 1));
    EXPECT_EQ(rows[1]->property()->valueText(), LinkText("N11N01", 1));
}

}  // namespace
