/*
 * Maps five SQLite tables of landmark tiles to C++ and gathers them in one database object. A
 * common row struct holds the columns, and a small derived struct per kind adds the table name,
 * which makes each table a type of its own. The database hands itself to its tables on
 * construction; callers then reach rows through the table getters, and a writer creates the schema
 * before it stores tiles.
 */
#pragma once

#include <cstdint>

#include "NDSReader/kit/datascript/SqlDatabase.h"
#include "NDSReader/kit/datascript/SqlTable.h"
#include "NDSReader/kit/nds/IParameterListener.h"
#include "NDSReader/kit/nds/LandmarkTile.h"

namespace nds {
namespace all {

// The columns shared by the five landmark tile tables: one landmark tile of
// the table's kind per packed tile id.
struct LandmarkTileTableRow
{
    std::int32_t id = 0;
    std::uint32_t versionId = 0;
    std::uint32_t lastConfirmedVersionId = 0;
    // The row has no column for the kind of landmark: that comes from the table, so keep the
    // derived row type when passing rows on.
    nds::landmark::main::LandmarkTile landmarkTile;

    // All five row types inherit this list, so a column added, renamed or moved here changes every
    // landmark table at once.
    template <class Visitor>
    void visitColumns(Visitor& v)
    {
        v.primaryKey("id", id);
        v.column("versionId", versionId);
        v.column("lastConfirmedVersionId", lastConfirmedVersionId);
        v.column("landmarkTile", landmarkTile);
    }
    // Landmark rows take no parameter from the listener, unlike the coordWidth of a BMD tile row.
    void readParameters(IParameterListener&, const datascript::SqlStatement&) {}
};

struct LandmarkSignTileTableRow : LandmarkTileTableRow
{
    static constexpr const char* TABLE_NAME = "landmarkSignTileTable";
};
struct LandmarkMarkingTileTableRow : LandmarkTileTableRow
{
    static constexpr const char* TABLE_NAME = "landmarkMarkingTileTable";
};
struct LandmarkTrafficLightTileTableRow : LandmarkTileTableRow
{
    static constexpr const char* TABLE_NAME = "landmarkTrafficLightTileTable";
};
struct LandmarkPoleTileTableRow : LandmarkTileTableRow
{
    static constexpr const char* TABLE_NAME = "landmarkPoleTileTable";
};
struct LandmarkWallTileTableRow : LandmarkTileTableRow
{
    static constexpr const char* TABLE_NAME = "landmarkWallTileTable";
};

using LandmarkSignTileTable = datascript::SqlTable<LandmarkSignTileTableRow>;
using LandmarkMarkingTileTable = datascript::SqlTable<LandmarkMarkingTileTableRow>;
using LandmarkTrafficLightTileTable = datascript::SqlTable<LandmarkTrafficLightTileTableRow>;
using LandmarkPoleTileTable = datascript::SqlTable<LandmarkPoleTileTableRow>;
using LandmarkWallTileTable = datascript::SqlTable<LandmarkWallTileTableRow>;

// The landmark building block: signs, road markings, traffic lights, poles
// and walls, one table per kind.
class LandmarkDatabase : public datascript::SqlDatabase
{
public:
    // The SqlDatabase base is complete before any member is built, so the tables can be given
    // *this here.
    LandmarkDatabase()
        : m_signTable(*this), m_markingTable(*this), m_trafficLightTable(*this), m_poleTable(*this),
          m_wallTable(*this)
    {
    }

    // The reference points into this object and must not outlive it.
    LandmarkSignTileTable& getLandmarkSignTileTable() { return m_signTable; }
    LandmarkMarkingTileTable& getLandmarkMarkingTileTable() { return m_markingTable; }
    LandmarkTrafficLightTileTable& getLandmarkTrafficLightTileTable() { return m_trafficLightTable; }
    LandmarkPoleTileTable& getLandmarkPoleTileTable() { return m_poleTable; }
    LandmarkWallTileTable& getLandmarkWallTileTable() { return m_wallTable; }

    // Creates every table (for writers). Throws SqliteException.
    void createSchema()
    {
        // An exception from one call skips the tables after it.
        m_signTable.createTable();
        m_markingTable.createTable();
        m_trafficLightTable.createTable();
        m_poleTable.createTable();
        m_wallTable.createTable();
    }

private:
    // Members are destroyed before the base class, so the SqlDatabase part outlives its tables.
    LandmarkSignTileTable m_signTable;
    LandmarkMarkingTileTable m_markingTable;
    LandmarkTrafficLightTileTable m_trafficLightTable;
    LandmarkPoleTileTable m_poleTable;
    LandmarkWallTileTable m_wallTable;
};

}  // namespace all
}  // namespace nds
