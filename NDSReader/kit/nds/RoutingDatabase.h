#pragma once

#include <cstdint>
#include <optional>

#include "NDSReader/kit/datascript/SqlDatabase.h"
#include "NDSReader/kit/datascript/SqlTable.h"
#include "NDSReader/kit/nds/AttributeLayer.h"
#include "NDSReader/kit/nds/IParameterListener.h"
#include "NDSReader/kit/nds/RoutingGeoTile.h"
#include "NDSReader/kit/nds/RoutingTile.h"

namespace nds {
namespace all {

// routingTileTable: one routing tile per packed tile id. coordWidth is no
// column but the listener's answer for the row.
struct RoutingTileTableRow
{
    static constexpr const char* TABLE_NAME = "routingTileTable";
    std::int32_t id = 0;
    nds::routing::main::RoutingTile ndsData;
    std::uint8_t coordWidth = 0;

    template <class Visitor>
    void visitColumns(Visitor& v)
    {
        v.primaryKey("id", id);
        v.column("ndsData", ndsData);
    }
    void readParameters(IParameterListener& listener, const datascript::SqlStatement& statement)
    {
        coordWidth = listener.getRoutingTileTable_coordWidth(statement);
    }
};

// routingAuxTileTable: the routing geometry of a tile and its optional ADAS
// and guidance attribute layers. coordWidth is the listener's answer.
struct RoutingAuxTileTableRow
{
    static constexpr const char* TABLE_NAME = "routingAuxTileTable";
    std::int32_t id = 0;
    nds::routing::main::RoutingGeoTile ndsData;
    std::optional<nds::common::flexattr::attrmaps::AttributeLayer> adasAttributeLayer;
    std::optional<nds::common::flexattr::attrmaps::AttributeLayer> guidanceAttributeLayer;
    std::uint8_t coordWidth = 0;

    bool isNullAdasAttributeLayer() const { return !adasAttributeLayer.has_value(); }
    bool isNullGuidanceAttributeLayer() const { return !guidanceAttributeLayer.has_value(); }

    template <class Visitor>
    void visitColumns(Visitor& v)
    {
        v.primaryKey("id", id);
        v.column("ndsData", ndsData);
        v.column("adasAttributeLayer", adasAttributeLayer);
        v.column("guidanceAttributeLayer", guidanceAttributeLayer);
    }
    void readParameters(IParameterListener& listener, const datascript::SqlStatement& statement)
    {
        coordWidth = listener.getRoutingAuxTileTable_coordWidth(statement);
    }
};

using RoutingTileTable = datascript::SqlTable<RoutingTileTableRow>;
using RoutingAuxTileTable = datascript::SqlTable<RoutingAuxTileTableRow>;

// The routing building block.
class RoutingDatabase : public datascript::SqlDatabase
{
public:
    RoutingDatabase() : m_routingTileTable(*this), m_routingAuxTileTable(*this) {}

    RoutingTileTable& getRoutingTileTable() { return m_routingTileTable; }
    RoutingAuxTileTable& getRoutingAuxTileTable() { return m_routingAuxTileTable; }

    // Creates every table (for writers). Throws SqliteException.
    void createSchema()
    {
        m_routingTileTable.createTable();
        m_routingAuxTileTable.createTable();
    }

private:
    RoutingTileTable m_routingTileTable;
    RoutingAuxTileTable m_routingAuxTileTable;
};

}  // namespace all
}  // namespace nds
