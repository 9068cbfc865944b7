#pragma once

#include <cstdint>

#include "NDSReader/kit/datascript/SqlDatabase.h"
#include "NDSReader/kit/datascript/SqlTable.h"
#include "NDSReader/kit/nds/IParameterListener.h"
#include "NDSReader/kit/nds/LaneTile.h"

namespace nds {
namespace all {

// laneTileTable: the lane building block of a tile.
struct LaneTileTableRow
{
    static constexpr const char* TABLE_NAME = "laneTileTable";
    std::int32_t id = 0;
    nds::lane::main::LaneTile ndsData;

    template <class Visitor>
    void visitColumns(Visitor& v)
    {
        v.primaryKey("id", id);
        v.column("ndsData", ndsData);
    }
    void readParameters(IParameterListener&, const datascript::SqlStatement&) {}
};

using LaneTileTable = datascript::SqlTable<LaneTileTableRow>;

// The lane building block: a map with it carries lane-level data.
class LaneDatabase : public datascript::SqlDatabase
{
public:
    LaneDatabase() : m_laneTileTable(*this) {}

    LaneTileTable& getLaneTileTable() { return m_laneTileTable; }

    // Creates every table (for writers). Throws SqliteException.
    void createSchema() { m_laneTileTable.createTable(); }

private:
    LaneTileTable m_laneTileTable;
};

}  // namespace all
}  // namespace nds
