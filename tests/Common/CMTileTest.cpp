/*
 * Pins the arithmetic of tile ids in NDS units, where 2^32 units make 360 degrees. A point becomes
 * a Morton code with x in the even bits and y in the odd ones; an id holds the leading 2 * level +
 * 1 bits of that code below a marker bit at 16 + level. The tests follow this path forwards and
 * back, from point to code, id and box, then go on to grid offsets and neighbours.
 */
#include "Common/CMTile.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

namespace {

// Bit 29 (16 + 13) is the level marker; below it column 5279 and row 1774 are interleaved.
const int kTile = 557378045;  // level 13, holds (116, 39) degrees

// Degrees to NDS units, also outside the box that reads as degrees.
CMPoint Nds(double lon, double lat)
{
    CMPoint p;
    WGS2NDS(CMPoint(lon, lat), p);
    return p;
}

TEST(CMTileTest, TileIdsOfAPoint)
{
    const CMPoint p = Nds(116, 39);
    EXPECT_NEAR(1383933906.49, p.getX(), 0.01);
    EXPECT_NEAR(465288123.73, p.getY(), 0.01);
    EXPECT_EQ(kTile, GetTileIdViaCoord(p, 13));
    EXPECT_EQ(kTile, p.GetTileId(13));
    // At level 15 the marker is bit 31, the sign bit, so these ids are negative.
    EXPECT_EQ(-1819369509, GetTileIdViaCoord(p, 15));
    EXPECT_EQ(GetMotonCodeViaCoord(p), p.GetMotonCode());
    // Level 0 keeps one bit of the code, the sign of x, so latitude plays no part.
    EXPECT_EQ(65536, GetTileIdViaCoord(p, 0));               // eastern hemisphere
    EXPECT_EQ(65537, GetTileIdViaCoord(Nds(-74, -33), 0));  // western hemisphere
    EXPECT_EQ(663509320, GetTileIdViaCoord(Nds(-74, -33), 13));
    EXPECT_EQ(0, GetTileIdViaCoord(p, 16));  // no such level
}

TEST(CMTileTest, LevelsOfIds)
{
    struct Case
    {
        int id;
        signed char level;
    };
    // The highest set bit less 16 is the level: 0x40000000 has bit 30 and gives 14. Ids with
    // nothing set from bit 16 up give 0.
    const Case cases[] = {
        {kTile, 13}, {-1819369509, 15}, {65536, 0}, {65537, 0}, {0x40000000, 14}, {0, 0}, {0xFFFF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.level, GetLevelViaTileId(c.id)) << c.id;
}

TEST(CMTileTest, MortonCodeBitLayout)
{
    // x = -1 (all 32 bits), y = 0: every even bit up to 62.
    EXPECT_EQ(0x5555555555555555ull, GetMotonCodeViaCoord(CMPoint(-1, 0)));
    // y = -1 keeps only its 31 bits: odd bits up to 61.
    EXPECT_EQ(0x2AAAAAAAAAAAAAAAull, GetMotonCodeViaCoord(CMPoint(0, -1)));
    // x = 2 puts its bit 1 at bit 2 and y = 1 its bit 0 at bit 1: 4 + 2 = 6.
    EXPECT_EQ(0x6ull, GetMotonCodeViaCoord(CMPoint(2, 1)));
    // Out of the 32-bit range and NaN become -2^31: only bit 62.
    EXPECT_EQ(1ull << 62, GetMotonCodeViaCoord(CMPoint(5e9, 0)));
    EXPECT_EQ(1ull << 62, GetMotonCodeViaCoord(CMPoint(std::numeric_limits<double>::quiet_NaN(), 0)));

    // Decoding gives the coordinate back, negative ones included.
    const CMPoint cases[] = {CMPoint(-882900992, -393740288), CMPoint(1383933906, 465288123),
                             CMPoint(INT_MIN, -1073741824.0), CMPoint(2147483647.0, 1073741823.0)};
    // The last two are the ends of the range: 32 bits for x but 31 for y, whose sign is therefore
    // bit 30.
    for (const CMPoint& p : cases)
    {
        const CMPoint back = GetCoordViaMotonCode(GetMotonCodeViaCoord(p));
        EXPECT_EQ(p.getX(), back.getX());
        EXPECT_EQ(p.getY(), back.getY());
        EXPECT_EQ(0.0, back.getZ());
    }
    // Bit 63 is ignored.
    EXPECT_TRUE(GetCoordViaMotonCode(0x6ull | (1ull << 63)) == CMPoint(2, 1));
}

TEST(CMTileTest, BoxesOfIds)
{
    struct Case
    {
        int id;
        double minX, maxX, minY, maxY;
    };
    // Edges are column and row times the tile width: 5279 * 262144 = 1383858176. The level-0 box
    // is square, so its top, 2^31, lies beyond the largest y, 2^30 - 1.
    const Case cases[] = {
        {kTile, 1383858176, 1384120320, 465043456, 465305600},
        {663509320, -882900992, -882638848, -393740288, -393478144},
        {65536, 0, 2147483648.0, 0, 2147483648.0},
        {-1819369509, 1383923712, 1383989248, 465240064, 465305600},
    };
    for (const Case& c : cases)
    {
        const CMRect box = GetBoxViaTileId(c.id);
        EXPECT_EQ(c.minX, box.Left()) << c.id;
        EXPECT_EQ(c.maxX, box.Right()) << c.id;
        EXPECT_EQ(c.minY, box.Buttom()) << c.id;
        EXPECT_EQ(c.maxY, box.Top()) << c.id;
        EXPECT_EQ(box, CMTile(c.id).GetBox());
        // The code made from an id has zeros in the bits the id does not hold, which makes it the
        // code of the lower left corner.
        EXPECT_EQ(GetCoordViaMotonCode(GetMotonCodeViaTileId(c.id)), box.LeftButtomCorner());
    }
    EXPECT_EQ(262144.0, GetTileWidthNDS(13));
    EXPECT_EQ(65536.0, GetTileHeightNDS(15));
    EXPECT_EQ(360.0 / 16384, GetTileWidth(13));
    EXPECT_EQ(GetTileWidth(13), GetTileHeight(13));
}

TEST(CMTileTest, TileFieldsGridAndOffsets)
{
    CMTile tile(kTile);
    EXPECT_EQ(kTile, tile.GetKey());
    EXPECT_EQ(13, tile.GetLevel());
    EXPECT_EQ(15u, tile.GetCoordWidth());
    EXPECT_EQ(GetMotonCodeViaTileId(kTile), tile.GetMotonCode());
    EXPECT_NEAR(116.004638671875, tile.GetCenter().getX(), 1e-12);
    EXPECT_NEAR(38.990478515625, tile.GetCenter().getY(), 1e-12);
    EXPECT_EQ(262144.0, tile.GetTileWidth4NDS());
    EXPECT_EQ(GetTileHeight(13), tile.GetTileHeight());

    // A grid unit is the tile width over 2 to the coordinate width: 262144 / 32768 = 8.
    const CMSize grid = GetGridUnitViaTileId(kTile, 15);
    EXPECT_EQ(8.0, grid.Width());
    EXPECT_EQ(8.0, grid.Height());
    EXPECT_EQ(8.0, tile.GetGridUnit().Width());

    const CMPoint c = tile.Center();
    EXPECT_EQ(1383858176.0 + 131072, c.getX());
    EXPECT_EQ(465043456.0 + 131072, c.getY());

    // Whole offsets agree between the two forms; fractions only in the member.
    const CMPoint member = tile.GetCoordViaOffset(CMSize(3, -5));
    const CMPoint free = GetCoordViaOffset(kTile, 15, CMSize(3, -5));
    EXPECT_EQ(c.getX() + 24, member.getX());
    EXPECT_EQ(c.getY() - 40, member.getY());
    EXPECT_TRUE(member == free);
    EXPECT_EQ(c.getX() + 12, tile.GetCoordViaOffset(CMSize(1.5, 0)).getX());
    // The free function drops the fraction: 1.5 becomes 1, hence 8 and not 12.
    EXPECT_EQ(c.getX() + 8, GetCoordViaOffset(kTile, 15, CMSize(1.5, 0)).getX());

    tile.SetCoordWidth(10);
    EXPECT_EQ(256.0, tile.GetGridUnit().Width());
    EXPECT_TRUE(tile.Center() == c);  // the centre does not move
}

TEST(CMTileTest, EightNeighbours)
{
    const CMTile tile(kTile);
    // Clockwise from the west. Column 5279 is odd, so a step west alters only the last bit, while
    // a step east carries through six column bits and adds 683 to the id.
    const int expected[8] = {557378044, 557378046, 557378047, 557378730,
                             557378728, 557378722, 557378039, 557378038};
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(expected[n], tile.GetNeighborTileId(static_cast<NEIGHBOR_POSITION>(n))) << n;
    EXPECT_EQ(0, tile.GetNeighborTileId(static_cast<NEIGHBOR_POSITION>(8)));

    std::set<int> ids = {42};
    EXPECT_EQ(0, tile.GetNeighborTiles(ids));
    EXPECT_EQ(9u, ids.size());
    EXPECT_EQ(1u, ids.count(42));
    EXPECT_EQ(0u, ids.count(kTile));
    for (int id : expected)
        EXPECT_EQ(1u, ids.count(id)) << id;
}

TEST(CMTileTest, NeighbourAPointLiesTowards)
{
    const CMTile tile(kTile);
    // Box in degrees: [115.9936523, 116.015625] x [38.9794922, 39.0014648].
    struct Case
    {
        double lon, lat;
        NEIGHBOR_POSITION pos;
    };
    // The nearest edge decides: (116.015, 38.991) is about 0.0006 degrees from the east edge but
    // 0.0105 from the north one.
    const Case cases[] = {
        {116.004, 38.999, NEIGHBOR_NORTH},
        {116.004, 38.981, NEIGHBOR_SOUTH},
        {115.994, 38.990, NEIGHBOR_WEST},
        {116.015, 38.991, NEIGHBOR_EAST},
        {116.004638671875, 38.990478515625, NEIGHBOR_NORTH},  // centre: equal gaps
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.pos, tile.GetNeighbotPosition(CMPoint(c.lon, c.lat))) << c.lon << ", " << c.lat;
    EXPECT_EQ(557378047, tile.GetNeighborTileId(CMPoint(116.004, 38.999)));
    // A point already in NDS units is taken as it is.
    EXPECT_EQ(NEIGHBOR_SOUTH, tile.GetNeighbotPosition(Nds(116.004, 38.981)));
}

TEST(CMTileTest, NeighboursWrapAtTheEdgesOfTheWorld)
{
    // Easternmost level-13 tile of the row at the equator.
    const int east = GetTileIdViaCoord(CMPoint(2147483647.0, 0), 13);
    const int west = GetTileIdViaCoord(CMPoint(INT_MIN, 0), 13);
    // One tile east of the last column is x = 2^31, outside 32 bits, which reads as -2^31, the
    // westernmost column.
    EXPECT_EQ(west, CMTile(east).GetNeighborTileId(NEIGHBOR_EAST));
    EXPECT_EQ(west, CMTile(west).GetNeighborTileId(NEIGHBOR_WEST));  // clamps onto itself

    // Northernmost row: north wraps to the southernmost row at the same x.
    const int north = GetTileIdViaCoord(CMPoint(0, 1073741823.0), 13);
    const int south = GetTileIdViaCoord(CMPoint(0, -1073741824.0), 13);
    // A step north reaches y = 2^30, whose bit 30 is the sign of a 31-bit y, so it reads as -2^30.
    EXPECT_EQ(south, CMTile(north).GetNeighborTileId(NEIGHBOR_NORTH));
}

}  // namespace
