#pragma once

#include <cstdint>
#include <string>

#include "NDSReader/kit/datascript/SqlDatabase.h"
#include "NDSReader/kit/datascript/SqlTable.h"
#include "NDSReader/kit/nds/BuildingBlockType.h"
#include "NDSReader/kit/nds/IParameterListener.h"

namespace nds {
namespace all {

// buildingBlockTable: the building blocks of the product and their kinds.
// The id is not a key of the table: a map may list one id twice.
struct BuildingBlockTableRow
{
    static constexpr const char* TABLE_NAME = "buildingBlockTable";
    std::int16_t buildingBlockId = 0;
    std::string buildingBlockName;
    nds::common::BuildingBlockType buildingBlockType = nds::common::BuildingBlockType::SHARED_DATA;

    template <class Visitor>
    void visitColumns(Visitor& v)
    {
        v.column("buildingBlockId", buildingBlockId);
        v.column("buildingBlockName", buildingBlockName);
        v.column("buildingBlockType", buildingBlockType);
    }
    void readParameters(IParameterListener&, const datascript::SqlStatement&) {}
};

// urBuildingBlockVersionTable: the database file of a building block in an
// update region, as a file name below the product directory. buildingBlockId
// is the third selected column; buildingBlockType is no column but the
// listener's answer for the row.
struct UrBuildingBlockVersionTableRow
{
    static constexpr const char* TABLE_NAME = "urBuildingBlockVersionTable";
    std::int32_t urId = 0;
    std::uint32_t versionId = 0;
    std::int16_t buildingBlockId = 0;
    std::string uri;
    nds::common::BuildingBlockType buildingBlockType = nds::common::BuildingBlockType::SHARED_DATA;

    template <class Visitor>
    void visitColumns(Visitor& v)
    {
        v.column("urId", urId);
        v.column("versionId", versionId);
        v.column("buildingBlockId", buildingBlockId);
        v.column("uri", uri);
    }
    void readParameters(IParameterListener& listener, const datascript::SqlStatement& statement)
    {
        buildingBlockType = listener.getUrBuildingBlockVersionTable_buildingBlockType(statement);
    }
};

using BuildingBlockTable = datascript::SqlTable<BuildingBlockTableRow>;
using UrBuildingBlockVersionTable = datascript::SqlTable<UrBuildingBlockVersionTableRow>;

// The product database: which building blocks the product has and where
// their databases are.
class ProductDatabase : public datascript::SqlDatabase
{
public:
    ProductDatabase() : m_buildingBlockTable(*this), m_urBuildingBlockVersionTable(*this) {}

    BuildingBlockTable& getBuildingBlockTable() { return m_buildingBlockTable; }
    UrBuildingBlockVersionTable& getUrBuildingBlockVersionTable() { return m_urBuildingBlockVersionTable; }

    // Creates every table (for writers). Throws SqliteException.
    void createSchema()
    {
        m_buildingBlockTable.createTable();
        m_urBuildingBlockVersionTable.createTable();
    }

private:
    BuildingBlockTable m_buildingBlockTable;
    UrBuildingBlockVersionTable m_urBuildingBlockVersionTable;
};

}  // namespace all
}  // namespace nds
