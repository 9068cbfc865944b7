#pragma once

#include <set>

#include "Common/CMPoint.h"
#include "Common/CMRect.h"
#include "Common/CMSize.h"

// NDS tile numbering. Coordinates are NDS units (2^32 / 360 per degree) unless
// a comment says degrees. For the bit operations a coordinate is truncated
// toward zero to a signed 32-bit integer; a value outside that range (or NaN)
// becomes -2^31. x uses all 32 bits, y 31 bits (bit 30 is its sign).
//
// Morton code: bit 2i is bit i of x and bit 2i + 1 bit i of y (i = 0 .. 30),
// bit 62 is bit 31 of x, bit 63 is 0. Packed tile id at level L (0 .. 15):
// bits 0 .. 2L the top 2L + 1 bits of the Morton code, bit 16 + L set.

// Direction from a tile to one of its eight same-level neighbours.
enum NEIGHBOR_POSITION
{
    NEIGHBOR_WEST = 0,
    NEIGHBOR_NORTH_WEST = 1,
    NEIGHBOR_NORTH = 2,
    NEIGHBOR_NORTH_EAST = 3,
    NEIGHBOR_EAST = 4,
    NEIGHBOR_SOUTH_EAST = 5,
    NEIGHBOR_SOUTH = 6,
    NEIGHBOR_SOUTH_WEST = 7,
};

// Tile size at a level (0 .. 15): 360 / 2^(L+1) and 180 / 2^L degrees (equal).
double GetTileWidth(signed char level);
double GetTileHeight(signed char level);
// The same in NDS units: 2^(31-L).
double GetTileWidthNDS(signed char level);
double GetTileHeightNDS(signed char level);

// Morton code of a point in NDS units.
unsigned long long GetMotonCodeViaCoord(const CMPoint& p);
// Packed id of the level-L tile holding a point in NDS units; 0 for a level
// outside 0 .. 15.
int GetTileIdViaCoord(const CMPoint& p, signed char level);
// Level of a packed id: highest set bit among 31 .. 16, minus 16; 0 without one.
signed char GetLevelViaTileId(const int& id);
// Morton code of the tile's south-west corner.
unsigned long long GetMotonCodeViaTileId(const int& id);
// Coordinate (NDS units, z = 0) of a Morton code; bit 63 is ignored.
CMPoint GetCoordViaMotonCode(const unsigned long long& code);
// Box of a tile in NDS units; whole-numbered bounds.
CMRect GetBoxViaTileId(const int& id);
// One coordinate step inside a tile: box size / 2^w.
CMSize GetGridUnitViaTileId(const int& id, const unsigned char& w);
// Coordinate (NDS units) of a whole grid offset from the tile centre; the
// offsets are truncated toward zero first.
CMPoint GetCoordViaOffset(const int& id, const unsigned char& w, const CMSize& off);

// One NDS tile: packed id, level, box (NDS units), coordinate width (bits of
// the coordinate offsets inside the tile, 15 by default), the Morton code of
// its south-west corner and its centre in degrees. The map reader's building
// blocks derive from it.
class CMTile
{
public:
    // Builds every field from the packed id.
    explicit CMTile(int id);

    void SetCoordWidth(unsigned char w) { m_uiCoordWidth = w; }
    unsigned int GetCoordWidth() const { return m_uiCoordWidth; }

    // Tile size in degrees and in NDS units at the tile's level.
    double GetTileWidth() const;
    double GetTileHeight() const;
    double GetTileWidth4NDS() const;
    double GetTileHeight4NDS() const;

    // Box size / 2^w with the tile's coordinate width.
    CMSize GetGridUnit() const;
    // Box centre in NDS units, z = 0.
    CMPoint Center() const;
    // Center() plus the offset in grid units (fractions kept), NDS units.
    CMPoint GetCoordViaOffset(const CMSize& off) const;

    int GetKey() const { return m_iTileId; }
    signed char GetLevel() const { return m_cLevel; }
    CMRect GetBox() const { return m_rctBox; }
    unsigned long long GetMotonCode() const { return m_ullMotonCode; }
    // Box centre in degrees.
    const CMPoint& GetCenter() const { return m_ptCenter; }

    // The edge nearest to p (degrees, or NDS units when p does not read as
    // degrees): NEIGHBOR_WEST, _NORTH, _EAST or _SOUTH; equal gaps give north
    // or south.
    NEIGHBOR_POSITION GetNeighbotPosition(const CMPoint& p) const;
    // Id of the same-level neighbour in that direction; 0 for a value outside
    // the eight directions. Wraps at 180 degrees east and 90 degrees north.
    int GetNeighborTileId(NEIGHBOR_POSITION pos) const;
    // Id of the neighbour across the edge nearest to p.
    int GetNeighborTileId(const CMPoint& p) const;
    // Inserts the eight neighbour ids (not the tile's own); entries already
    // there stay. 0.
    int GetNeighborTiles(std::set<int>& ids) const;

protected:
    int m_iTileId;
    signed char m_cLevel;
    CMRect m_rctBox;
    unsigned int m_uiCoordWidth;
    unsigned long long m_ullMotonCode;
    CMPoint m_ptCenter;
};
