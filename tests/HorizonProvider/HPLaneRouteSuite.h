#pragma once

// A street A-B-C with lanes on both links, and a lane-level route along it
// built by hand, for the ADASIS v3 tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HorizonProvider/HPRouteV3.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"
#include "tests/HorizonProvider/HPMapSuite.h"
#include "tests/support/OutputCapture.h"

namespace hptest {

inline const double kLon0 = 116.30;
inline const double kLat = 39.90;
inline const double kStep = 0.002;  // about 170 m

// A street A-B-C with two lanes on AB and three on BC, driven from A to C.
template <class Fixture>
class LaneRouteSuite : public hptest::ProviderMapSuite<Fixture, 3>
{
public:
    static void Build(testsupport::RoadMapBuilder& b)
    {
        b.NodeAt("A", kLon0, kLat).NodeAt("B", kLon0 + kStep, kLat).NodeAt("C", kLon0 + 2 * kStep, kLat);
        b.Road("A-B-C");
        b.Lanes("AB", 2).Lanes("BC", 3);
    }

protected:
    using Base = hptest::ProviderMapSuite<Fixture, 3>;

    void TearDown() override { DeleteSingleton4HPRouteV3(); }

    static GeoLineKey Key(const std::string& strLink)
    {
        const LinkKey key = Base::s_builder->LinkKeyOf(strLink);
        return GeoLineKey(key.m_iTileId, key.m_usIndex, 0);
    }
    static CMPoint Point(const std::string& strNode)
    {
        const testsupport::LonLat p = Base::s_builder->PointOf(strNode);
        return CMPoint(p.dLon, p.dLat);
    }

    // The lane-link keys of the positive lane section of a link, as the
    // scene has them.
    static std::vector<ME_LANE_LINK_KEY> LanesOf(const std::string& strLink)
    {
        DMMapScene* pScene = GetSingleton4HPRouteV3()->GetMapScene();
        testsupport::OutputCapture quiet;
        pScene->MoveTo(Point("B"));
        std::vector<ME_LANE_LINK_KEY> keys;
        const MELink* pLink = pScene->FindLink(Key(strLink));
        if (pLink == nullptr || pLink->GetPositiveLaneSections().empty())
            return keys;
        for (const MELaneLink* pLane : pLink->GetPositiveLaneSections().front()->GetLaneLinks())
            keys.push_back(pLane->GetKey());
        pScene->Free();
        return keys;
    }

    // A one-leg lane-level route A to C in lane 0 of each link.
    static std::unique_ptr<RC_ROUT_CALCULATION_RESULT> LaneRoute(bool bLaneData = true)
    {
        return StreetRoute({"A", "B", "C"}, bLaneData);
    }

    // A one-leg lane-level route through the named nodes, in lane 0 of each
    // link that has lanes; every link counts 170 m.
    static std::unique_ptr<RC_ROUT_CALCULATION_RESULT> StreetRoute(const std::vector<std::string>& nodes,
                                                                   bool bLaneData = true)
    {
        std::unique_ptr<RC_ROUT_CALCULATION_RESULT> pRoute(new RC_ROUT_CALCULATION_RESULT());
        pRoute->m_uiStatus = RC_STATUS_SUCCESS;
        pRoute->m_bLaneData = bLaneData;
        RCResult* pLeg = new RCResult();
        pLeg->m_stStart.m_stPoint = Point(nodes.front());
        pLeg->m_stStart.m_stLinkKey = RC_LINK_KEY(Key(nodes[0] + nodes[1]), true);
        pLeg->m_stDest.m_stPoint = Point(nodes.back());
        pLeg->m_stDest.m_uiType = RC_PLACE_DEST;
        float fOffset = 0;
        for (size_t i = 0; i + 1 < nodes.size(); ++i)
        {
            const std::string strLink = nodes[i] + nodes[i + 1];
            RCResultLink* pLink = new RCResultLink();
            pLink->m_stKey = RC_LINK_KEY(Key(strLink), true);
            pLink->m_ucDiffId = 0;
            pLink->m_stHead = Point(nodes[i]);
            pLink->m_stTail = Point(nodes[i + 1]);
            const std::vector<ME_LANE_LINK_KEY> lanes = LanesOf(strLink);
            if (!lanes.empty())
            {
                RCLaneGroupInfo group;
                group.m_stKey = lanes.front().m_stSectionKey;
                group.m_fOffset = fOffset;
                group.m_fLength = 170.0f;
                RCLaneInfo lane;
                lane.m_stKey = lanes.front();
                lane.m_fLength = 170.0f;
                group.m_vecLaneInfo.push_back(lane);
                pLink->m_vecLaneGroup.push_back(group);
            }
            pLink->m_fOffset = fOffset;
            pLink->m_fLength = 170.0f;
            fOffset += 170.0f;
            pLeg->m_vecLink.push_back(pLink);
        }
        pRoute->m_vecResult.push_back(pLeg);
        pRoute->m_vecPlace = {pLeg->m_stStart, pLeg->m_stDest};
        return pRoute;
    }

    static void SetRoute(const RC_ROUT_CALCULATION_RESULT& route)
    {
        testsupport::OutputCapture quiet;
        GetSingleton4HPRouteV3()->SetRCResult(&route);
    }
};

}  // namespace hptest
