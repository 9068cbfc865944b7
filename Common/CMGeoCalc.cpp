/*
 * Computes directions, distances, projections and heights on WGS84 degrees and converts between
 * degrees and UTM metres. The degree-based helpers build on the distance forms and ProjectRaw from
 * the internal header, while the UTM path runs from DegToRad through LatLonToUTMXY and
 * MapLatLonToXY to the meridian series, with UTMXYToLatLon as the way back. WGS2UTM and
 * CalcEndAngles apply that path to whole geometries, using one zone per line. The three global
 * objects are set by InitCoordTrans and are not read by the other functions here.
 */
#include "Common/CMGeoCalc.h"

#include <cpl_conv.h>

#include <cmath>
#include <cstring>

#include "Common/CMGeoCalcInternal.h"

using namespace cmgeo_detail;

CMRect g_rctScope4CN;
OGRSpatialReference g_oSourceSRS;
OGRSpatialReference g_oTargetSRS;

namespace {
constexpr double kProbeStep = 0.027777778;              // degrees, CalLonLatParam
constexpr double kShortestStep = 9.999999747378752e-6;  // metres, GetNextPoint

// Vertical directions are answered first, and equal points fall into that case with 90. Otherwise
// a negative atan2 result is moved up by a full turn: from (0,0) to (-1,-1) it is -135, returned
// as 225. The rounding to float can lift a value just below 360 to exactly 360.
double AngleOf(double ax, double ay, double bx, double by)
{
    if (bx - ax == 0)
        return ay <= by ? 90.0 : 270.0;
    double t = 180 * std::atan2(by - ay, bx - ax) / kPiF;
    if (t < 0)
        t += 360;
    return static_cast<double>(static_cast<float>(t));
}

// Truncation toward zero into an int; fails for NaN and values out of range.
bool TruncToInt(double v, int& out)
{
    // The limits are exclusive and one step outside the int range, because -2147483648.5 still
    // truncates to a valid int. The negated form also rejects NaN, which fails every comparison.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return false;
    out = static_cast<int>(v);
    return true;
}
}  // namespace

void MECalDisParm::Clear()
{
    m_dReserved = 0;
    m_dLonPerMeter = static_cast<double>(38.1096f);
    m_dLatPerMeter = static_cast<double>(33.2575f);
}

double CalcAngle(const CMPoint& a, const CMPoint& b)
{
    return AngleOf(a.getX(), a.getY(), b.getX(), b.getY());
}

double CalcAngle(const OGRPoint& a, const OGRPoint& b)
{
    return AngleOf(a.getX(), a.getY(), b.getX(), b.getY());
}

float CalcAngleDiff(float a, float b)
{
    const float fA = static_cast<float>(std::fmod(static_cast<double>(a), 360.0));
    const float fB = static_cast<float>(std::fmod(static_cast<double>(b), 360.0));
    // For angles of 0 and above the difference is below 360, so one fold is enough: 350 and 10
    // differ by 340, which becomes 20.
    float d = std::fabs(fA - fB);
    if (d > 180.0f)
        d = 360.0f - d;
    return d;
}

double ToNDSAngle(double a)
{
    // This is 90 - a, which swaps both the zero direction and the sense of rotation: east (0)
    // gives 90, north (90) gives 0, and west (180) gives -90, which the loop below lifts to 270. A
    // result of CalcAngle needs at most one such step.
    double h = 180 - (a + 90);
    if (h < -3600)
    {
        // Far out of range (or -infinity): reduce at once instead of stepping
        // by 360, which would never end for huge values.
        h = std::fmod(h, 360.0) + 0.0;
    }
    while (h < 0)
        h += 360;
    return static_cast<double>(static_cast<float>(h));
}

double ConvertAngleNDS2Navi(double a)
{
    // The added 360 keeps the dividend from going negative for a up to 450, as fmod keeps the sign
    // of its first argument: 350 gives 100.
    return std::fmod(90 - a + 360, 360);
}

double FormatDouble(double v, unsigned char digits)
{
    // With two digits, 12.3456 becomes 1234.56, is cut to 1234 and returns as 12.34; -12.3456
    // gives -12.34, not -12.35.
    const double s = std::pow(10.0, digits);
    return std::trunc(v * s) / s;
}

// ProjectRaw does the planar work, sets d and reports where the foot lies. At an end the whole
// point is copied, so q gets the exact coordinates and height of that end instead of computed
// ones.
void ProjectPoint2Line(const CMPoint& p, const CMPoint& a, const CMPoint& b, CMPoint& q, double& d)
{
    double qx, qy, ratio;
    const ProjectCase where =
        ProjectRaw(p.getX(), p.getY(), a.getX(), a.getY(), b.getX(), b.getY(), qx, qy, ratio, d);
    if (where == kAtStart)
        q = a;
    else if (where == kAtEnd)
        q = b;
    else
    {
        // ratio is the share of the way from a to b: with heights 10 and 30 and a ratio of 0.25, q
        // gets 15.
        const double az = a.getZ();
        q.setX(qx);
        q.setY(qy);
        q.setZ(az + ratio * (b.getZ() - az));
    }
}

void ProjectPoint2Line(const CMPoint& p, const OGRPoint& a, const OGRPoint& b, OGRPoint& q, double& d)
{
    double qx, qy, ratio;
    const ProjectCase where =
        ProjectRaw(p.getX(), p.getY(), a.getX(), a.getY(), b.getX(), b.getY(), qx, qy, ratio, d);
    if (where == kAtStart)
        q = a;
    else if (where == kAtEnd)
        q = b;
    else
    {
        // The height of q stays whatever the caller had in it.
        q.setX(qx);
        q.setY(qy);
    }
}

double CalcSphericalDistance(const OGRPoint& a, const OGRPoint& b)
{
    return DistanceOgrForm(a.getX(), a.getY(), b.getX(), b.getY());
}

double CalcSphericalDistance(const CMPoint& a, const OGRPoint& b)
{
    return DistanceCmForm(a.getX(), a.getY(), b.getX(), b.getY());
}

double CalManhattanDisFast(const OGRPoint& a, const OGRPoint& b)
{
    return CalManhattanDisFast(a.getX(), a.getY(), b.getX(), b.getY());
}

double CalManhattanDisFast(double dAx, double dAy, double dBx, double dBy)
{
    return CalManhattanDisFast(dAx, dAy, dBx, dBy, CalManhattanEastScale(dAy));
}

// The scale belongs to the latitude of the first point, so swapping the two points can change the
// distance slightly. A caller that reuses a scale must keep to that latitude.
double CalManhattanEastScale(double dAy)
{
    return std::cos(kPiF * dAy / 180);
}

double CalManhattanDisFast(double dAx, double dAy, double dBx, double dBy, double dEastScale)
{
    // One degree north is 3600 x 30.8 = 110880 m. At latitude 60 the east scale is 0.5, so 0.01
    // degree east is 36 x 30.8 x 0.5 = 554.4 m. The result is the root of the summed squares, not
    // the sum of both legs.
    const double dy = std::fabs((dAy - dBy) * 3600) * 30.8;
    const double dx = std::fabs((dAx - dBx) * 3600) * 30.8 * dEastScale;
    return std::sqrt(dx * dx + dy * dy);
}

// Measures one small step east and one north from p and divides the step by its length in metres.
// The factors hold near p only, since the length of a degree of longitude changes with latitude.
void CalLonLatParam(const CMPoint& p, MECalDisParm& m)
{
    const double x = p.getX();
    const double y = p.getY();
    m.m_dLonPerMeter = kProbeStep / DistanceCmForm(x, y, x + kProbeStep, y);
    m.m_dLatPerMeter = kProbeStep / DistanceCmForm(x, y, x, y + kProbeStep);
}

CMPoint GetNextPoint(const CMPoint& p, double angle, double dist)
{
    if (dist < kShortestStep)
        return p;
    MECalDisParm m;
    CalLonLatParam(p, m);
    // The angle is counter-clockwise from east, so the cosine part moves the longitude and the
    // sine part the latitude. The step is flat, with the factors at p used for its whole length,
    // and so suits short distances.
    const double rad = angle * kDegToRad;
    return CMPoint(p.getX() + std::cos(rad) * dist * m.m_dLonPerMeter,
                   p.getY() + std::sin(rad) * dist * m.m_dLatPerMeter, p.getZ());
}

CMPoint GetNextPoint(const OGRPoint& p, double angle, double dist)
{
    const CMPoint copy(p.getX(), p.getY(), p.getZ());
    return GetNextPoint(copy, angle, dist);
}

void CalcAltitude(OGRPoint a, OGRPoint b, OGRPoint& p)
{
    const double dAB = CalcSphericalDistance(a, b);
    // Guards the division below against a and b at the same place.
    if (dAB == 0)
    {
        p.setZ(a.getZ());
        return;
    }
    // With heights 100 and 120, 200 m between a and b, and p 50 m from a, p gets 105. The share is
    // not clamped: 300 m from a gives 130.
    p.setZ((b.getZ() - a.getZ()) / dAB * CalcSphericalDistance(a, static_cast<const OGRPoint&>(p)) + a.getZ());
}

void CalcAltitude(const CMPoint& a, const CMPoint& b, CMPoint& p)
{
    const double dAB = CalcSphericalDistance(a, b);
    if (dAB == 0)
    {
        p.setZ(a.getZ());
        return;
    }
    p.setZ((b.getZ() - a.getZ()) / dAB * CalcSphericalDistance(a, p) + a.getZ());
}

double DegToRad(double deg)
{
    return deg / 180.0 * pi;
}

namespace {
// Third flattening and the rectifying radius of the meridian series.
struct MeridianSeries
{
    double n;
    double alpha;
};

// Both meridian functions take n and alpha from here, which keeps the forward and the inverse
// series on the same ellipsoid.
MeridianSeries Series()
{
    const double n = (sm_a - sm_b) / (sm_a + sm_b);
    const double alpha = (sm_a + sm_b) / 2.0 * (1.0 + std::pow(n, 2.0) / 4.0 + std::pow(n, 4.0) / 64.0);
    return {n, alpha};
}
}  // namespace

double ArcLengthOfMeridian(double phi)
{
    const MeridianSeries s = Series();
    const double n = s.n;
    const double beta = (-3.0 * n / 2.0) + (9.0 * std::pow(n, 3.0) / 16.0) + (-3.0 * std::pow(n, 5.0) / 32.0);
    const double gamma = (15.0 * std::pow(n, 2.0) / 16.0) + (-15.0 * std::pow(n, 4.0) / 32.0);
    const double delta = (-35.0 * std::pow(n, 3.0) / 48.0) + (105.0 * std::pow(n, 5.0) / 256.0);
    const double epsilon = (315.0 * std::pow(n, 4.0) / 512.0);
    // The sine terms are small corrections to phi, and alpha turns the corrected angle into
    // metres. The equator gives 0, and southern latitudes give negative lengths.
    return s.alpha * (phi + (beta * std::sin(2.0 * phi)) + (gamma * std::sin(4.0 * phi)) +
                      (delta * std::sin(6.0 * phi)) + (epsilon * std::sin(8.0 * phi)));
}

double FootpointLatitude(double y)
{
    const MeridianSeries s = Series();
    const double n = s.n;
    // The arc divided by alpha is a first estimate of the latitude in radians; the sine terms then
    // correct it directly, without iteration.
    const double yy = y / s.alpha;
    const double beta = (3.0 * n / 2.0) + (-27.0 * std::pow(n, 3.0) / 32.0) + (269.0 * std::pow(n, 5.0) / 512.0);
    const double gamma = (21.0 * std::pow(n, 2.0) / 16.0) + (-55.0 * std::pow(n, 4.0) / 32.0);
    const double delta = (151.0 * std::pow(n, 3.0) / 96.0) + (-417.0 * std::pow(n, 5.0) / 128.0);
    const double epsilon = (1097.0 * std::pow(n, 4.0) / 512.0);
    return yy + (beta * std::sin(2.0 * yy)) + (gamma * std::sin(4.0 * yy)) + (delta * std::sin(6.0 * yy)) +
           (epsilon * std::sin(8.0 * yy));
}

void MapLatLonToXY(double phi, double lambda, double lambda0, tagUTMCorr& xy)
{
    const double ep2 = (std::pow(sm_a, 2.0) - std::pow(sm_b, 2.0)) / std::pow(sm_b, 2.0);
    const double nu2 = ep2 * std::pow(std::cos(phi), 2.0);
    const double N = std::pow(sm_a, 2.0) / (sm_b * std::sqrt(1 + nu2));
    const double t = std::tan(phi);
    const double t2 = t * t;
    // The series run in powers of this longitude difference in radians, so they are meant for
    // points near the central meridian. On the meridian itself x is 0 and y is the plain meridian
    // arc.
    const double l = lambda - lambda0;
    const double c = std::cos(phi);

    // Each coefficient is named after the power of l it goes with: the odd powers build x, the
    // even ones y.
    const double l3coef = 1.0 - t2 + nu2;
    const double l4coef = 5.0 - t2 + 9 * nu2 + 4.0 * (nu2 * nu2);
    const double l5coef = 5.0 - 18.0 * t2 + (t2 * t2) + 14.0 * nu2 - 58.0 * t2 * nu2;
    const double l6coef = 61.0 - 58.0 * t2 + (t2 * t2) + 270.0 * nu2 - 330.0 * t2 * nu2;
    const double l7coef = 61.0 - 479.0 * t2 + 179.0 * (t2 * t2) - (t2 * t2 * t2);
    const double l8coef = 1385.0 - 3111.0 * t2 + 543.0 * (t2 * t2) - (t2 * t2 * t2);

    xy.x = N * c * l + (N / 6.0 * std::pow(c, 3.0) * l3coef * std::pow(l, 3.0)) +
           (N / 120.0 * std::pow(c, 5.0) * l5coef * std::pow(l, 5.0)) +
           (N / 5040.0 * std::pow(c, 7.0) * l7coef * std::pow(l, 7.0));

    xy.y = ArcLengthOfMeridian(phi) + (t / 2.0 * N * std::pow(c, 2.0) * std::pow(l, 2.0)) +
           (t / 24.0 * N * std::pow(c, 4.0) * l4coef * std::pow(l, 4.0)) +
           (t / 720.0 * N * std::pow(c, 6.0) * l6coef * std::pow(l, 6.0)) +
           (t / 40320.0 * N * std::pow(c, 8.0) * l8coef * std::pow(l, 8.0));
}

void MapXYToLatLon(double x, double y, double lambda0, tagWGS84Corr& out)
{
    // The series start from the latitude on the central meridian that has the same y. For x = 0
    // that latitude and lambda0 are already the answer.
    const double phif = FootpointLatitude(y);
    const double ep2 = (std::pow(sm_a, 2.0) - std::pow(sm_b, 2.0)) / std::pow(sm_b, 2.0);
    const double cf = std::cos(phif);
    const double nuf2 = ep2 * std::pow(cf, 2.0);
    const double Nf = std::pow(sm_a, 2.0) / (sm_b * std::sqrt(1 + nuf2));
    double Nfpow = Nf;
    const double tf = std::tan(phif);
    const double tf2 = tf * tf;
    const double tf4 = tf2 * tf2;

    // Nfpow climbs by one power of Nf between these lines, so their order matters: x1frac needs
    // the first power, x4frac the fourth and x8frac the eighth. The even fractions correct the
    // latitude, the odd ones the longitude.
    const double x1frac = 1.0 / (Nfpow * cf);
    Nfpow *= Nf;
    const double x2frac = tf / (2.0 * Nfpow);
    Nfpow *= Nf;
    const double x3frac = 1.0 / (6.0 * Nfpow * cf);
    Nfpow *= Nf;
    const double x4frac = tf / (24.0 * Nfpow);
    Nfpow *= Nf;
    const double x5frac = 1.0 / (120.0 * Nfpow * cf);
    Nfpow *= Nf;
    const double x6frac = tf / (720.0 * Nfpow);
    Nfpow *= Nf;
    const double x7frac = 1.0 / (5040.0 * Nfpow * cf);
    Nfpow *= Nf;
    const double x8frac = tf / (40320.0 * Nfpow);

    const double x2poly = -1.0 - nuf2;
    const double x3poly = -1.0 - 2 * tf2 - nuf2;
    const double x4poly = 5.0 + 3.0 * tf2 + 6.0 * nuf2 - 6.0 * tf2 * nuf2 - 3.0 * (nuf2 * nuf2) -
                          9.0 * tf2 * (nuf2 * nuf2);
    const double x5poly = 5.0 + 28.0 * tf2 + 24.0 * tf4 + 6.0 * nuf2 + 8.0 * tf2 * nuf2;
    const double x6poly = -61.0 - 90.0 * tf2 - 45.0 * tf4 - 107.0 * nuf2 + 162.0 * tf2 * nuf2;
    const double x7poly = -61.0 - 662.0 * tf2 - 1320.0 * tf4 - 720.0 * (tf4 * tf2);
    const double x8poly = 1385.0 + 3633.0 * tf2 + 4095.0 * tf4 + 1575 * (tf4 * tf2);

    out.lat = phif + x2frac * x2poly * (x * x) + x4frac * x4poly * std::pow(x, 4.0) +
              x6frac * x6poly * std::pow(x, 6.0) + x8frac * x8poly * std::pow(x, 8.0);
    out.lon = lambda0 + x1frac * x + x3frac * x3poly * std::pow(x, 3.0) + x5frac * x5poly * std::pow(x, 5.0) +
              x7frac * x7poly * std::pow(x, 7.0);
}

double UTMCentralMeridian(int zone)
{
    // Zone 50 gives -183 + 300 = 117 degrees, the middle of its six-degree strip from 114 to 120.
    return DegToRad(-183.0 + (zone * 6.0));
}

void LatLonToUTMXY(double lat, double lon, int zone, tagUTMCorr& xy)
{
    MapLatLonToXY(lat, lon, UTMCentralMeridian(zone), xy);
    xy.x = xy.x * UTMScaleFactor + 500000.0;
    xy.y = xy.y * UTMScaleFactor;
    // Southern points get ten million metres added to make the northing positive. The result does
    // not tell the hemispheres apart, so the way back needs the south flag of UTMXYToLatLon.
    if (xy.y < 0.0)
        xy.y += 10000000.0;
}

void UTMXYToLatLon(double x, double y, int zone, bool south, tagWGS84Corr& out)
{
    // Undoes LatLonToUTMXY in reverse: the offsets were added after scaling, so they come off
    // before the division.
    x -= 500000.0;
    x /= UTMScaleFactor;
    if (south)
        y -= 10000000.0;
    y /= UTMScaleFactor;
    MapXYToLatLon(x, y, UTMCentralMeridian(zone), out);
}

void GetUTMZone(const double& lon, int& zone)
{
    int nTrunc = 0;
    // Longitude 116 gives 296 / 6 = 49.33, cut to 49, so zone 50. The largest int is refused as
    // well because adding 1 would overflow.
    if (!TruncToInt((180.0 + lon) / 6.0, nTrunc) || nTrunc == 2147483647)
    {
        zone = 0;
        return;
    }
    zone = nTrunc + 1;
}

long long GetZoneNum(double lon, double /*lat*/)
{
    // Rounding down rather than toward zero keeps western longitudes right: -0.5 becomes -1, then
    // -1, and gives zone 30. For 116 the result is 31 + 19 = 50.
    const double v = std::floor(std::floor(lon) / 6.0);
    // Bounds the value so that the conversion to long long is defined; the negated test catches
    // NaN too.
    if (!(v > -1e15 && v < 1e15))
        return 0;
    return 31 + static_cast<long long>(v);
}

long long GetZoneNum(const OGRPoint& p)
{
    return GetZoneNum(p.getX(), p.getY());
}

namespace {
// Takes degrees with longitude first, while LatLonToUTMXY wants radians with latitude first.
void ToUTM(double lon, double lat, int zone, double& x, double& y)
{
    tagUTMCorr xy;
    LatLonToUTMXY(DegToRad(lat), DegToRad(lon), zone, xy);
    x = xy.x;
    y = xy.y;
}
}  // namespace

int WGS2UTM(OGRGeometry* g)
{
    if (g == nullptr)
        return -1;
    // The type is chosen by exact geometry name, so a LINEARRING, for example, falls through
    // unchanged and still returns 0.
    const char* pszName = g->getGeometryName();
    if (std::strcmp(pszName, "LINESTRING") == 0)
    {
        OGRLineString* pLine = static_cast<OGRLineString*>(g);
        const int n = pLine->getNumPoints();
        if (n == 0)
            return 0;
        // One zone for the whole line, so that its vertices stay comparable.
        int zone = 0;
        // Has to be read before the loop, which overwrites the first vertex with metres.
        GetUTMZone(pLine->getX(0), zone);
        for (int i = 0; i < n; ++i)
        {
            double x, y;
            ToUTM(pLine->getX(i), pLine->getY(i), zone, x, y);
            pLine->setPoint(i, x, y);
        }
    }
    else if (std::strcmp(pszName, "POINT") == 0)
    {
        OGRPoint* pPoint = static_cast<OGRPoint*>(g);
        int zone = 0;
        GetUTMZone(pPoint->getX(), zone);
        // Both results are computed before either is stored, because the point still supplies the
        // degrees.
        double x, y;
        ToUTM(pPoint->getX(), pPoint->getY(), zone, x, y);
        pPoint->setX(x);
        pPoint->setY(y);
    }
    return 0;
}

// Walks forward from the start and then backward from the end, projecting vertices only as each
// walk needs them, so a long line costs little more than its two ends.
bool CalcEndAngles(const OGRLineString& line, double dSpan, double& dStart, double& dEnd)
{
    const int n = line.getNumPoints();
    if (n < 2)
        return false;
    int zone = 0;
    GetUTMZone(line.getX(0), zone);
    const auto project = [&](int i) {
        OGRPoint point;
        double x, y;
        ToUTM(line.getX(i), line.getY(i), zone, x, y);
        point.setX(x);
        point.setY(y);
        return point;
    };
    // The point at the ratio of the way from a to b, as OGRSimpleCurve::Value
    // interpolates it.
    const auto along = [](const OGRPoint& a, const OGRPoint& b, double dRatio) {
        return OGRPoint(a.getX() * (1 - dRatio) + b.getX() * dRatio, a.getY() * (1 - dRatio) + b.getY() * dRatio);
    };

    // Forwards until the line is longer than the span: the point at the
    // span lies on the first segment that reaches it.
    const OGRPoint s = project(0);
    OGRPoint previous = s;
    OGRPoint a;
    bool bFoundA = false;
    double dLength = 0.0;
    int i = 1;
    // Goes on while the length only equals the span, because the chord case below has to know
    // whether more line follows. On leaving, i is one past the last projected vertex.
    for (; i < n && !(dLength > dSpan); ++i)
    {
        const OGRPoint next = project(i);
        const double dx = next.getX() - previous.getX();
        const double dy = next.getY() - previous.getY();
        const double dSegment = std::sqrt(dx * dx + dy * dy);
        // Repeated vertices give segments of length 0, which must not reach the division.
        if (dSegment > 0)
        {
            // With a span of 10, a length of 6 so far and a segment of 8, the ratio is (10 - 6) /
            // 8 = 0.5. bFoundA keeps this first hit when the span ends exactly on a vertex and the
            // next segment would match again.
            if (!bFoundA && dLength <= dSpan && dLength + dSegment >= dSpan)
            {
                a = along(previous, next, (dSpan - dLength) / dSegment);
                bFoundA = true;
            }
            dLength += dSegment;
        }
        previous = next;
    }
    // The walk gets here only after visiting every vertex, so previous is the last one.
    if (!(dLength > dSpan))
    {
        // The whole line is dSpan metres or shorter: its chord.
        const OGRPoint& e = previous;
        dStart = ToNDSAngle(CalcAngle(s, e));
        dEnd = ToNDSAngle(CalcAngle(s, e));
        return true;
    }

    // Backwards from the end to the point the span before it (the forward
    // walk has projected the end already when it went that far).
    const OGRPoint e = i == n ? previous : project(n - 1);
    OGRPoint b = e;
    OGRPoint later = e;
    double dBack = 0.0;
    for (int k = n - 2; k >= 0; --k)
    {
        const OGRPoint earlier = k == 0 ? s : project(k);
        const double dx = later.getX() - earlier.getX();
        const double dy = later.getY() - earlier.getY();
        const double dSegment = std::sqrt(dx * dx + dy * dy);
        // The ratio counts from the later vertex back: a span of 10 with 4 walked and a segment of
        // 12 gives 0.5, halfway toward the earlier vertex.
        if (dSegment > 0 && dBack + dSegment >= dSpan)
        {
            b = along(later, earlier, (dSpan - dBack) / dSegment);
            break;
        }
        dBack += dSegment;
        later = earlier;
    }
    dStart = ToNDSAngle(CalcAngle(s, a));
    // Measured from b to e, so the end heading also points in the line's direction of travel.
    dEnd = ToNDSAngle(CalcAngle(b, e));
    return true;
}

namespace {
// Shared by both references, so source and target have the same datum; the ellipsoid matches sm_a
// and sm_b.
void SetWgs84(OGRSpatialReference& srs)
{
    srs.SetGeogCS("Mygeographic coordinate system", "WGS_1984", "My WGS84 Spheroid", 6378137,
                  298.257223563, "Greenwich", 0, "degree", 0.0174532925199433);
}

// The text itself is dropped; exportToWkt allocates it, so it has to be released with CPLFree.
void ExportOnce(const OGRSpatialReference& srs)
{
    char* pszWkt = nullptr;
    srs.exportToWkt(&pszWkt);
    CPLFree(pszWkt);
}
}  // namespace

int InitCoordTrans()
{
    g_rctScope4CN = CMRect(CMPoint(73.66, 3.86), 0);
    g_rctScope4CN.Expand(CMPoint(135.05, 53.55));

    // Clearing first lets a repeated call start again from empty references.
    g_oSourceSRS.Clear();
    g_oSourceSRS.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    SetWgs84(g_oSourceSRS);

    g_oTargetSRS.Clear();
    g_oTargetSRS.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    g_oTargetSRS.SetProjCS("UTM 17(WGS84) in northern hemisphere.");
    SetWgs84(g_oTargetSRS);
    // The zone comes from this call, not from the name set above, which is only a label: longitude
    // 116 gives 50, and TRUE selects the northern hemisphere.
    g_oTargetSRS.SetUTM(static_cast<int>(GetZoneNum(116, 39)), TRUE);

    ExportOnce(g_oSourceSRS);
    ExportOnce(g_oTargetSRS);
    return 0;
}
