#pragma once

// The demo town as the benchmarks drive it: the demo map written into a
// temporary executable directory and opened by the data manager, and a drive
// of 10 Hz positions at 15 m/s along the town's streets (a snake over its
// three east-west streets, with a few metres of lateral wander) together
// with a route of at least 10 km along the same streets.

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "Common/CMPath.h"
#include "MapEngine/DMInterface.h"
#include "MapMatching/MMRecords.h"
#include "RouteCalculation/RCResult.h"
#include "tools/ndsgen/MapWriter.h"
#include "tools/ndsgen/RoadNetwork.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/Scenarios.h"
#include "bench/QuietStdout.h"

namespace benchdemo {

const double kStepM = 1.5;        // 15 m/s at 10 Hz
const size_t kPositions = 12000;  // per replay
const double kRouteM = 10000.0;

struct Drive
{
    std::vector<_MM_VEHICLE_POSITION> positions;
    RC_ROUT_CALCULATION_RESULT route;  // owns its legs
    double dRouteLength = 0;
};

// The demo map in a temporary executable directory (with an empty
// config/mmconfig.ini), opened by the data manager; the drive along its town
// streets.
class DemoWorld
{
public:
    DemoWorld()
    {
        char szDir[] = "/tmp/tavrin-demobench.XXXXXX";
        m_strDir = mkdtemp(szDir) != nullptr ? szDir : "/tmp/tavrin-demobench";
        ndsgen::MapPlan plan;
        std::string strError;
        if (ndsgen::MakeScenario("demo", plan) != 0 || ndsgen::WriteMap(plan, m_strDir + "/map", strError) != 0)
            std::fprintf(stderr, "cannot write the demo map: %s\n", strError.c_str());
        std::filesystem::create_directories(m_strDir + "/config");
        std::FILE* pConfig = std::fopen((m_strDir + "/config/mmconfig.ini").c_str(), "w");
        if (pConfig != nullptr)
            std::fclose(pConfig);
        SetExePath(m_strDir.c_str());
        DM_Initialize();
        MakeDrive();
    }
    ~DemoWorld()
    {
        m_drive.route.clear();
        DM_Destroy();
        std::error_code ec;
        std::filesystem::remove_all(m_strDir, ec);
    }
    const Drive& GetDrive() const { return m_drive; }
    const std::string& Dir() const { return m_strDir; }

private:
    void MakeDrive()
    {
        const ndsgen::RoadNetwork network = ndsgen::DemoRoadNetwork();
        ndsgen::MapPlan scratch;
        ndsgen::RoadNetworkIds ids;
        std::string strError;
        ndsgen::BuildRoutingTiles(network, scratch, &ids, strError);
        auto nodeAt = [&](const std::string& name) {
            for (const ndsgen::RoadNode& node : network.vecNodes)
            {
                if (node.strName == name)
                    return CMPoint(node.dLon, node.dLat);
            }
            return CMPoint();
        };
        // The snake: row 0 east, row 1 west, row 2 east, down column 3, row
        // 0 west back to the start.
        const std::vector<std::string> path = {"T00", "T10", "T20", "T30", "T31", "T21", "T11", "T01", "T02",
                                               "T12", "T22", "T32", "T31", "T30", "T20", "T10", "T00"};
        RCResult* pLeg = new RCResult();
        double dTravel = 0;
        size_t i = 0;
        while (m_drive.positions.size() < kPositions)
        {
            const std::string from = path[i % (path.size() - 1)];
            const std::string to = path[i % (path.size() - 1) + 1];
            ++i;
            const CMPoint a = nodeAt(from);
            const CMPoint b = nodeAt(to);
            const double dLength = a.Distance(b);
            const float fHeading = static_cast<float>(ToNDSAngle(CalcAngle(a, b)));
            if (m_drive.dRouteLength < kRouteM)
            {
                const ndsgen::RoadElementId& id = ids.mapLinks[from + to];
                RCResultLink* pLink = new RCResultLink();
                pLink->m_stKey = RC_LINK_KEY(GeoLineKey(id.iTileId, id.usIndex, 0), true);
                pLink->m_fOffset = static_cast<float>(m_drive.dRouteLength);
                pLink->m_fLength = static_cast<float>(dLength);
                pLeg->m_vecLink.push_back(pLink);
                m_drive.dRouteLength += dLength;
            }
            for (; dTravel < dLength && m_drive.positions.size() < kPositions; dTravel += kStepM)
            {
                const double t = dTravel / dLength;
                CMPoint onRoad(a.getX() + (b.getX() - a.getX()) * t, a.getY() + (b.getY() - a.getY()) * t);
                // Up to 3 m to either side, slowly.
                const double dWander = 3.0 * std::sin(static_cast<double>(m_drive.positions.size()) / 40.0);
                const double dLeft = CalcAngle(a, b) + (dWander >= 0 ? 90.0 : -90.0);
                const CMPoint point = GetNextPoint(onRoad, dLeft, std::fabs(dWander));
                _MM_VEHICLE_POSITION position;
                position.m_stPoint = point;
                position.m_stOriPoint = point;
                position.m_fSpeed = 15;
                position.m_fHeading = fHeading;
                position.m_iStatus = 4;
                m_drive.positions.push_back(position);
            }
            dTravel -= dLength;
        }
        pLeg->m_dLength = m_drive.dRouteLength;
        m_drive.route.m_vecResult.push_back(pLeg);
        m_drive.route.m_dLength = m_drive.dRouteLength;
        m_drive.route.m_uiStatus = RC_STATUS_SUCCESS;
    }

    std::string m_strDir;
    Drive m_drive;
};

inline DemoWorld& World()
{
    static DemoWorld s_world;
    return s_world;
}

}  // namespace benchdemo
