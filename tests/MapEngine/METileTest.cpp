/*
 * Checks what a tile knows before any transform. Key, box and load flags come from its NDSTileImpl
 * container, while the contents still to be transformed follow from the application mask. A tile
 * may be given a container, make one from a tile id, or have none, and then it reports key 0 and
 * nothing loaded.
 */
#include "MapEngine/METile.h"

#include <gtest/gtest.h>

#include "NDSReader/NDSTileImpl.h"
#include "tests/support/RoadMapBuilder.h"

namespace {

const MAP_APPLICATION TILE_APPS[] = {MAP_APP_DISPLAY, MAP_APP_MM,        MAP_APP_RC,        MAP_APP_HP,
                                    MAP_APP_SIMULATION, MAP_APP_LINK_DIFF, MAP_APP_RESERVED6, MAP_APP_NONE};
const MAP_CONTENT ALL_CONTENTS[] = {MAP_CONTENT_LINK,          MAP_CONTENT_NODE,        MAP_CONTENT_FIXED_ROAD_ATTR,
                                    MAP_CONTENT_GEO_LINE,      MAP_CONTENT_ADAS_ATTR,   MAP_CONTENT_GUIDANCE_ATTR,
                                    MAP_CONTENT_RULE_ATTR,     MAP_CONTENT_LANDMARK,    MAP_CONTENT_BMD,
                                    MAP_CONTENT_LANE};

TEST(METileTest, TileTakesItsKeyAndBoxFromItsContainer)
{
    const int tileId = testsupport::GridTileId(1, 2);
    // The tile takes over the container, so the test does not delete it.
    NDSTileImpl* impl = new NDSTileImpl(tileId);
    METile tile(impl);
    EXPECT_EQ(tile.GetTileImpl(), impl);
    EXPECT_EQ(tile.GetKey(), tileId);
    EXPECT_EQ(tile.GetLevel(), 13);
    EXPECT_EQ(tile.GetBox(), impl->GetBox());
    EXPECT_EQ(tile.GetMotonCode(), impl->GetMotonCode());

    const METile byId(tileId);
    ASSERT_NE(byId.GetTileImpl(), nullptr);
    EXPECT_EQ(byId.GetTileImpl()->GetKey(), tileId);
    EXPECT_EQ(byId.GetBox(), impl->GetBox());
}

TEST(METileTest, NewTileWantsEveryContentOfTheApplicationMask)
{
    const METile tile(testsupport::GridTileId(0, 0));
    EXPECT_TRUE(tile.Empty());
    EXPECT_TRUE(tile.GetLinks().empty());
    EXPECT_TRUE(tile.GetNodes().empty());
    EXPECT_EQ(tile.FindLink(GeoLineKey(tile.GetKey(), 0, 0)), nullptr);
    // The mask is read as one bit per content, with the enum value as bit number. IsTransform
    // tells that work is still wanted and HasTransform that it is done, so on a new tile the first
    // follows the mask and the second is false throughout.
    for (MAP_APPLICATION app : TILE_APPS)
    {
        EXPECT_FALSE(tile.HasTransform(app)) << app;
        for (MAP_CONTENT content : ALL_CONTENTS)
            EXPECT_EQ(tile.IsTransform(app, content), ((GetMapContentFlags(app) >> content) & 1u) != 0)
                << app << " " << content;
    }
    for (MAP_CONTENT content : ALL_CONTENTS)
        EXPECT_FALSE(tile.HasTransform(content)) << content;
}

TEST(METileTest, LoadFlagsComeFromTheContainer)
{
    METile tile(testsupport::GridTileId(0, 0));
    EXPECT_TRUE(tile.NdsEmpty());
    EXPECT_FALSE(tile.HasLoad());
    // The flag is set on the container, not on the tile. Loading for one application is enough for
    // HasLoad() without argument, but does not count for another application.
    tile.GetTileImpl()->SetLoad(MAP_APP_RC);
    EXPECT_FALSE(tile.NdsEmpty());
    EXPECT_TRUE(tile.HasLoad());
    EXPECT_TRUE(tile.HasLoad(MAP_APP_RC));
    EXPECT_FALSE(tile.HasLoad(MAP_APP_MM));
}

TEST(METileTest, TileWithoutContainer)
{
    // nullptr cannot convert to an int tile id, so this picks the container constructor.
    METile tile(nullptr);
    EXPECT_EQ(tile.GetTileImpl(), nullptr);
    EXPECT_EQ(tile.GetKey(), 0);
    EXPECT_TRUE(tile.NdsEmpty());
    EXPECT_FALSE(tile.HasLoad(MAP_APP_MM));
}

}  // namespace
