// The documents of the 3D page: lane boundaries, arrow markings, stop lines,
// poles and the guide route.
#include <cmath>
#include <cstdio>
#include <optional>

#include <QJsonDocument>

#include "Common/CMGeoCalc.h"
#include "Common/SimDataPointStore.h"
#include "Map3D/Map3DProvider.h"
#include "MapEngine/MELaneBoundary.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneSection.h"
#include "NDSReader/NDSLandMarkMarking.h"
#include "NDSReader/NDSLandmarkPole.h"

namespace {

// The colour and boundary type of a boundary without painted elements (both unknown).
constexpr int UNKNOWN_COLOR = 15;
constexpr int UNKNOWN_TYPE = 31;
// The only pole type sent: light poles.
constexpr unsigned int LIGHT_POLE = 1;

// Brings an angle into the range 0 to 360. fmod keeps the sign of its argument, so -45 stays -45
// and becomes 315 by the addition, while 450 becomes 90. Callers can therefore add turns such as
// 270 without checking the sum.
double Norm(double a)
{
    const double r = std::fmod(a, 360.0);
    return r < 0 ? r + 360.0 : r;
}

// The point d metres from p in direction a (degrees counter-clockwise from east).
CMPoint G(const CMPoint& p, double a, double d)
{
    return GetNextPoint(p, Norm(a), d);
}

// The height is divided by 100 here, so callers pass it as the map shape holds it. A height that
// is already scaled must not come through here again.
QJsonArray Position(double x, double y, double z)
{
    return QJsonArray{x, y, z / 100};
}

// Both ends are included: equal indices give one position, and 0 to -1, as for a line without
// points, gives an empty array. There is no range check, so the caller keeps iTo below the point
// count.
QJsonArray LinePositions(const CMLine& line, int iFrom, int iTo)
{
    QJsonArray positions;
    for (int i = iFrom; i <= iTo; ++i)
        positions.append(Position(line.getX(i), line.getY(i), line.getZ(i)));
    return positions;
}

// An empty feature list still gives a complete collection, so a section with nothing to draw also
// adds one document to its list.
QString Serialise(const QJsonArray& features)
{
    QJsonObject collection;
    collection.insert("type", "FeatureCollection");
    collection.insert("features", features);
    return QString::fromUtf8(QJsonDocument(collection).toJson(QJsonDocument::Compact));
}

// Joins kind, tile, link index, link ordinal, lane group and n: a pole on tile 5, index 2, ordinal
// 0, group 1, with n 3, gets Pole-5-2-0-1-3.
QString SectionId(const char* pszKind, const ME_LANE_SECTION_KEY& key, int n)
{
    return QString("%1-%2-%3-%4-%5-%6")
        .arg(pszKind)
        .arg(key.m_stLinkKey.m_iTileId)
        .arg(key.m_stLinkKey.m_usIndex)
        .arg(key.m_stLinkKey.m_usOrdinal)
        .arg(key.m_usLaneGroupId)
        .arg(n);
}

// Every non-null record of the landmark list listOf(lane) of every lane link
// of the section that is neither null nor a dummy, in order; a lane without
// that list is passed over.
template <class ListOf, class Visit>
void ForEachLandmark(MELaneSection* pSection, ListOf listOf, Visit visit)
{
    for (MELaneLink* pLane : pSection->GetLaneLinks())
    {
        if (pLane == nullptr || pLane->IsDummy())
            continue;
        const auto* pList = listOf(pLane);
        if (pList == nullptr)
            continue;
        for (auto* pRecord : *pList)
        {
            if (pRecord != nullptr)
                visit(pRecord);
        }
    }
}

// The member name is a parameter because the documents differ: lane lines put their value under
// lines, arrows under ploygons, the others under coordinates.
QJsonObject Geometry(const char* pszType, const char* pszMember, const QJsonArray& value)
{
    QJsonObject geometry;
    geometry.insert("type", pszType);
    geometry.insert(pszMember, value);
    return geometry;
}

QJsonObject Feature(const QJsonObject& properties, const QJsonObject& geometry)
{
    QJsonObject feature;
    feature.insert("type", "Feature");
    feature.insert("properties", properties);
    feature.insert("geometry", geometry);
    return feature;
}

// The document of the features make(record, section key, n) gives for the
// landmarks listOf(lane) of the section (no feature: std::nullopt), n
// counting the features from 1.
template <class ListOf, class Make>
QString SectionDocument(MELaneSection* pSection, ListOf listOf, Make make)
{
    const ME_LANE_SECTION_KEY key = pSection->GetKey();
    QJsonArray features;
    ForEachLandmark(pSection, listOf, [&](auto* pRecord) {
        // The number is that of the next feature kept, so a record that make refuses does not use
        // one up: kept, refused, kept gives 1 and 2.
        const std::optional<QJsonObject> feature = make(pRecord, key, features.size() + 1);
        if (feature)
            features.append(*feature);
    });
    return Serialise(features);
}

// "name", "tile" and the numbered id of a stop line or pole of the section.
QJsonObject SectionProperties(const char* pszName, const ME_LANE_SECTION_KEY& key, int n)
{
    QJsonObject properties;
    properties.insert("name", pszName);
    properties.insert("tile", QString::number(key.m_stLinkKey.m_iTileId));
    properties.insert("id", SectionId(pszName, key, n));
    return properties;
}

}  // namespace

// ---- lane boundaries ----

void Map3DProvider::GetLane(MELaneSection* pSection)
{
    if (pSection == nullptr)
        return;
    QJsonArray features;
    for (MELaneBoundaryGroup* pGroup : pSection->GetLaneBoundaryGroup())
    {
        if (pGroup == nullptr || pGroup->GetLaneBoundaries().empty())
            continue;
        // The first boundary supplies shape and elements for the whole group; if it is null or has
        // no points, the group is passed over.
        MELaneBoundary* pBoundary = pGroup->GetLaneBoundaries().front();
        if (pBoundary == nullptr || pBoundary->GetShape().getNumPoints() == 0)
            continue;
        QJsonObject properties;
        properties.insert("name", "HVLine");
        properties.insert("tile", QString::number(pBoundary->GetKey().m_stSectionKey.m_stLinkKey.m_iTileId));
        // The properties have to be complete before the next call, which copies them into the
        // feature.
        LaneLine2JsonProperties(properties, pBoundary);
        features.append(TransformLine2GeoJson(properties, pBoundary->GetShape(), pBoundary));
    }
    m_lstLane.append(Serialise(features));
}

// Fills three parallel arrays with one entry per non-null element. TransformLine2GeoJson skips the
// same null elements and likewise makes one entry when there are no elements at all, so entry k
// here describes line k there. Skipping must change in both together, or colours and types move to
// the wrong line.
void Map3DProvider::LaneLine2JsonProperties(QJsonObject& properties, MELaneBoundary* pBoundary)
{
    const ME_LANE_LINK_KEY key = pBoundary->GetKey();
    const ME_LANE_SECTION_KEY& sk = key.m_stSectionKey;
    auto lineId = [&](int n) {
        return QString("%1-%2-%3-%4-%5-%6")
            .arg(sk.m_stLinkKey.m_iTileId)
            .arg(sk.m_stLinkKey.m_usIndex)
            .arg(sk.m_stLinkKey.m_usOrdinal)
            .arg(sk.m_usLaneGroupId)
            .arg(key.m_ucIndex)
            .arg(n);
    };
    QJsonArray ids;
    QJsonArray colors;
    QJsonArray types;
    const std::vector<MEGridBoundary*>& elements = pBoundary->GetGridBoundaries();
    if (elements.empty())
    {
        ids.append(lineId(1));
        colors.append(UNKNOWN_COLOR);
        types.append(UNKNOWN_TYPE);
    }
    for (size_t i = 0; i < elements.size(); ++i)
    {
        if (elements[i] == nullptr)
            continue;
        // The number is the place in the element list, nulls included: with the second of three
        // elements null, the ids end in 1 and 3.
        ids.append(lineId(static_cast<int>(i + 1)));
        colors.append(static_cast<int>(elements[i]->GetColor()));
        types.append(static_cast<int>(elements[i]->GetType()));
    }
    properties.insert("lineid", ids);
    properties.insert("color", colors);
    properties.insert("type", types);
}

QJsonObject Map3DProvider::TransformLine2GeoJson(QJsonObject& properties, const CMLine& shape,
                                                 MELaneBoundary* pBoundary)
{
    const ME_LANE_LINK_KEY key = pBoundary->GetKey();
    const ME_LANE_SECTION_KEY& sk = key.m_stSectionKey;
    QJsonArray lines;
    const std::vector<MEGridBoundary*>& elements = pBoundary->GetGridBoundaries();
    // Without elements the whole shape goes out as one line, the partner of the single unknown
    // entry in the properties.
    if (elements.empty())
        lines.append(QJsonObject{{"coordinates", LinePositions(shape, 0, shape.getNumPoints() - 1)}});
    for (MEGridBoundary* pElement : elements)
    {
        if (pElement == nullptr)
        {
            fprintf(stderr, ">>>>> TAVRIN error >>>> TransformLine2GeoJson  boundary grid  error  key: %d-%d-%d-%d-%d  \n",
                    sk.m_stLinkKey.m_iTileId, sk.m_stLinkKey.m_usIndex, sk.m_stLinkKey.m_usOrdinal,
                    sk.m_usLaneGroupId, key.m_ucIndex);
            continue;
        }
        const unsigned short usStart = pElement->GetShapeStartIndex();
        const unsigned short usEnd = pElement->GetShapeEndIndex();
        const unsigned short usCount = static_cast<unsigned short>(shape.getNumPoints());
        QJsonArray coordinates;
        // usEnd is the index of the last point itself, so with 10 points 9 passes and 10 is
        // refused. A refused element still adds a line with empty coordinates below, which keeps
        // the lines in step with the property arrays.
        if (usEnd < usCount)
        {
            coordinates = LinePositions(shape, usStart, usEnd);
        }
        else
        {
            fprintf(stderr,
                    ">>>>> TAVRIN error >>>> TransformLine2GeoJson  boundary error  IndexS: %d, IndexE: %d, Count: %d,  "
                    "key: %d-%d-%d-%d-%d  \n",
                    usStart, usEnd, usCount, sk.m_stLinkKey.m_iTileId, sk.m_stLinkKey.m_usIndex,
                    sk.m_stLinkKey.m_usOrdinal, sk.m_usLaneGroupId, key.m_ucIndex);
        }
        lines.append(QJsonObject{{"coordinates", coordinates}});
    }
    QJsonObject feature = Feature(properties, Geometry("LineString", "lines", lines));
    feature.insert("gridsize", lines.size());
    return feature;
}

// ---- arrow markings ----

void Map3DProvider::GetLanemark(MELaneSection* pSection)
{
    if (pSection == nullptr)
        return;
    QJsonArray features;
    // The lanes are walked here and not through ForEachLandmark because each marking is placed on
    // the centre line of its own lane.
    for (MELaneLink* pLane : pSection->GetLaneLinks())
    {
        if (pLane == nullptr || pLane->IsDummy() || pLane->GetLandmarkMarkings() == nullptr)
            continue;
        const CMLine& center = pLane->GetCenterLine();
        for (NDSLandMarkMarking* pMarking : *pLane->GetLandmarkMarkings())
        {
            if (pMarking == nullptr)
                continue;
            const unsigned int uiType = pMarking->GetMarkingType();
            // The test goes by numeric order: a MARKING_TYPE value anywhere between these two
            // passes as an arrow, even when AddHDArrow has no shape for it.
            if (uiType < ARROW_STRAIGHT || uiType > ARROW_LEFT_AND_RIGHT)
                continue;
            const CMPoint& position = pMarking->GetPosition();
            if (!std::isfinite(position.getX()) || !std::isfinite(position.getY()))
                continue;
            CMPoint q = position;
            const int a = center.ProjectEx(position, q);
            // The segment runs from point a to a + 1, so both must exist: with 5 points the last
            // usable a is 3.
            if (a >= center.getNumPoints() - 1)
                continue;
            // Arrow corners are written by TransformPoints2GeoJson, which leaves z alone, so the
            // height is scaled here, once.
            q.setZ(q.getZ() / 100);
            CMPoint end;
            CMPoint start;
            center.getPoint(a + 1, &end);
            center.getPoint(a, &start);
            // The angle runs from the later point back to the earlier one, against the order of
            // the line. The arrow's front therefore lies at the marking and its other parts are
            // laid out along theta, behind it.
            const double theta = CalcAngle(CMPoint(end), CMPoint(start));
            AddHDArrow(pMarking->GetKey(), q, theta, static_cast<MARKING_TYPE>(uiType), features);
        }
    }
    m_lstLanemark.append(Serialise(features));
}

// Triangle with its tip at point and its base len away in direction a. The base reaches half to
// either side, so 2.3 and 0.4 give a head 2.3 m long and 0.8 m wide.
void Map3DProvider::DrawTriangulate(const CMPoint& point, double a, double len, double half, std::vector<CMPoint>& out)
{
    out.clear();
    const CMPoint m = G(point, a, len);
    out.push_back(point);
    out.push_back(G(m, a + 90, half));
    out.push_back(G(m, a + 270, half));
}

// Triangle on the base a to b, with its tip h from the middle of the base, to the left as seen
// from a towards b. Swapping a and b turns the tip to the other side, which is how the left and
// right arrows differ.
void Map3DProvider::DrawTriangulate(const CMPoint& a, const CMPoint& b, double h, std::vector<CMPoint>& out)
{
    out.clear();
    const double g = CalcAngle(a, b);
    const CMPoint m((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2, a.getZ());
    out.push_back(a);
    out.push_back(b);
    out.push_back(G(m, g + 90, h));
}

void Map3DProvider::DrawRectangle(const CMPoint& a, const CMPoint& b, double w, std::vector<CMPoint>& out)
{
    DrawRectangle(a, b, 0, w, out);
}

// Parallelogram whose side edges are w long and leave a to b on its left, turned by tilt from the
// right angle. With a tilt of 45 and w 1.3 the strip is only about 0.92 m across. The last corner
// goes back from c by the length of a to b.
void Map3DProvider::DrawRectangle(const CMPoint& a, const CMPoint& b, double tilt, double w, std::vector<CMPoint>& out)
{
    out.clear();
    const double d = CalcSphericalDistance(a, b);
    const double g = CalcAngle(a, b);
    const CMPoint c = G(b, g + 90 + tilt, w);
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
    out.push_back(G(c, g + 180, d));
}

// Corners go out in the order given, with z unchanged and the first corner not repeated at the
// end.
void Map3DProvider::TransformPoints2GeoJson(const std::vector<CMPoint>& points, QJsonArray& polygons)
{
    QJsonArray coordinates;
    for (const CMPoint& point : points)
        coordinates.append(QJsonArray{point.getX(), point.getY(), point.getZ()});
    polygons.append(QJsonObject{{"coordinates", coordinates}});
}

void Map3DProvider::AddHDArrow(LandmarkKey key, CMPoint& position, double theta, MARKING_TYPE type,
                               QJsonArray& features)
{
    const CMPoint& q = position;
    // Sides are meant as seen in the arrow's own direction, while theta points backwards. For an
    // arrow pointing north theta is 270, so right is 360, that is 0 or east, and left is 540, that
    // is 180 or west.
    const double right = theta + 90;
    const double left = theta + 270;
    std::vector<std::vector<CMPoint>> polygons;
    // The reference holds only until the next add, which may move the outlines in memory, so each
    // one is filled at once.
    auto add = [&polygons]() -> std::vector<CMPoint>& {
        polygons.emplace_back();
        return polygons.back();
    };
    // The straight shaft: a head at s and a 3.5 m bar behind it; returns the
    // point where the head meets the bar.
    auto straight = [&](const CMPoint& s) {
        DrawTriangulate(s, theta, 2.3, 0.4, add());
        const CMPoint m = G(s, theta, 2.3);
        // From the right corner to the left one, plus 90 degrees, is theta again, so the bar grows
        // away from the head. It is 2 x 0.134 = 0.268 m wide, and head and bar together are 2.3 +
        // 3.5 = 5.8 m long.
        DrawRectangle(G(m, right, 0.134), G(m, left, 0.134), 3.5, add());
        return m;
    };
    switch (type)
    {
    case ARROW_STRAIGHT:
        straight(q);
        break;
    case ARROW_LEFT:
    {
        const CMPoint s = G(q, left, 0.25);
        DrawTriangulate(G(s, theta, 3.4), s, 0.5, add());
        // u and v bound the middle third of the 3.4 m base, about 1.13 m and 2.27 m behind s,
        // where the slanted neck joins the head.
        const CMPoint u = G(s, theta, 3.4 / 3);
        const CMPoint v = G(s, theta, 2 * 3.4 / 3);
        // u to v runs along theta, so the neck leaves at theta + 90 - 45 = theta + 45, backwards
        // and to the right.
        DrawRectangle(u, v, -45, 1.3, add());
        // This repeats the neck's own step, so u2 is its corner opposite u and the shaft starts
        // there. Angle and length must stay equal to those of the neck.
        const CMPoint u2 = G(u, theta + 45, 1.3);
        DrawRectangle(u2, G(u2, left, 0.268), 3.9, add());
        break;
    }
    case ARROW_RIGHT:
    {
        const CMPoint s = G(q, right, 0.3);
        DrawTriangulate(s, G(s, theta, 3.4), 0.5, add());
        // Mirrors the left arrow by swapping the points: u is now the rear one, so u to v runs at
        // theta + 180 and the neck at theta + 180 + 90 + 45, which is theta + 315, backwards and
        // to the left.
        const CMPoint u = G(s, theta, 2 * 3.4 / 3);
        const CMPoint v = G(s, theta, 3.4 / 3);
        DrawRectangle(u, v, 45, 1.3, add());
        const CMPoint v2 = G(v, theta + 315, 1.3);
        DrawRectangle(G(v2, right, 0.268), v2, 3.9, add());
        break;
    }
    case ARROW_STRAIGHT_AND_LEFT:
    {
        // The straight part moves 0.35 m to the right to make room for the branch on its left.
        const CMPoint m = straight(G(q, right, 0.35));
        const CMPoint b2 = G(G(m, left, 0.067), theta, 1.9);
        const CMPoint a2 = G(b2, theta, 1.0);
        DrawRectangle(a2, b2, -45, 0.8, add());
        // c and dd are the outer corners of the branch just drawn, worked out again because
        // DrawRectangle does not return them. The 45 here is its 90 with the tilt of -45, and 0.8
        // its width.
        const double d = CalcSphericalDistance(a2, b2);
        const double g = CalcAngle(a2, b2);
        const CMPoint c = G(b2, g + 45, 0.8);
        const CMPoint dd = G(c, g + 180, d);
        // The outer edge is 1.0 m long and grows by 0.9 m at each end, so the side head has a base
        // of 2.8 m. The base runs forwards, which puts the tip 0.5 m to the left.
        DrawTriangulate(G(dd, g + 180, 0.9), G(c, g, 0.9), 0.5, add());
        break;
    }
    case ARROW_STRAIGHT_AND_RIGHT:
    {
        const CMPoint m = straight(G(q, left, 0.2));
        const CMPoint a2 = G(G(m, right, 0.067), theta, 1.9);
        // Here b2 lies behind a2, the reverse of the left branch. The side edge then leaves at g +
        // 90 + 45 = g + 135, forwards and to the right, and the side head's tip also falls to the
        // right.
        const CMPoint b2 = G(a2, theta, 1.0);
        DrawRectangle(a2, b2, 45, 0.8, add());
        const double d = CalcSphericalDistance(a2, b2);
        const double g = CalcAngle(a2, b2);
        const CMPoint c = G(b2, g + 135, 0.8);
        const CMPoint dd = G(c, g + 180, d);
        DrawTriangulate(G(dd, g + 180, 0.9), G(c, theta, 0.9), 0.5, add());
        break;
    }
    // A type without a shape, such as ARROW_LEFT_AND_RIGHT, adds no polygon but still gets a
    // feature, with empty arrays; for that one type the size member is left out as well.
    default:
        break;
    }

    QJsonArray ploygons;
    QJsonArray ids;
    QJsonArray types;
    QJsonArray colors;
    // Polygon, colour, type and id of one part share the same place in their arrays. A left arrow
    // has head, neck and shaft, so its ids end in 1, 2 and 3.
    for (size_t k = 0; k < polygons.size(); ++k)
    {
        TransformPoints2GeoJson(polygons[k], ploygons);
        colors.append(0);
        types.append(static_cast<int>(type));
        ids.append(QString("Landmark-%1-%2-%3").arg(key.m_iTileId).arg(key.m_usIndex).arg(k + 1));
    }
    QJsonObject properties;
    properties.insert("name", "Landmark");
    properties.insert("tile", QString::number(key.m_iTileId));
    properties.insert("id", ids);
    properties.insert("type", types);
    properties.insert("color", colors);
    QJsonObject feature = Feature(properties, Geometry("Ploygon", "ploygons", ploygons));
    if (type != ARROW_LEFT_AND_RIGHT)
        feature.insert("size", static_cast<int>(polygons.size()));
    features.append(feature);
}

// ---- stop lines and poles ----

void Map3DProvider::GetStopline(MELaneSection* pSection)
{
    if (pSection == nullptr)
        return;
    m_lstStopline.append(SectionDocument(
        pSection, [](MELaneLink* pLane) { return pLane->GetLandmarkMarkings(); },
        [](NDSLandMarkMarking* pMarking, const ME_LANE_SECTION_KEY& key, int n) -> std::optional<QJsonObject> {
            // Stop lines share the lane's marking list with the arrows, so the type has to be
            // checked for each record.
            if (pMarking->GetMarkingType() != STOP_LINE)
                return std::nullopt;
            const CMLine& line = pMarking->GetCenterline();
            return Feature(SectionProperties("Stopline", key, n),
                           Geometry("LineString", "coordinates", LinePositions(line, 0, line.getNumPoints() - 1)));
        }));
}

void Map3DProvider::GetPole(MELaneSection* pSection)
{
    if (pSection == nullptr)
        return;
    m_lstPole.append(SectionDocument(
        pSection, [](MELaneLink* pLane) { return pLane->GetLandmarkPoles(); },
        [](NDSLandmarkPole* pPole, const ME_LANE_SECTION_KEY& key, int n) -> std::optional<QJsonObject> {
            if (pPole->GetType() != LIGHT_POLE)
                return std::nullopt;
            QJsonObject properties = SectionProperties("Pole", key, n);
            properties.insert("type", 1);
            const CMPoint& p = pPole->GetPosition();
            // The position is wrapped in an array of its own, so coordinates reads [[x, y, z]],
            // one level deeper than a bare position.
            return Feature(properties,
                           Geometry("Point", "coordinates", QJsonArray{Position(p.getX(), p.getY(), p.getZ())}));
        }));
}

// ---- guide route ----

void Map3DProvider::RemoveGuideResult()
{
    // The flag drops before the signal, so a directly connected slot already finds no route.
    m_bGuideResult = false;
    emit removeGuideResult();
}

void Map3DProvider::GetGuideResult()
{
    // The old route is withdrawn first in every case, so an empty point store leaves no route
    // shown and the flag false.
    RemoveGuideResult();
    const std::vector<CMPoint> points = g_SimDataPoints.Copy();
    if (points.empty())
        return;
    m_bGuideResult = true;
    QJsonArray coordinates;
    for (const CMPoint& point : points)
        coordinates.append(Position(point.getX(), point.getY(), point.getZ()));
    QJsonObject properties;
    properties.insert("name", "GuideResult");
    // The id carries just the number of points, GuideResult-120 for 120 of them, so two routes of
    // equal count share an id.
    properties.insert("id", QString("GuideResult-%1").arg(points.size()));
    emit guideResultChanged(Serialise(QJsonArray{Feature(properties, Geometry("LineString", "coordinates", coordinates))}));
}
