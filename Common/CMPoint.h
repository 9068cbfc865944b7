#pragma once

#include <ogr_geometry.h>

#include "Common/CMSize.h"

class CMRect;
class CMLine;

// NDS units per degree (2^32 / 360) and NAVI units (1/1024 arc second) per degree.
constexpr double CM_NDS_PER_DEGREE = 11930464.711111112;
constexpr double CM_NAVI_PER_DEGREE = 3686400.0;

// Coordinate system of a point or line, decided from its values alone.
enum CM_SRS_TYPE
{
    CM_SRS_NONE = 0,  // a line without vertices
    CM_SRS_NDS = 1,   // NDS units
    CM_SRS_WGS = 2,   // WGS84 degrees inside the valid box
};

// A position: GDAL's OGR point with x, y, z doubles. It holds degrees (x
// longitude, y latitude) when it lies inside the valid box, NDS units
// otherwise; nothing else records which.
class CMPoint : public OGRPoint
{
public:
    // (0, 0), two-dimensional.
    CMPoint();
    CMPoint(double x, double y);
    CMPoint(double x, double y, double z);
    CMPoint(const CMPoint& other);
    // x, y, z of the OGR point; the point becomes three-dimensional.
    CMPoint(const OGRPoint& other);
    ~CMPoint() override;

    // Copies x, y and z (z through the OGR setter: the point becomes 3D).
    CMPoint& operator=(const CMPoint& other);

    // Equal when x, y and z each differ by less than 1e-8.
    bool operator==(const CMPoint& other) const;
    bool operator!=(const CMPoint& other) const { return !(*this == other); }
    // Exact lexicographic order on x, y, z.
    bool operator<(const CMPoint& other) const;

    // Moves x by the width and y by the height; z unchanged.
    CMPoint& operator+=(const CMSize& size);

    // CM_SRS_WGS (2) inside the valid box, else CM_SRS_NDS (1).
    int GetSRSType() const;
    bool IsNdsSrs() const { return GetSRSType() == CM_SRS_NDS; }
    bool IsWgsSrs() const { return GetSRSType() == CM_SRS_WGS; }

    // Degrees to NDS units; a point that already reads as NDS units is left
    // unchanged, so a second call does nothing. z unchanged.
    void WGS2NDS();
    // NDS units to degrees, without any test (a second call divides again).
    void NDS2WGS();

    // Metres to the other point on the ellipsoid; -1 when either point lies
    // outside the valid box (that is, is not in degrees).
    double Distance(const CMPoint& other) const;
    // Metres to the line (see CMLine::Distance).
    double Distance(const CMLine& line) const;

    // Rectangle of the given size centred on the point, in the point's units.
    CMRect GetRectViaCenter(const CMSize& size) const;
    // Rectangle of the given size whose south-west corner is the point.
    CMRect GetRectViaLeftButtomCorner(const CMSize& size) const;

    // Morton code of the point (NDS units).
    unsigned long long GetMotonCode() const;
    // Packed NDS tile id at the level (0 .. 15) holding the point (NDS units);
    // 0 for a level outside 0 .. 15.
    int GetTileId(signed char level) const;
};

// True when x is in [73.66, 135.05] and y in [3.86, 53.55]; NaN fails.
bool IsValidCoord(const OGRPoint& point);
bool IsValidCoord(const CMPoint& point);
// The same test on raw coordinates.
inline bool IsValidCoord(double x, double y)
{
    return x >= 73.66 && x <= 135.05 && y >= 3.86 && y <= 53.55;
}

// out.x, out.y = in.x, in.y converted; out.z untouched; no test.
void NDS2WGS(const CMPoint& in, CMPoint& out);
void WGS2NDS(const CMPoint& in, CMPoint& out);
