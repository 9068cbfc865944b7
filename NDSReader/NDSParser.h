#pragma once

#include <map>
#include <string>
#include <vector>

#include "NDSReader/BuildingBlockInfo.h"
#include "NDSReader/NdsParameterListener.h"
#include "NDSReader/kit/nds/ProductDatabase.h"
#include "NDSReader/kit/nds/RootDatabase.h"

// Reads the tables of the NDS database set through the schema kit, passing
// its one parameter listener to every read. A process-wide singleton
// (GetSingleton4NDSParser). The reads throw what the kit throws
// (datascript::DataScriptException and its kinds).
class NDSParser
{
public:
    NDSParser();
    virtual ~NDSParser();

    // dataModelVersion of the first overallMetadataTable row. Returns 0; -1,
    // version untouched, when the table has no row.
    int ParseOverallMetadataTable(nds::all::RootDatabase& db, unsigned& uiVersion);
    // ndsDbSupplierId and ndsDbSupplierName of the first supplier row.
    // Returns 0; -1, outputs untouched, when the table has no row.
    int ParseDatabaseSupplierTable(nds::all::RootDatabase& db, signed char& cId, std::string& strName);
    // uri of the first productDbTable row. Returns 0; -1, uri untouched, when
    // the table has no row.
    int ParseProductDbTable(nds::all::RootDatabase& db, std::string& strUri);
    // Inserts every building-block row under its id; an id already present
    // keeps its first row. Returns 0.
    int ParseBuildingBlockTable(nds::all::ProductDatabase& db, std::map<short, BuildingBlockInfo>& mapBlocks);
    // Appends (buildingBlockId, uri) of every update-region row in table
    // order. Returns 0.
    int ParseUrBuildingBlockVersionTable(nds::all::ProductDatabase& db,
                                         std::vector<UrBuildingBlockVersionInfo>& vecVersions);

    nds::all::NdsParameterListener& GetParameterListener() { return m_listener; }

private:
    NDSParser(const NDSParser&) = delete;
    NDSParser& operator=(const NDSParser&) = delete;

    nds::all::NdsParameterListener m_listener;
};

// The process-wide parser, created on the first call.
NDSParser* GetSingleton4NDSParser();
