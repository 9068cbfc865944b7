/*
 * Checks that a map layer answers from the tile it points to, and gives null or false when it has
 * none. The tile can be set after construction, and lookups and transform queries then agree with
 * the tile's own answers.
 */
#include "MapEngine/MEMapLayer.h"

#include <gtest/gtest.h>

#include "MapEngine/METile.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/support/RoadMapBuilder.h"

namespace {

const MAP_APPLICATION ALL_APPS[] = {MAP_APP_DISPLAY, MAP_APP_MM,        MAP_APP_RC,        MAP_APP_HP,
                                    MAP_APP_SIMULATION, MAP_APP_LINK_DIFF, MAP_APP_RESERVED6, MAP_APP_NONE};

TEST(MEMapLayerTest, LayerWithoutATileAnswersNullAndFalse)
{
    const MEMapLayer layer(nullptr);
    EXPECT_EQ(layer.GetTile(), nullptr);
    EXPECT_EQ(layer.GetTileImpl(), nullptr);
    EXPECT_EQ(layer.FindLink(GeoLineKey(1, 0, 0)), nullptr);
    for (MAP_APPLICATION app : ALL_APPS)
        EXPECT_FALSE(layer.IsTransform(app, MAP_CONTENT_LINK)) << app;
}

TEST(MEMapLayerTest, LayerAsksItsTile)
{
    const int tileId = testsupport::GridTileId(0, 0);
    METile tile(tileId);
    MEMapLayer layer(nullptr);
    layer.SetTile(&tile);
    EXPECT_EQ(layer.GetTile(), &tile);
    EXPECT_EQ(layer.GetTileImpl(), tile.GetTileImpl());
    // The tile was neither parsed nor transformed, so even a key with its own id finds no link.
    EXPECT_EQ(layer.FindLink(GeoLineKey(tileId, 0, 0)), nullptr);
    for (MAP_APPLICATION app : ALL_APPS)
    {
        EXPECT_EQ(layer.IsTransform(app, MAP_CONTENT_LANE), tile.IsTransform(app, MAP_CONTENT_LANE)) << app;
        // The expected value is taken straight from the application's content mask, so layer and
        // tile cannot agree on a wrong answer.
        EXPECT_EQ(layer.IsTransform(app, MAP_CONTENT_BMD), ((GetMapContentFlags(app) >> MAP_CONTENT_BMD) & 1u) != 0)
            << app;
    }
}

}  // namespace
