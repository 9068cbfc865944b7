#pragma once

#include <cstdint>
#include <optional>

#include "NDSReader/kit/datascript/SqlDatabase.h"
#include "NDSReader/kit/datascript/SqlTable.h"
#include "NDSReader/kit/nds/BmdTile.h"
#include "NDSReader/kit/nds/ExtRoutingTileReferences.h"
#include "NDSReader/kit/nds/IParameterListener.h"

namespace nds {
namespace all {

// bmdTileTable: the map lines of a tile and, optionally, the routing tiles
// they refer to. coordWidth is the listener's answer for the row.
struct BmdTileTableRow
{
    static constexpr const char* TABLE_NAME = "bmdTileTable";
    std::int32_t id = 0;
    nds::bmd::main::BmdTile ndsData;
    std::optional<nds::bmd::main::ExtRoutingTileReferences> extRoutingTileRefs;
    std::uint8_t coordWidth = 0;

    bool isNullExtRoutingTileRefs() const { return !extRoutingTileRefs.has_value(); }

    template <class Visitor>
    void visitColumns(Visitor& v)
    {
        v.primaryKey("id", id);
        v.column("ndsData", ndsData);
        v.column("extRoutingTileRefs", extRoutingTileRefs);
    }
    void readParameters(IParameterListener& listener, const datascript::SqlStatement& statement)
    {
        coordWidth = listener.getBmdTileTable_coordWidth(statement);
    }
};

using BmdTileTable = datascript::SqlTable<BmdTileTableRow>;

// The basic-map-display building block.
class BmdDatabase : public datascript::SqlDatabase
{
public:
    BmdDatabase() : m_bmdTileTable(*this) {}

    BmdTileTable& getBmdTileTable() { return m_bmdTileTable; }

    // Creates every table (for writers). Throws SqliteException.
    void createSchema() { m_bmdTileTable.createTable(); }

private:
    BmdTileTable m_bmdTileTable;
};

}  // namespace all
}  // namespace nds
