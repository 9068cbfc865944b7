/*
 * Checks the answers the parameter listener gives for a table row. Each test selects literal
 * values into one row of an in-memory SQLite database and hands the positioned statement to the
 * listener. The first test covers answers that do not depend on the row, the second the callback
 * that takes its answer from a column.
 */
#include "NDSReader/NdsParameterListener.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "NDSReader/kit/datascript/SqlDatabase.h"
#include "NDSReader/kit/datascript/SqlStatement.h"

namespace {

using nds::common::BuildingBlockType;

// A statement on an in-memory database positioned on one row.
class OneRow
{
public:
    explicit OneRow(const std::string& strSelect)
    {
        m_db.open(":memory:", datascript::DB_ACCESS_CREATE);
        m_statement = std::make_unique<datascript::SqlStatement>(m_db.getConnection(), strSelect);
        // Column values can be read only once step() has moved the statement onto the row.
        m_statement->step();
    }
    // The reference is valid only as long as this OneRow lives.
    const datascript::SqlStatement& Get() const { return *m_statement; }

private:
    // Declared first, so that the statement goes before the connection.
    datascript::SqlDatabase m_db;
    std::unique_ptr<datascript::SqlStatement> m_statement;
};

TEST(NdsParameterListenerTest, CoordinateWidthIsFifteenForTheTileTablesAndZeroElsewhere)
{
    nds::all::NdsParameterListener listener;
    // The row holds neither 15 nor 0, so the answers below cannot have been copied from one of its
    // columns.
    OneRow row("SELECT 13, 2, 3");
    const auto& s = row.Get();
    EXPECT_EQ(listener.getRoutingTileTable_coordWidth(s), 15);
    EXPECT_EQ(listener.getRoutingAuxTileTable_coordWidth(s), 15);
    EXPECT_EQ(listener.getBmdTileTable_coordWidth(s), 15);
    EXPECT_EQ(listener.getBmdTilePatternTable_coordWidth(s), 0);
    EXPECT_EQ(listener.getDtmBdamTilePatternTable_coordWidth(s), 0);
    EXPECT_EQ(listener.getDtmBdamTilePatternTable_regularGridSize(s), 0);
    EXPECT_EQ(listener.getDtmBdamTileTable_coordWidth(s), 0);
    EXPECT_EQ(listener.getDtmBdamTileTable_regularGridSize(s), 0);
    EXPECT_EQ(listener.getDtmHeightMapTilePatternTable_southNorthBuffer(s), 0);
    EXPECT_EQ(listener.getDtmHeightMapTilePatternTable_westEastBuffer(s), 0);
    EXPECT_EQ(listener.getDtmHeightMapTileTable_southNorthBuffer(s), 0);
    EXPECT_EQ(listener.getDtmHeightMapTileTable_westEastBuffer(s), 0);
    EXPECT_EQ(static_cast<int>(listener.getIconImageTable_iconFormat(s)), 0);
    EXPECT_EQ(static_cast<int>(listener.getJvImageTable_imageType(s)), 0);
    EXPECT_EQ(static_cast<int>(listener.getJvImageTable_jvImageFormat(s)), 0);
    EXPECT_EQ(static_cast<int>(listener.getTiOverviewMapTable_overviewMapImageFormat(s)), 0);
    EXPECT_TRUE(listener.getPoiTable_supportedAttributes(s).empty());
    EXPECT_TRUE(listener.getVolatilePoiAttributesTable_supportedAttributes(s).empty());
    EXPECT_FALSE(listener.getRoadGeometry3DTileTable_hasRoadGeometry3D(s));
}

TEST(NdsParameterListenerTest, UpdateRegionTypeComesFromTheThirdColumn)
{
    struct Case
    {
        const char* select;
        BuildingBlockType expected;
    };
    // The first two rows put another known code in the columns before the third: reading either of
    // those in 2, 2, 1 would give ROUTING instead of BASIC_MAP_DISPLAY. The other codes tried
    // here, a negative one among them, and a row without a third column fall back to SHARED_DATA.
    const Case cases[] = {
        {"SELECT 2, 2, 1, 'x'", BuildingBlockType::BASIC_MAP_DISPLAY},
        {"SELECT 1, 1, 2, 'x'", BuildingBlockType::ROUTING},
        {"SELECT 1, 2, 0, 'x'", BuildingBlockType::SHARED_DATA},
        {"SELECT 2, 1, 18, 'x'", BuildingBlockType::SHARED_DATA},
        {"SELECT 1, 1, 21, 'x'", BuildingBlockType::SHARED_DATA},
        {"SELECT 1, 2, -1, 'x'", BuildingBlockType::SHARED_DATA},
        {"SELECT 1, 2", BuildingBlockType::SHARED_DATA},
    };
    nds::all::NdsParameterListener listener;
    for (const Case& c : cases)
    {
        OneRow row(c.select);
        EXPECT_EQ(listener.getUrBuildingBlockVersionTable_buildingBlockType(row.Get()), c.expected) << c.select;
    }
}

}  // namespace
