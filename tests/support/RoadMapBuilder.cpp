#include "tests/support/RoadMapBuilder.h"

#include <stdexcept>
#include <vector>

#include "NDSReader/NdsParameterListener.h"
#include "NDSReader/kit/datascript/SqlStatement.h"
#include "NDSReader/kit/nds/RoutingDatabase.h"
#include "tools/ndsgen/RoadNetwork.h"
#include "tools/ndsgen/RoutingGeoBuilder.h"

namespace testsupport {

namespace {
constexpr double BASE_LON = 116.3;
constexpr double BASE_LAT = 39.9;

const ndsgen::RoadElementId& Find(const std::map<std::string, ndsgen::RoadElementId>& ids, const std::string& name)
{
    const auto it = ids.find(name);
    if (it == ids.end())
        throw std::out_of_range("no road element named \"" + name + "\" was written");
    return it->second;
}
}  // namespace

RoadMapBuilder& RoadMapBuilder::Node(const std::string& strName, int col, int row, double fx, double fy,
                                     signed char cLevel)
{
    double lon = 0.0;
    double lat = 0.0;
    ndsgen::GridPoint(BASE_LON, BASE_LAT, col, row, fx, fy, lon, lat);
    return NodeAt(strName, lon, lat, cLevel);
}

RoadMapBuilder& RoadMapBuilder::NodeAt(const std::string& strName, double dLon, double dLat, signed char cLevel)
{
    ndsgen::RoadNode node;
    node.strName = strName;
    node.dLon = dLon;
    node.dLat = dLat;
    node.cLevel = cLevel;
    m_network.vecNodes.push_back(node);
    return *this;
}

ndsgen::RoadLink& RoadMapBuilder::Link(const std::string& strFrom, const std::string& strTo)
{
    ndsgen::RoadLink link;
    link.strName = strFrom + strTo;
    link.strFrom = strFrom;
    link.strTo = strTo;
    link.attributes = ndsgen::StreetAttributes(5);
    link.ucAverageSpeed = 50;
    m_network.vecLinks.push_back(link);
    return m_network.vecLinks.back();
}

RoadMapBuilder& RoadMapBuilder::Road(const std::string& strPath)
{
    std::vector<std::string> names;
    std::string current;
    for (char c : strPath)
    {
        if (c == '-')
        {
            names.push_back(current);
            current.clear();
        }
        else
        {
            current += c;
        }
    }
    names.push_back(current);
    for (std::size_t i = 0; i + 1 < names.size(); ++i)
        Link(names[i], names[i + 1]);
    return *this;
}

std::unique_ptr<NdsTestMap> RoadMapBuilder::Write(const NdsTestMap::Tweak& tweak)
{
    m_ids = ndsgen::RoadNetworkIds();
    return std::make_unique<NdsTestMap>("empty", [&](ndsgen::MapPlan& plan) {
        std::string strError;
        if (ndsgen::BuildRoutingTiles(m_network, plan, &m_ids, strError) != 0 ||
            ndsgen::BuildRoutingGeoTiles(m_network, m_ids, plan, strError) != 0)
            throw std::runtime_error("road network refused: " + strError);
        if (tweak)
            tweak(plan);
    });
}

LinkKey RoadMapBuilder::LinkKeyOf(const std::string& strName) const
{
    const ndsgen::RoadElementId& id = Find(m_ids.mapLinks, strName);
    return LinkKey(id.iTileId, id.usIndex);
}

NodeKey RoadMapBuilder::NodeKeyOf(const std::string& strName) const
{
    const ndsgen::RoadElementId& id = Find(m_ids.mapNodes, strName);
    return NodeKey(id.iTileId, id.usIndex);
}

int RoadMapBuilder::TileOf(const std::string& strNodeName) const
{
    return Find(m_ids.mapNodes, strNodeName).iTileId;
}

int GridTileId(int col, int row)
{
    double lon = 0.0;
    double lat = 0.0;
    ndsgen::GridPoint(BASE_LON, BASE_LAT, col, row, 0.5, 0.5, lon, lat);
    return ndsgen::TileIdAt(lon, lat, 13);
}

namespace {

// The tile's row of a table of the map's routing database, or none.
template <class Row, class Table>
std::optional<Row> ReadRoutingRow(const NdsTestMap& map, int iTileId, Table& (nds::all::RoutingDatabase::*table)())
{
    nds::all::RoutingDatabase db;
    db.open(map.BuildingBlockPath("ROUTING.NDS"), datascript::DB_ACCESS_READONLY);
    nds::all::NdsParameterListener listener;
    std::vector<Row> rows;
    (db.*table)().readById(listener, iTileId, rows);
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

}  // namespace

std::optional<nds::routing::main::RoutingTile> ReadRoutingTile(const NdsTestMap& map, int iTileId)
{
    const auto row =
        ReadRoutingRow<nds::all::RoutingTileTableRow>(map, iTileId, &nds::all::RoutingDatabase::getRoutingTileTable);
    if (!row)
        return std::nullopt;
    return row->ndsData;
}

std::optional<nds::all::RoutingAuxTileTableRow> ReadRoutingAuxRow(const NdsTestMap& map, int iTileId)
{
    return ReadRoutingRow<nds::all::RoutingAuxTileTableRow>(map, iTileId,
                                                            &nds::all::RoutingDatabase::getRoutingAuxTileTable);
}

std::vector<int> RoutingTileIds(const NdsTestMap& map)
{
    nds::all::RoutingDatabase db;
    db.open(map.BuildingBlockPath("ROUTING.NDS"), datascript::DB_ACCESS_READONLY);
    datascript::SqlStatement select(db.getConnection(), "SELECT id FROM routingTileTable ORDER BY id");
    std::vector<int> ids;
    while (select.step())
        ids.push_back(static_cast<int>(select.getColumnInt64(0)));
    return ids;
}

std::optional<nds::routing::main::RoutingGeoTile> ReadRoutingGeoTile(const NdsTestMap& map, int iTileId)
{
    const std::optional<nds::all::RoutingAuxTileTableRow> row = ReadRoutingAuxRow(map, iTileId);
    if (!row)
        return std::nullopt;
    return row->ndsData;
}

}  // namespace testsupport
