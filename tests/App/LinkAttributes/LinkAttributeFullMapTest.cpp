// Every road link of the generated "full" map (which carries every
// attribute kind the reader understands) through the link attribute groups
// and its lane sections: no row that names a code stays empty, and every
// kind of row appears somewhere.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

#include "App/LinkAttributes/LinkAttributeWriter.h"
#include "App/PropertyTree/QtVariantPropertyManager.h"
#include "Common/CMSize.h"
#include "Common/CMTile.h"
#include "MapEngine/DMDataManager.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneNode.h"
#include "MapEngine/MELink.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/RoadMapBuilder.h"

namespace {

// Labels of the rows whose value is the name of a code.
bool IsNameRow(const QString& strLabel)
{
    return strLabel == QLatin1String("Type") || strLabel == QLatin1String("Material") ||
           strLabel == QLatin1String("Color") || strLabel == QLatin1String("Sign Position");
}

// Counts the rows below pGroup by label (a row without label counts under
// the label of the list it continues), and reports every name row without
// a name, with the path to it.
void Walk(const QtProperty* pGroup, const std::string& strPath, std::map<std::string, int>& counts)
{
    std::string strList;
    for (const QtProperty* pChild : pGroup->subProperties())
    {
        const std::string strLabel = pChild->propertyName().toStdString();
        if (!pChild->hasValue())
        {
            const bool bLane = strLabel.rfind("Lane ", 0) == 0 && strLabel.size() > 5 && std::isdigit(strLabel[5]);
            ++counts[bLane ? "Lane n" : strLabel];
            Walk(pChild, strPath + "/" + strLabel, counts);
            continue;
        }
        if (!strLabel.empty())
            strList = strLabel;
        ++counts[strList];
        if (IsNameRow(pChild->propertyName()))
        {
            EXPECT_FALSE(pChild->valueText().isEmpty()) << strPath << "/" << strLabel;
        }
    }
}

class LinkAttributeFullMapTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_map = new testsupport::NdsTestMap("full"); }
    static void TearDownTestSuite()
    {
        delete s_map;
        s_map = nullptr;
    }
    void SetUp() override { ASSERT_EQ(GetSingleton4DataManager()->Initialize(), 0); }
    void TearDown() override
    {
        DM_FreeMapScene(m_pScene);
        DM_Destroy();
    }

    // Writes every link of the client's scene of the level over the whole
    // grid; adds the rows to the counts by label.
    void WriteEveryLink(MAP_APPLICATION app, unsigned char ucLevel, std::map<std::string, int>& counts)
    {
        const double dGridDeg = 6 * GetTileWidth(13);
        DM_FreeMapScene(m_pScene);
        m_pScene = DM_AllocMapScene(app, ucLevel, CMSize(dGridDeg, dGridDeg));
        {
            testsupport::OutputCapture quiet;
            m_pScene->MoveTo(CMTile(testsupport::GridTileId(2, 2)).Center());
        }
        EXPECT_FALSE(m_pScene->GetLinks().empty());
        QtVariantPropertyManager manager;
        LinkAttributeWriter writer(&manager, LinkAttributeWriter::Panel::LinkAttributes, m_pScene);
        for (const auto& entry : m_pScene->GetLinks())
        {
            const MELink* pLink = entry.second;
            if (pLink == nullptr)
                continue;
            const GeoLineKey& key = entry.first;
            const std::string strKey = std::to_string(key.m_iTileId) + "-" + std::to_string(key.m_usIndex) + "-" +
                                       std::to_string(key.m_usOrdinal);
            QtProperty* pLinkGroup = writer.AddGroup(nullptr, QString::fromStdString(strKey));
            writer.WriteLinkGroups(pLinkGroup, pLink);
            for (const auto* pSections : {&pLink->GetPositiveLaneSections(), &pLink->GetOppositeLaneSections()})
            {
                QtProperty* pSectionGroup = writer.AddGroup(pLinkGroup, QStringLiteral("Lane Section"));
                int iNumber = 0;
                for (const MELaneSection* pSection : *pSections)
                    if (pSection != nullptr)
                        writer.FillLaneSection(pSectionGroup, pSection, ++iNumber);
            }
            Walk(pLinkGroup, strKey, counts);
            manager.clear();
        }
    }

    static inline testsupport::NdsTestMap* s_map = nullptr;
    DMMapScene* m_pScene = nullptr;
};

// The display client's tiles carry landmarks and lanes, the horizon
// client's ADAS and guidance attributes as well: between them every kind.
TEST_F(LinkAttributeFullMapTest, EveryLinkOfLevel13FillsItsGroupsWithNames)
{
    std::map<std::string, int> counts;
    WriteEveryLink(MAP_APP_DISPLAY, 13, counts);
    WriteEveryLink(MAP_APP_HP, 13, counts);
    for (const char* szRow : {"ADAS", "Lane", "Signboard", "Landmark", "Mapping", "Curve", "Slope", "Lane Width",
                              "Left", "Right", "Lane Range", "Emergency lane", "Sign Position", "Pos", "Up",
                              "Lane n", "Lane Key", "Length", "Right Boundary", "Left Boundary", "B1", "IndexS",
                              "Material", "Color", "R-ChangeLane", "Start LaneNode", "Position", "IN Lane Link",
                              "OUT Lane Link", "IsDummy"})
        EXPECT_GT(counts.count(szRow) == 0 ? 0 : counts.at(szRow), 0) << szRow;
    // Signs and markings each have a "Type", as have lanes and boundaries.
    EXPECT_GT(counts.at("Type"), counts.at("Sign Position") + counts.at("Lane Key"));
}

// Every lane of the scene is among the in-links of its end node's rows and
// among the out-links of its start node's rows.
TEST_F(LinkAttributeFullMapTest, LaneNodeRowsListTheLanesEndingAndStartingThere)
{
    std::map<std::string, int> counts;
    WriteEveryLink(MAP_APP_DISPLAY, 13, counts);
    ASSERT_FALSE(m_pScene->GetLaneLinks().empty());
    QtVariantPropertyManager manager;
    LinkAttributeWriter writer(&manager, LinkAttributeWriter::Panel::RouteResult, m_pScene);
    for (const auto& entry : m_pScene->GetLaneLinks())
    {
        const MELaneLink* pLane = entry.second;
        const ME_LANE_LINK_KEY& key = entry.first;
        const GeoLineKey& link = key.m_stSectionKey.m_stLinkKey;
        const std::string strKey = std::to_string(link.m_iTileId) + "-" + std::to_string(link.m_usIndex) + "-" +
                                   std::to_string(link.m_usOrdinal) + "-" +
                                   std::to_string(key.m_stSectionKey.m_usLaneGroupId) + "-" +
                                   std::to_string(key.m_ucIndex);
        for (const bool bEnd : {true, false})
        {
            const MELaneNode* pNode = bEnd ? pLane->GetEndNode() : pLane->GetStartNode();
            if (pNode == nullptr)
                continue;
            QtProperty* pGroup = writer.AddGroup(nullptr, QStringLiteral("Node"));
            writer.ShowLaneNodeInfo(pGroup, pNode);
            const QList<QtProperty*> rows = pGroup->subProperties();
            ASSERT_GE(rows.size(), 2);
            EXPECT_EQ(rows[0]->valueText().toStdString(), std::to_string(static_cast<int>(pNode->GetKey())));
            // The list of the wanted side: from its labelled row to the next
            // labelled row.
            const QString strLabel = bEnd ? QStringLiteral("IN Lane Link") : QStringLiteral("OUT Lane Link");
            bool bInList = false;
            bool bFound = false;
            for (int i = 2; i < rows.size(); ++i)
            {
                if (!rows[i]->propertyName().isEmpty())
                    bInList = rows[i]->propertyName() == strLabel;
                bFound = bFound || (bInList && rows[i]->valueText().toStdString() == strKey);
            }
            EXPECT_TRUE(bFound) << strKey << (bEnd ? " at its end node" : " at its start node");
        }
        manager.clear();
    }
}

TEST_F(LinkAttributeFullMapTest, LinksOfTheCoarserLevelListTheirDownLinks)
{
    std::map<std::string, int> counts;
    WriteEveryLink(MAP_APP_DISPLAY, 11, counts);
    EXPECT_GT(counts.count("Down") == 0 ? 0 : counts.at("Down"), 1);
}

}  // namespace
