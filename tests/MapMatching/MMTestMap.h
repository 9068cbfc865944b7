#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Common/CMPoint.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"
#include "MapMatching/MMMapMatching.h"
#include "tests/support/BuiltMapSuite.h"
#include "tests/support/Geodesy.h"
#include "tests/support/OutputCapture.h"

namespace mmtest {

// The matching test map, all in the level-13 tile at 116.3 E, 39.9 N:
//   BA  a two-way street digitised westward (B east of A), 375 m long;
//   CD  a two-way street digitised northward;
//   MN  a one-way motorway eastward;
//   PQ  and RS two parallel two-way streets eastward, RS 10 m north of PQ.
// Every road lies hundreds of metres from the others.
class MatchingMap : public testsupport::BuiltMapSuite<MatchingMap>
{
public:
    static constexpr double kParallelGap = 10.0;  // metres from PQ to RS

    static void Build(testsupport::RoadMapBuilder& b)
    {
        b.Node("A", 0, 0, 0.1, 0.1).Node("B", 0, 0, 0.3, 0.1);
        b.Node("C", 0, 0, 0.5, 0.1).Node("D", 0, 0, 0.5, 0.3);
        b.Node("M", 0, 0, 0.7, 0.1).Node("N", 0, 0, 0.9, 0.1);
        b.Node("P", 0, 0, 0.1, 0.6).Node("Q", 0, 0, 0.3, 0.6);
        const double dTileHeightM = 180.0 / 8192.0 * 111000.0;
        b.Node("R", 0, 0, 0.1, 0.6 + kParallelGap / dTileHeightM).Node("S", 0, 0, 0.3, 0.6 + kParallelGap / dTileHeightM);
        b.Road("B-A");
        b.Road("C-D");
        b.Link("M", "N").attributes = ndsgen::MotorwayAttributes();
        b.Road("P-Q");
        b.Road("R-S");
    }

    static GeoLineKey Key(const std::string& strLink)
    {
        const LinkKey key = s_builder->LinkKeyOf(strLink);
        return GeoLineKey(key.m_iTileId, key.m_usIndex, 0);
    }
};

// A geodesic destination on WGS84: from a point, an azimuth (degrees
// clockwise from north) and a distance (metres).
struct GeodesicRequest
{
    CMPoint from;
    double dAzimuth;
    double dDistance;
};

// Solves the direct problems with GeographicLib (Debian's python3
// geographiclib), the oracle for points at exact distances.
inline std::vector<CMPoint> GeodesicDirect(const std::vector<GeodesicRequest>& requests)
{
    std::vector<double> args;
    for (const GeodesicRequest& r : requests)
        args.insert(args.end(), {r.from.getX(), r.from.getY(), r.dAzimuth, r.dDistance});
    const std::vector<double> values = testsupport::RunGeographicLib(
        "for i in range(0, len(a), 4):\n"
        "    r = Geodesic.WGS84.Direct(a[i + 1], a[i], a[i + 2], a[i + 3])\n"
        "    print(repr(r[\"lon2\"]), repr(r[\"lat2\"]))\n",
        args);
    std::vector<CMPoint> out;
    for (std::size_t i = 0; i + 1 < values.size(); i += 2)
        out.emplace_back(values[i], values[i + 1]);
    return out;
}

// The shape points of a link, read through a scene.
inline std::vector<CMPoint> LinkShape(const GeoLineKey& key)
{
    std::vector<CMPoint> shape;
    DMMapScene* pScene = DM_AllocMapScene(MAP_APP_MM, 13, CMSize(0, 0));
    {
        testsupport::OutputCapture quiet;
        pScene->MoveTo(CMPoint(116.3, 39.9));
    }
    MELink* pLink = pScene->FindLink(key);
    EXPECT_NE(pLink, nullptr);
    if (pLink != nullptr)
    {
        const CMLine* pLine = pLink->GetShapePoints();
        for (int i = 0; i < pLine->getNumPoints(); ++i)
            shape.emplace_back(pLine->getX(i), pLine->getY(i));
    }
    DM_FreeMapScene(pScene);
    return shape;
}

// The point at the fraction of shape segment i of a link (on the segment).
inline CMPoint PointOnLink(const GeoLineKey& key, size_t i, double dFraction)
{
    const std::vector<CMPoint> shape = LinkShape(key);
    if (i + 1 >= shape.size())
        return CMPoint();
    const CMPoint& a = shape[i];
    const CMPoint& b = shape[i + 1];
    return CMPoint(a.getX() + (b.getX() - a.getX()) * dFraction, a.getY() + (b.getY() - a.getY()) * dFraction);
}

// The middle of the link's first segment.
inline CMPoint LinkMiddle(const GeoLineKey& key)
{
    return PointOnLink(key, 0, 0.5);
}

inline _MM_VEHICLE_POSITION Position(const CMPoint& point, float fHeading, int iStatus = 11)
{
    _MM_VEHICLE_POSITION position;
    position.m_stPoint = point;
    position.m_stOriPoint = point;
    position.m_fHeading = fHeading;
    position.m_fSpeed = 10;
    position.m_iStatus = iStatus;
    return position;
}

}  // namespace mmtest
