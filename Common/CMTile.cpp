/*
 * Converts between NDS coordinates, Morton codes and tile ids, and derives tile boxes, grids and
 * neighbours from them. A coordinate is cut to integers whose bits are interleaved, x on the even
 * and y on the odd bits; a tile id keeps the top bits of that code plus a marker bit that tells
 * the level. The way back shifts the id up and separates the bits, which yields the tile's lower
 * left corner.
 */
#include "Common/CMTile.h"

#include <climits>
#include <cmath>

#include "Common/CMBits.h"

namespace {
// Truncation toward zero to a signed 32-bit integer; -2^31 for NaN and for
// values outside the range.
int ToInt32(double v)
{
    // Written so that NaN fails the test too; casting a value outside the range of int would be
    // undefined.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return INT_MIN;
    return static_cast<int>(v);
}

// Spreads the 32 bits of v onto the even bits of a 64-bit word.
unsigned long long Spread(unsigned int v)
{
    // Each step halves the groups of bits and moves the upper halves up, until single bits remain:
    // binary 11 becomes 101.
    unsigned long long x = v;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
    x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
    x = (x | (x << 2)) & 0x3333333333333333ull;
    x = (x | (x << 1)) & 0x5555555555555555ull;
    return x;
}

// Gathers the even bits of a 64-bit word into 32 bits.
unsigned int Compact(unsigned long long x)
{
    // Undoes Spread step by step. The first mask drops the odd bits, so y is read by shifting the
    // code right by one first.
    x &= 0x5555555555555555ull;
    x = (x | (x >> 1)) & 0x3333333333333333ull;
    x = (x | (x >> 2)) & 0x0F0F0F0F0F0F0F0Full;
    x = (x | (x >> 4)) & 0x00FF00FF00FF00FFull;
    x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
    x = (x | (x >> 16)) & 0x00000000FFFFFFFFull;
    return static_cast<unsigned int>(x);
}

unsigned long long MortonOf(double x, double y)
{
    const unsigned int ux = static_cast<unsigned int>(ToInt32(x));
    // Dropping bit 31 of y keeps bit 63 of the code clear; a negative y in the 31-bit range still
    // has its sign in bit 30.
    const unsigned int uy = static_cast<unsigned int>(ToInt32(y)) & 0x7FFFFFFFu;
    return Spread(ux) | (Spread(uy) << 1);
}

// 0 (no tile) for a level outside 0 .. 15.
int TileIdOf(unsigned long long code, signed char level)
{
    if (level < 0 || level > 15)
        return 0;
    // Keeps the top 2 * level + 1 bits of the 63-bit code: level 13 shifts by 36 and leaves 27
    // bits.
    const unsigned int uNumber = static_cast<unsigned int>(code >> (62 - 2 * level));
    // The marker is bit 16 + level, above the number's top bit 2 * level. At level 15 it is the
    // sign bit, so those ids are negative.
    const unsigned int uMarker = 0x80000000u >> (15 - level);
    return static_cast<int>(uNumber | uMarker);
}

// The (x, y) moves of NEIGHBOR_POSITION 0 .. 7, in tile widths and heights.
const int kNeighborMove[8][2] = {
    {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1},
};
}  // namespace

double GetTileWidth(signed char level)
{
    // Gives 180 degrees at level 0 and 0.703125 at level 8, equal to the tile height.
    return std::ldexp(360.0, -(level + 1));
}

double GetTileHeight(signed char level)
{
    return std::ldexp(180.0, -level);
}

double GetTileWidthNDS(signed char level)
{
    return GetTileWidth(level) * CM_NDS_PER_DEGREE;
}

double GetTileHeightNDS(signed char level)
{
    return GetTileHeight(level) * CM_NDS_PER_DEGREE;
}

unsigned long long GetMotonCodeViaCoord(const CMPoint& p)
{
    return MortonOf(p.getX(), p.getY());
}

int GetTileIdViaCoord(const CMPoint& p, signed char level)
{
    return TileIdOf(MortonOf(p.getX(), p.getY()), level);
}

unsigned long long CMPoint::GetMotonCode() const
{
    return MortonOf(getX(), getY());
}

int CMPoint::GetTileId(signed char level) const
{
    return TileIdOf(MortonOf(getX(), getY()), level);
}

signed char GetLevelViaTileId(const int& id)
{
    const unsigned int uId = static_cast<unsigned int>(id);
    // Searching from the top meets the marker before any number bit: bit 29 means level 13. An id
    // with none of these bits set falls through to level 0.
    for (int bit = 31; bit >= 16; --bit)
    {
        if (GetBit<unsigned int>(uId, static_cast<unsigned char>(bit)))
            return static_cast<signed char>(bit - 16);
    }
    return 0;
}

unsigned long long GetMotonCodeViaTileId(const int& id)
{
    const signed char level = GetLevelViaTileId(id);
    const unsigned long long extended = static_cast<unsigned long long>(static_cast<long long>(id));
    // The number's top bit lands on bit 62. The marker would land on bit 78 - level, so it drops
    // out of the word except at level 15, where it stays on bit 63, which decoding ignores.
    return extended << (62 - 2 * level);
}

CMPoint GetCoordViaMotonCode(const unsigned long long& code)
{
    const unsigned int ux = Compact(code);                            // bit 62 lands on bit 31
    const unsigned int uy = Compact(code >> 1) & 0x7FFFFFFFu;         // bit 63 ignored
    long long x = 0;
    long long y = 0;
    Signed<unsigned int, long long>(ux, x, 32);
    Signed<unsigned int, long long>(uy, y, 31);
    return CMPoint(static_cast<double>(x), static_cast<double>(y));
}

namespace {
OGREnvelope BoxOf(int id, signed char level)
{
    const CMPoint corner = GetCoordViaMotonCode(GetMotonCodeViaTileId(id));
    OGREnvelope env;
    env.MinX = corner.getX();
    env.MinY = corner.getY();
    // The far edges are cut to whole units, like the decoded corner.
    env.MaxX = std::trunc(CM_NDS_PER_DEGREE * GetTileWidth(level) + corner.getX());
    env.MaxY = std::trunc(CM_NDS_PER_DEGREE * GetTileHeight(level) + corner.getY());
    return env;
}
}  // namespace

CMRect GetBoxViaTileId(const int& id)
{
    return CMRect(BoxOf(id, GetLevelViaTileId(id)));
}

CMSize GetGridUnitViaTileId(const int& id, const unsigned char& w)
{
    const CMRect box = GetBoxViaTileId(id);
    return CMSize(std::ldexp(box.Width(), -w), std::ldexp(box.Height(), -w));
}

CMPoint GetCoordViaOffset(const int& id, const unsigned char& w, const CMSize& off)
{
    const CMRect box = GetBoxViaTileId(id);
    const CMSize grid(std::ldexp(box.Width(), -w), std::ldexp(box.Height(), -w));
    // Offsets count from the middle of the tile, so half the grid is added to count from the lower
    // left corner: 16384 steps for w = 15. Fractions of an offset are cut here, but kept by the
    // CMTile method.
    const double half = std::ldexp(1.0, w - 1);
    return CMPoint(box.Left() + (std::trunc(off.Width()) + half) * grid.Width(),
                   box.Buttom() + (std::trunc(off.Height()) + half) * grid.Height());
}

CMTile::CMTile(int id)
    : m_iTileId(id),
      m_cLevel(GetLevelViaTileId(id)),
      m_uiCoordWidth(15),
      m_ullMotonCode(GetMotonCodeViaTileId(id)),
      m_ptCenter(0, 0, 0)
{
    // The box must be set before Center(), which reads it together with the coordinate width.
    m_rctBox = CMRect(BoxOf(id, m_cLevel));
    m_ptCenter = Center();
    // The stored centre is in degrees, while Center() returns NDS units.
    m_ptCenter.NDS2WGS();
}

double CMTile::GetTileWidth() const
{
    return ::GetTileWidth(m_cLevel);
}

double CMTile::GetTileHeight() const
{
    return ::GetTileHeight(m_cLevel);
}

double CMTile::GetTileWidth4NDS() const
{
    return GetTileWidthNDS(m_cLevel);
}

double CMTile::GetTileHeight4NDS() const
{
    return GetTileHeightNDS(m_cLevel);
}

CMSize CMTile::GetGridUnit() const
{
    const int w = static_cast<int>(m_uiCoordWidth);
    return CMSize(std::ldexp(m_rctBox.Width(), -w), std::ldexp(m_rctBox.Height(), -w));
}

CMPoint CMTile::Center() const
{
    const CMSize grid = GetGridUnit();
    const double half = std::ldexp(1.0, static_cast<int>(m_uiCoordWidth) - 1);
    return CMPoint(m_rctBox.Left() + half * grid.Width(), m_rctBox.Buttom() + half * grid.Height(), 0);
}

CMPoint CMTile::GetCoordViaOffset(const CMSize& off) const
{
    // Center() worked out in place: one grid unit, no point object.
    const CMSize grid = GetGridUnit();
    const double half = std::ldexp(1.0, static_cast<int>(m_uiCoordWidth) - 1);
    const double cx = m_rctBox.Left() + half * grid.Width();
    const double cy = m_rctBox.Buttom() + half * grid.Height();
    return CMPoint(cx + grid.Width() * off.Width(), cy + grid.Height() * off.Height(), 0);
}

NEIGHBOR_POSITION CMTile::GetNeighbotPosition(const CMPoint& p) const
{
    // The point comes in degrees and the box is in NDS units, so a copy is converted.
    CMPoint q(p);
    q.WGS2NDS();
    const CMPoint c = Center();
    const bool bWest = c.getX() > q.getX();
    const bool bSouth = c.getY() > q.getY();
    const double dH = bWest ? q.getX() - m_rctBox.Left() : m_rctBox.Right() - q.getX();
    const double dV = bSouth ? q.getY() - m_rctBox.Buttom() : m_rctBox.Top() - q.getY();
    // The nearer edge decides; equal distances go to north or south.
    if (dV > dH)
        return bWest ? NEIGHBOR_WEST : NEIGHBOR_EAST;
    return bSouth ? NEIGHBOR_SOUTH : NEIGHBOR_NORTH;
}

int CMTile::GetNeighborTileId(NEIGHBOR_POSITION pos) const
{
    const int n = static_cast<int>(pos);
    if (n < 0 || n > 7)
        return 0;
    // Starting from the centre leaves half a tile of margin, so rounding does not tip the moved
    // point over an edge.
    const CMPoint c = Center();
    const CMPoint moved(c.getX() + kNeighborMove[n][0] * GetTileWidth4NDS(),
                        c.getY() + kNeighborMove[n][1] * GetTileHeight4NDS());
    return GetTileIdViaCoord(moved, m_cLevel);
}

int CMTile::GetNeighborTileId(const CMPoint& p) const
{
    return GetNeighborTileId(GetNeighbotPosition(p));
}

int CMTile::GetNeighborTiles(std::set<int>& ids) const
{
    // Ids are added to what the set already holds, and neighbours with the same id are stored
    // once.
    for (int n = 0; n < 8; ++n)
        ids.insert(GetNeighborTileId(static_cast<NEIGHBOR_POSITION>(n)));
    return 0;
}
