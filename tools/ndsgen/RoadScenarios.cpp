#include "tools/ndsgen/RoadScenarios.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace ndsgen {

namespace {

constexpr double BASE_LON = 116.3;
constexpr double BASE_LAT = 39.9;

class NetworkBuilder
{
public:
    void Node(const std::string& strName, int col, int row, double fx, double fy, signed char cLevel = 13)
    {
        RoadNode node;
        node.strName = strName;
        GridPoint(BASE_LON, BASE_LAT, col, row, fx, fy, node.dLon, node.dLat);
        node.cLevel = cLevel;
        m_network.vecNodes.push_back(node);
    }
    RoadLink& Link(const std::string& strFrom, const std::string& strTo,
                   const nds::routing::main::FixedRoadAttributeSet& attributes, std::uint8_t ucSpeed)
    {
        RoadLink link;
        link.strName = strFrom + strTo;
        link.strFrom = strFrom;
        link.strTo = strTo;
        link.attributes = attributes;
        link.ucAverageSpeed = ucSpeed;
        m_network.vecLinks.push_back(link);
        return m_network.vecLinks.back();
    }
    // Both directions with the same attributes.
    void Street(const std::string& a, const std::string& b, std::uint8_t ucClass, std::uint8_t ucSpeed)
    {
        Link(a, b, StreetAttributes(ucClass), ucSpeed);
        Link(b, a, StreetAttributes(ucClass), ucSpeed);
    }
    // A street stored as one link per direction on one line: each link is
    // open along its own digitisation only, the way its lanes run.
    void Carriageways(const std::string& a, const std::string& b, std::uint8_t ucClass, std::uint8_t ucSpeed)
    {
        nds::routing::main::FixedRoadAttributeSet attributes = StreetAttributes(ucClass);
        attributes.sharedAttr.travelDirection = nds::routing::main::Direction::IN_POSITIVE_DIRECTION;
        Link(a, b, attributes, ucSpeed);
        Link(b, a, attributes, ucSpeed);
    }
    void NodeAt(std::string strName, double dLon, double dLat, signed char cLevel = 13)
    {
        RoadNode node;
        node.strName = std::move(strName);
        node.dLon = dLon;
        node.dLat = dLat;
        node.cLevel = cLevel;
        m_network.vecNodes.push_back(std::move(node));
    }
    void Reserve(std::size_t nNodes, std::size_t nLinks)
    {
        m_network.vecNodes.reserve(nNodes);
        m_network.vecLinks.reserve(nLinks);
    }
    const RoadNetwork& Network() const { return m_network; }
    RoadNetwork Take() { return std::move(m_network); }

private:
    RoadNetwork m_network;
};

std::string Cell(const char* szPrefix, int col, int row)
{
    return szPrefix + std::to_string(col) + std::to_string(row);
}

}  // namespace

RoadNetwork SmallRoadNetwork()
{
    NetworkBuilder b;
    b.Node("A", 0, 0, 0.2, 0.2);
    b.Node("B", 0, 0, 0.8, 0.2);
    b.Node("C", 0, 0, 0.8, 0.8);
    b.Node("D", 0, 0, 0.2, 0.8);
    b.Node("E", 0, 0, 0.5, 0.5);
    b.Street("A", "B", 4, 50);
    b.Link("B", "C", StreetAttributes(5), 40);
    nds::routing::main::FixedRoadAttributeSet unnamedType = StreetAttributes(6);
    unnamedType.sharedAttr.linkType = static_cast<nds::routing::main::LinkType>(7);
    b.Link("C", "D", unnamedType, 30);
    RoadLink& da = b.Link("D", "A", StreetAttributes(6), 30);
    da.optStartAngle = 63;
    da.optEndAngle = 63;
    RoadLink& ae = b.Link("A", "E", StreetAttributes(3), 60);
    ae.bExplicitAttributes = true;
    b.Link("E", "C", RampAttributes(), 60);
    return b.Network();
}

RoadNetwork GridRoadNetwork()
{
    NetworkBuilder b;
    for (int col = 0; col < 5; ++col)
    {
        for (int row = 0; row < 5; ++row)
        {
            b.Node(Cell("N", col, row), col, row, 0.5, 0.5);
            b.Node(Cell("M", col, row), col, row, 0.75, 0.25);
        }
    }
    for (int row = 0; row < 5; ++row)
    {
        for (int col = 0; col < 4; ++col)
        {
            const std::string west = Cell("N", col, row);
            const std::string east = Cell("N", col + 1, row);
            if (row == 2)
            {
                b.Link(west, east, MotorwayAttributes(), 110);
                b.Link(east, west, MotorwayAttributes(), 110);
            }
            else
            {
                b.Street(west, east, 4, 60);
            }
        }
    }
    for (int col = 0; col < 5; ++col)
    {
        for (int row = 0; row < 4; ++row)
            b.Street(Cell("N", col, row), Cell("N", col, row + 1), 5, 50);
    }
    for (int col = 0; col < 5; ++col)
    {
        for (int row = 0; row < 5; ++row)
            b.Street(Cell("N", col, row), Cell("M", col, row), 7, 30);
    }
    nds::routing::main::FixedRoadAttributeSet express = StreetAttributes(3);
    express.sharedAttr.tunnel = true;
    express.sharedAttr.toll = nds::routing::main::Direction::IN_BOTH_DIRECTIONS;
    b.Link("N00", "N30", express, 80);

    // The motorway of row 2 on level 11.
    b.Node("X02", 0, 2, 0.5, 0.5, 11);
    b.Node("X42", 4, 2, 0.5, 0.5, 11);
    RoadLink& east = b.Link("X02", "X42", MotorwayAttributes(), 110);
    RoadLink& west = b.Link("X42", "X02", MotorwayAttributes(), 110);
    for (int col = 0; col < 4; ++col)
    {
        east.vecDownLinks.push_back(LevelLink{Cell("N", col, 2) + Cell("N", col + 1, 2), true});
        west.vecDownLinks.push_back(LevelLink{Cell("N", 4 - col, 2) + Cell("N", 3 - col, 2), true});
    }
    return b.Network();
}

RoadNetwork PlainRoadNetwork(int iTilesPerSide, int iLinksPerTile)
{
    // Every node starts four links (east, west, north, south), so a lattice
    // of nx x ny nodes per tile gives 4 nx ny links: nx the whole part of
    // the square lattice's side, ny the nearest count to the rest (10 x 10
    // for 400 links).
    const int iNodesEast = std::max(1, static_cast<int>(std::sqrt(iLinksPerTile / 4.0)));
    const int iNodesNorth = std::max(1, static_cast<int>(std::lround(iLinksPerTile / (4.0 * iNodesEast))));
    const int iSideEast = iTilesPerSide * iNodesEast;
    const int iSideNorth = iTilesPerSide * iNodesNorth;
    auto name = [](int x, int y) { return "P" + std::to_string(x) + "_" + std::to_string(y); };
    NetworkBuilder b;
    b.Reserve(static_cast<std::size_t>(iSideEast) * iSideNorth, static_cast<std::size_t>(iSideEast) * iSideNorth * 4);
    for (int x = 0; x < iSideEast; ++x)
    {
        for (int y = 0; y < iSideNorth; ++y)
        {
            b.Node(name(x, y), x / iNodesEast, y / iNodesNorth, (x % iNodesEast + 0.5) / iNodesEast,
                   (y % iNodesNorth + 0.5) / iNodesNorth);
        }
    }
    for (int x = 0; x < iSideEast; ++x)
    {
        for (int y = 0; y < iSideNorth; ++y)
        {
            const auto ucClass = static_cast<std::uint8_t>(4 + (x + y) % 3);
            if (x + 1 < iSideEast)
                b.Street(name(x, y), name(x + 1, y), ucClass, 50);
            if (y + 1 < iSideNorth)
                b.Street(name(x, y), name(x, y + 1), ucClass, 50);
        }
    }
    return b.Take();
}

RoadNetwork CityRoadNetwork(int iSize)
{
    using nds::common::Direction;
    constexpr double METRES_PER_DEGREE = 111320.0;
    const double dLatPerMetre = 1.0 / METRES_PER_DEGREE;
    const double dLonPerMetre = 1.0 / (METRES_PER_DEGREE * std::cos(BASE_LAT * M_PI / 180.0));
    // Gap after column or row i: 100 .. 300 m.
    auto gap = [](int i) { return 100.0 + ((i * 7 + 3) % 11) * 20.0; };
    auto name = [](int x, int y) { return "C" + std::to_string(x) + "_" + std::to_string(y); };
    std::vector<double> offsets(static_cast<std::size_t>(iSize), 0.0);
    for (int i = 1; i < iSize; ++i)
        offsets[i] = offsets[i - 1] + gap(i - 1);

    NetworkBuilder b;
    b.Reserve(static_cast<std::size_t>(iSize) * iSize, static_cast<std::size_t>(iSize) * iSize * 2);
    for (int x = 0; x < iSize; ++x)
    {
        for (int y = 0; y < iSize; ++y)
            b.NodeAt(name(x, y), BASE_LON + 0.001 + offsets[x] * dLonPerMetre, BASE_LAT + 0.001 + offsets[y] * dLatPerMetre);
    }
    // Street i (a row or a column): its class, speed and travel direction.
    auto street = [](int i, std::uint8_t& ucClass, std::uint8_t& ucSpeed, Direction& eDirection) {
        if (i % 8 == 0)
        {
            ucClass = 2;
            ucSpeed = 70;
        }
        else if (i % 4 == 0)
        {
            ucClass = 3;
            ucSpeed = 60;
        }
        else
        {
            ucClass = 5;
            ucSpeed = static_cast<std::uint8_t>(40 + (i % 3) * 5);
        }
        eDirection = Direction::IN_BOTH_DIRECTIONS;
        if (i % 6 == 3)
            eDirection = (i / 6) % 2 == 0 ? Direction::IN_POSITIVE_DIRECTION : Direction::IN_NEGATIVE_DIRECTION;
    };
    std::size_t nLink = 0;
    auto add = [&](const std::string& strFrom, const std::string& strTo, int iStreet) {
        std::uint8_t ucClass = 5;
        std::uint8_t ucSpeed = 50;
        Direction eDirection = Direction::IN_BOTH_DIRECTIONS;
        street(iStreet, ucClass, ucSpeed, eDirection);
        nds::routing::main::FixedRoadAttributeSet attributes = StreetAttributes(ucClass);
        attributes.sharedAttr.travelDirection = eDirection;
        b.Link(strFrom, strTo, attributes, ++nLink % 11 == 0 ? 0 : ucSpeed);
    };
    for (int x = 0; x < iSize; ++x)
    {
        for (int y = 0; y < iSize; ++y)
        {
            if (x + 1 < iSize)
                add(name(x, y), name(x + 1, y), y);  // along row y
            if (y + 1 < iSize)
                add(name(x, y), name(x, y + 1), x);  // along column x
        }
    }
    return b.Take();
}

RoadNetwork LevelRoadNetwork(int iSpanKm)
{
    using nds::common::Direction;
    constexpr double METRES_PER_DEGREE = 111320.0;
    constexpr int TOWN_SIDE = 11;        // junctions per side
    constexpr double STREET_GAP = 300.0;  // metres
    constexpr double TOWN_WIDTH = STREET_GAP * (TOWN_SIDE - 1);
    constexpr double STEP = 250.0;        // metres per level-13 motorway link
    constexpr double RAMP = 500.0;
    constexpr double BOTTOM_Y = -1000.0;
    const double dOriginLon = BASE_LON + 0.05;
    const double dOriginLat = BASE_LAT + 0.05;
    const double dLatPerMetre = 1.0 / METRES_PER_DEGREE;
    const double dLonPerMetre = 1.0 / (METRES_PER_DEGREE * std::cos(dOriginLat * M_PI / 180.0));
    const double dTownB = TOWN_WIDTH + iSpanKm * 1000.0;
    const double dMiddleY = TOWN_WIDTH / 2;

    NetworkBuilder b;
    auto node = [&](const std::string& strName, double x, double y, signed char cLevel = 13) {
        b.NodeAt(strName, dOriginLon + x * dLonPerMetre, dOriginLat + y * dLatPerMetre, cLevel);
    };
    nds::routing::main::FixedRoadAttributeSet motorway = MotorwayAttributes();
    motorway.sharedAttr.travelDirection = Direction::IN_BOTH_DIRECTIONS;
    nds::routing::main::FixedRoadAttributeSet ramp = RampAttributes();
    ramp.sharedAttr.travelDirection = Direction::IN_BOTH_DIRECTIONS;

    auto town = [&](const char* szPrefix, double dX) {
        auto name = [szPrefix](int i, int j) { return szPrefix + std::to_string(i) + "_" + std::to_string(j); };
        for (int i = 0; i < TOWN_SIDE; ++i)
        {
            for (int j = 0; j < TOWN_SIDE; ++j)
                node(name(i, j), dX + i * STREET_GAP, j * STREET_GAP);
        }
        for (int i = 0; i < TOWN_SIDE; ++i)
        {
            for (int j = 0; j < TOWN_SIDE; ++j)
            {
                if (i + 1 < TOWN_SIDE)
                    b.Link(name(i, j), name(i + 1, j), StreetAttributes(5), 50);
                if (j + 1 < TOWN_SIDE)
                    b.Link(name(i, j), name(i, j + 1), StreetAttributes(5), 50);
            }
        }
    };
    town("A", 0.0);
    town("B", dTownB);

    // A chain of 250 m links north or south from node strFrom at (x, y0) to
    // node strTo at (x, y1), the nodes between named <prefix><k>.
    auto connector = [&](const std::string& strPrefix, const std::string& strFrom, double x, double y0, double y1,
                         const std::string& strTo) {
        const int n = static_cast<int>(std::lround(std::fabs(y1 - y0) / STEP));
        std::string strLast = strFrom;
        for (int k = 1; k < n; ++k)
        {
            const std::string strName = strPrefix + std::to_string(k);
            node(strName, x, y0 + (y1 - y0) * k / n);
            b.Link(strLast, strName, motorway, 110);
            strLast = strName;
        }
        b.Link(strLast, strTo, motorway, 110);
    };

    // The motorway along the bottom, M0 below RA to beyond B's east edge.
    const double dWest = -RAMP;
    const double dEast = dTownB + TOWN_WIDTH + RAMP;
    const int nLinks = static_cast<int>(std::lround((dEast - dWest) / STEP));
    auto m = [](int k) { return "M" + std::to_string(k); };
    for (int k = 0; k <= nLinks; ++k)
        node(m(k), dWest + k * STEP, BOTTOM_Y);
    // Level-13 links 64 .. 127 (16 km from 16 km east of M0) run west.
    auto westward = [](int k) { return k / 64 == 1; };
    auto fineName = [&](int k) { return westward(k) ? m(k + 1) + m(k) : m(k) + m(k + 1); };
    for (int k = 0; k < nLinks; ++k)
    {
        if (westward(k))
            b.Link(m(k + 1), m(k), motorway, 110);
        else
            b.Link(m(k), m(k + 1), motorway, 110);
    }
    node("RA", dWest, dMiddleY);
    b.Link("A0_" + std::to_string(TOWN_SIDE / 2), "RA", ramp, 60);
    connector("VA", "RA", dWest, dMiddleY, BOTTOM_Y, m(0));
    node("RB", dEast, dMiddleY);
    b.Link("RB", "B" + std::to_string(TOWN_SIDE - 1) + "_" + std::to_string(TOWN_SIDE / 2), ramp, 60);
    connector("VB", m(nLinks), dEast, BOTTOM_Y, dMiddleY, "RB");

    // The coarser levels: a level-10 link stands for 4 level-13 links, a
    // level-8 link for 2 level-10 links, a level-6 link for 2 level-8 links.
    struct Level
    {
        const char* szPrefix;
        signed char cLevel;
        int iFine;  // level-13 links per link
    };
    const Level levels[] = {{"X", 10, 4}, {"Y", 8, 8}, {"Z", 6, 16}};
    const Level* pFiner = nullptr;
    for (const Level& level : levels)
    {
        const int nGroups = nLinks / level.iFine;
        auto coarse = [&](int q) { return level.szPrefix + std::to_string(q); };
        for (int q = 0; q <= nGroups && nGroups > 0; ++q)
            node(coarse(q), dWest + q * level.iFine * STEP, BOTTOM_Y, level.cLevel);
        for (int q = 0; q < nGroups; ++q)
        {
            const int iFirst = q * level.iFine;
            const bool bWest = westward(iFirst);
            RoadLink& link = bWest ? b.Link(coarse(q + 1), coarse(q), motorway, 110)
                                   : b.Link(coarse(q), coarse(q + 1), motorway, 110);
            if (pFiner != nullptr)
            {
                // The first and the last link of the next finer level, in
                // this link's direction.
                auto finer = [&](int r) {
                    const std::string a = pFiner->szPrefix + std::to_string(r);
                    const std::string c = pFiner->szPrefix + std::to_string(r + 1);
                    return bWest ? c + a : a + c;
                };
                const int iPer = level.iFine / pFiner->iFine;
                const int r0 = q * iPer;
                const int r1 = r0 + iPer - 1;
                link.vecDownLinks.push_back(LevelLink{finer(bWest ? r1 : r0), true});
                link.vecDownLinks.push_back(LevelLink{finer(bWest ? r0 : r1), true});
            }
            for (int i = 0; i < level.iFine; ++i)
            {
                const int k = bWest ? iFirst + level.iFine - 1 - i : iFirst + i;
                link.vecDownLinks.push_back(LevelLink{fineName(k), true});
            }
        }
        pFiner = &level;
    }
    return b.Take();
}

RoadNetwork DemoRoadNetwork()
{
    NetworkBuilder b;
    // Town streets: 4 x 3 junctions over the base tile and its east
    // neighbour, each street a one-way link per direction.
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 3; ++j)
            b.Node(Cell("T", i, j), 0, 0, 0.3 + 0.35 * i, 0.3 + 0.2 * j);
    }
    for (int j = 0; j < 3; ++j)
    {
        for (int i = 0; i < 3; ++i)
            b.Carriageways(Cell("T", i, j), Cell("T", i + 1, j), j == 1 ? 4 : 6, j == 1 ? 50 : 30);
    }
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 2; ++j)
            b.Carriageways(Cell("T", i, j), Cell("T", i, j + 1), 6, 30);
    }
    // The motorway: eastbound and westbound carriageways one tile row north.
    for (int k = 0; k < 5; ++k)
    {
        b.Node("E" + std::to_string(k), k - 1, 1, 0.5, 0.40);
        b.Node("W" + std::to_string(k), k - 1, 1, 0.5, 0.44);
    }
    for (int k = 0; k < 4; ++k)
    {
        b.Link("E" + std::to_string(k), "E" + std::to_string(k + 1), MotorwayAttributes(), 110);
        b.Link("W" + std::to_string(k + 1), "W" + std::to_string(k), MotorwayAttributes(), 110);
    }
    // Ramps between the town's main street and the motorway.
    b.Link("T01", "E1", RampAttributes(), 60);
    b.Link("E2", "T21", RampAttributes(), 60);
    b.Link("W2", "T21", RampAttributes(), 60);
    b.Link("T11", "W1", RampAttributes(), 60);

    // The motorway on level 11.
    b.Node("X0", -1, 1, 0.5, 0.40, 11);
    b.Node("X4", 3, 1, 0.5, 0.40, 11);
    b.Node("Y4", 3, 1, 0.5, 0.44, 11);
    b.Node("Y0", -1, 1, 0.5, 0.44, 11);
    RoadLink& east = b.Link("X0", "X4", MotorwayAttributes(), 110);
    RoadLink& west = b.Link("Y4", "Y0", MotorwayAttributes(), 110);
    for (int k = 0; k < 4; ++k)
    {
        east.vecDownLinks.push_back(LevelLink{"E" + std::to_string(k) + "E" + std::to_string(k + 1), true});
        west.vecDownLinks.push_back(LevelLink{"W" + std::to_string(4 - k) + "W" + std::to_string(3 - k), true});
    }

    // The west quarter, two tiles west of the base tile and joined to
    // nothing else, every link open both ways: the avenue Q0Q1, the
    // junction link Q1Q2, the street Q2Q3, the complex intersection Q3Q4Q5
    // and the street Q5Q6, all at 0.5 of the tile's height.
    const std::pair<const char*, double> quarter[] = {{"Q0", 0.15}, {"Q1", 0.50}, {"Q2", 0.53}, {"Q3", 0.80},
                                                      {"Q4", 0.84}, {"Q5", 0.87}, {"Q6", 0.97}};
    for (const auto& node : quarter)
        b.Node(node.first, -2, 0, node.second, 0.50);
    nds::routing::main::FixedRoadAttributeSet crossing = StreetAttributes(3);
    crossing.routingAttr.complexIntersection = true;
    for (std::size_t k = 0; k + 1 < std::size(quarter); ++k)
    {
        const bool bCrossing = k == 3 || k == 4;
        b.Link(quarter[k].first, quarter[k + 1].first, bCrossing ? crossing : StreetAttributes(3), bCrossing ? 30 : 50);
    }
    return b.Network();
}

int AddHostileRouting(MapPlan& plan, std::string& strError)
{
    RoadNetworkIds ids;
    if (BuildRoutingTiles(GridRoadNetwork(), plan, &ids, strError) != 0)
        return -1;
    using nds::common::ExternalLinkReference;
    using nds::common::LinkReferenceChoice;
    using nds::routing::main::RoutingTile;
    auto tileOf = [&](const char* szNode) -> RoutingTile& { return plan.mapRoutingTiles[ids.mapNodes[szNode].iTileId]; };

    // Tile of N11: a connected link of its centre node names external tile
    // index 999, which its external tile-id list does not hold.
    {
        RoutingTile& tile = tileOf("N11");
        (*tile.simpleIntersection)[ids.mapNodes["N11"].usIndex].connectedLinks.push_back(
            LinkReferenceChoice::External(999, 0, false));
    }
    // Tile of N00: the express link's crossed tiles name index 777 between
    // valid ones; link2TileList repeats the express link's entry with other
    // tiles (the first entry counts) and claims two entries more than it holds.
    {
        RoutingTile& tile = tileOf("N00");
        nds::routing::main::Link2TileList& list = *tile.link2TileList;
        for (nds::routing::main::Link2TileRef& ref : list.tileRef)
        {
            if (ref.linkId == ids.mapLinks["N00N30"].usIndex)
            {
                ref.extTileColl.insert(ref.extTileColl.begin() + 1, 777);
                ref.numExtTileIds = static_cast<std::uint16_t>(ref.extTileColl.size());
                nds::routing::main::Link2TileRef twin = ref;
                twin.extTileColl = {0};
                twin.numExtTileIds = 1;
                list.tileRef.push_back(twin);
                break;
            }
        }
        list.numLinks = static_cast<std::uint16_t>(list.tileRef.size() + 2);
    }
    // Tile of N12: the up-link list repeats the first entry with another up
    // link (the first counts), adds one whose up link's tile index is not in
    // the list, and claims one entry more than it holds.
    {
        RoutingTile& tile = tileOf("N12");
        nds::routing::main::RouteUpLinkList& list = *tile.routeUpLinks;
        nds::routing::main::RouteUpLinkRef twin = list.routeUpLinkRef.front();
        twin.toLink.tileExternalLinkReference.linkId = 1234;
        list.routeUpLinkRef.push_back(twin);
        nds::routing::main::RouteUpLinkRef lost = list.routeUpLinkRef.front();
        lost.fromLink.linkId = ids.mapLinks["N12N11"].usIndex;
        lost.toLink.extTileIdx = 555;
        list.routeUpLinkRef.push_back(lost);
        list.numRefs = static_cast<std::uint16_t>(list.routeUpLinkRef.size() + 1);
    }
    // Tile of X02 (level 11): the first down-link element claims more
    // references than it holds and names a tile index not in the list; the
    // list claims one element more than it holds.
    {
        RoutingTile& tile = tileOf("X02");
        nds::routing::main::RouteDownLinkList& list = *tile.routeDownLinks;
        nds::routing::main::RouteDownLinkElement& element = list.routeDownLinkElement[ids.mapLinks["X02X42"].usIndex];
        ExternalLinkReference lost;
        lost.extTileIdx = 444;
        element.toLink.insert(element.toLink.begin() + 1, lost);
        element.numRefs = static_cast<std::uint16_t>(element.toLink.size() + 3);
        list.numRouteLinks = static_cast<std::uint16_t>(list.routeDownLinkElement.size() + 1);
    }
    // Tile of N44: its routing tile BLOB is cut in the middle.
    plan.mapRoutingBlobSizes[ids.mapNodes["N44"].iTileId] = 40;
    return 0;
}

}  // namespace ndsgen
