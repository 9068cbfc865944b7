#pragma once

// Measuring tools on WGS84 degrees (x longitude, y latitude): directions,
// heading differences, clamped projection on a segment, ellipsoidal and flat
// distances, stepping along a direction, heights, and the transverse Mercator
// and UTM conversions. Unless a comment says otherwise, angles are degrees and
// distances metres. Directions are counter-clockwise from east unless called
// headings, which are clockwise from north.

#include <ogr_geometry.h>
#include <ogr_spatialref.h>

#include "Common/CMPoint.h"
#include "Common/CMRect.h"

// Ellipsoid and UTM constants of the series below.
constexpr double sm_a = 6378137.0;       // semi-major axis, metres
constexpr double sm_b = 6356752.314;     // semi-minor axis, metres
constexpr double UTMScaleFactor = 0.9996;
constexpr double pi = 3.14159265358979;  // as DegToRad uses it

// UTM easting (x) and northing (y), metres.
struct tagUTMCorr
{
    double x = 0;
    double y = 0;
};

// Latitude and longitude, radians.
struct tagWGS84Corr
{
    double lat = 0;
    double lon = 0;
};

// Degrees per metre east and north at a place (filled by CalLonLatParam).
struct MECalDisParm
{
    MECalDisParm() { Clear(); }
    // Resets to the rough defaults 38.1096 and 33.2575 (single precision).
    void Clear();

    double m_dReserved;     // not read
    double m_dLonPerMeter;  // degrees of longitude per metre
    double m_dLatPerMeter;  // degrees of latitude per metre
};

// Set by InitCoordTrans: the valid box in degrees, the geographic WGS84 and the
// UTM zone 50 references (traditional GIS axis order: longitude first).
extern CMRect g_rctScope4CN;
extern OGRSpatialReference g_oSourceSRS;
extern OGRSpatialReference g_oTargetSRS;

// Direction from a to b, 0 .. 360 counter-clockwise from east, rounded to
// single precision; 90 for equal points; NaN for NaN input.
double CalcAngle(const CMPoint& a, const CMPoint& b);
double CalcAngle(const OGRPoint& a, const OGRPoint& b);

// |a - b| of two angles each reduced modulo 360, folded into 0 .. 180.
float CalcAngleDiff(float a, float b);

// A direction counter-clockwise from east as a heading clockwise from north,
// 0 .. 360, rounded to single precision; NaN for a non-finite direction.
double ToNDSAngle(double a);

// fmod(90 - a + 360, 360).
double ConvertAngleNDS2Navi(double a);

// v truncated toward zero to that many decimals.
double FormatDouble(double v, unsigned char digits);

// q = p projected on segment a-b, clamped to its ends: a copy of a or b, or
// the interior point with x, y and z interpolated. d = planar distance p-q in
// coordinate units (z not counted). A segment of length 0 gives q = a.
void ProjectPoint2Line(const CMPoint& p, const CMPoint& a, const CMPoint& b, CMPoint& q, double& d);
// The same; an interior projection sets only q's x and y.
void ProjectPoint2Line(const CMPoint& p, const OGRPoint& a, const OGRPoint& b, OGRPoint& q, double& d);

// Metres on the WGS84 ellipsoid (Andoyer); 0 when both coordinates truncate to
// the same 1e-7 degree cell.
double CalcSphericalDistance(const OGRPoint& a, const OGRPoint& b);
// The same formula; 0 when both coordinates differ by less than 1e-7 degree.
double CalcSphericalDistance(const CMPoint& a, const OGRPoint& b);

// Flat-earth metres (30.8 m per arc second, east-west scaled by cos of a's latitude).
double CalManhattanDisFast(const OGRPoint& a, const OGRPoint& b);
// The same of a (dAx, dAy) and b (dBx, dBy), degrees.
double CalManhattanDisFast(double dAx, double dAy, double dBx, double dBy);
// The east-west scale at latitude dAy (degrees), for many distances from
// points of one latitude; the same distance with it given.
double CalManhattanEastScale(double dAy);
double CalManhattanDisFast(double dAx, double dAy, double dBx, double dBy, double dEastScale);

// Fills m's degrees per metre east and north at p; m's first value untouched.
void CalLonLatParam(const CMPoint& p, MECalDisParm& m);

// The point dist metres from p in direction angle, with p's z; p itself for
// dist below 1e-5 m (negative included).
CMPoint GetNextPoint(const CMPoint& p, double angle, double dist);
CMPoint GetNextPoint(const OGRPoint& p, double angle, double dist);

// p.z interpolated between a.z and b.z by distance from a. When a and b are at
// distance 0, p gets a's height.
void CalcAltitude(OGRPoint a, OGRPoint b, OGRPoint& p);
void CalcAltitude(const CMPoint& a, const CMPoint& b, CMPoint& p);

// deg / 180 x pi.
double DegToRad(double deg);
// Meridian arc in metres from the equator to latitude phi (radians).
double ArcLengthOfMeridian(double phi);
// Latitude (radians) whose meridian arc is y metres.
double FootpointLatitude(double y);
// Unscaled transverse Mercator x, y about the central meridian lambda0 (radians in).
void MapLatLonToXY(double phi, double lambda, double lambda0, tagUTMCorr& xy);
// Inverse of MapLatLonToXY; latitude and longitude in radians.
void MapXYToLatLon(double x, double y, double lambda0, tagWGS84Corr& out);
// Central meridian of a UTM zone, radians.
double UTMCentralMeridian(int zone);
// UTM easting and northing, metres, of latitude and longitude in radians.
void LatLonToUTMXY(double lat, double lon, int zone, tagUTMCorr& xy);
// Latitude and longitude in radians of a UTM position.
void UTMXYToLatLon(double x, double y, int zone, bool south, tagWGS84Corr& out);
// zone = truncation of (180 + lon) / 6, plus 1; 0 for a non-finite or absurd longitude.
void GetUTMZone(const double& lon, int& zone);
// 31 + floor(floor(lon) / 6); lat is not used; 0 for a non-finite or absurd longitude.
long long GetZoneNum(double lon, double lat);
long long GetZoneNum(const OGRPoint& p);

// Converts a line string or point from degrees to UTM metres in place, z kept.
// A whole line is projected in the zone of its first vertex. Other geometries
// are left unchanged. 0, or -1 for a null geometry.
int WGS2UTM(OGRGeometry* g);

// Start and end heading of a line in degrees (ToNDSAngle of CalcAngle:
// degrees clockwise from north) as its UTM projection, in the zone of its
// first vertex, gives them: from the first vertex to the point dSpan metres
// along the line, and from the point dSpan metres before its end (length L
// minus dSpan from the start) to the last vertex; a line of dSpan metres or
// less gives the heading of its chord, first to last vertex, for both. Only
// the vertices within dSpan metres of either end are projected. False, the
// outputs untouched, for fewer than two vertices.
bool CalcEndAngles(const OGRLineString& line, double dSpan, double& dStart, double& dEnd);

// Sets g_rctScope4CN, g_oSourceSRS and g_oTargetSRS; 0.
int InitCoordTrans();
