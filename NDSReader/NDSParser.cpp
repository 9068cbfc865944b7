#include "NDSReader/NDSParser.h"

#include "Common/CMSingleton.h"

NDSParser::NDSParser() = default;

NDSParser::~NDSParser() = default;

int NDSParser::ParseOverallMetadataTable(nds::all::RootDatabase& db, unsigned& uiVersion)
{
    std::vector<nds::all::OverallMetadataTableRow> rows;
    db.getOverallMetadataTable().read(m_listener, rows);
    if (rows.empty())
        return -1;
    uiVersion = rows.front().dataModelVersion;
    return 0;
}

int NDSParser::ParseDatabaseSupplierTable(nds::all::RootDatabase& db, signed char& cId, std::string& strName)
{
    std::vector<nds::all::NdsDatabaseSupplierTableRow> rows;
    db.getNdsDatabaseSupplierTable().read(m_listener, rows);
    if (rows.empty())
        return -1;
    cId = rows.front().ndsDbSupplierId;
    strName = rows.front().ndsDbSupplierName;
    return 0;
}

int NDSParser::ParseProductDbTable(nds::all::RootDatabase& db, std::string& strUri)
{
    std::vector<nds::all::ProductDbTableRow> rows;
    db.getProductDbTable().read(m_listener, rows);
    if (rows.empty())
        return -1;
    strUri = rows.front().uri;
    return 0;
}

int NDSParser::ParseBuildingBlockTable(nds::all::ProductDatabase& db, std::map<short, BuildingBlockInfo>& mapBlocks)
{
    std::vector<nds::all::BuildingBlockTableRow> rows;
    db.getBuildingBlockTable().read(m_listener, rows);
    for (const nds::all::BuildingBlockTableRow& row : rows)
    {
        BuildingBlockInfo info;
        info.sBuildingBlockId = row.buildingBlockId;
        info.strName = row.buildingBlockName;
        info.eType = row.buildingBlockType;
        mapBlocks.emplace(info.sBuildingBlockId, info);
    }
    return 0;
}

int NDSParser::ParseUrBuildingBlockVersionTable(nds::all::ProductDatabase& db,
                                                std::vector<UrBuildingBlockVersionInfo>& vecVersions)
{
    std::vector<nds::all::UrBuildingBlockVersionTableRow> rows;
    db.getUrBuildingBlockVersionTable().read(m_listener, rows);
    for (const nds::all::UrBuildingBlockVersionTableRow& row : rows)
    {
        UrBuildingBlockVersionInfo info;
        info.sBuildingBlockId = row.buildingBlockId;
        info.strUri = row.uri;
        vecVersions.push_back(info);
    }
    return 0;
}

NDSParser* GetSingleton4NDSParser()
{
    static CMSingleton<NDSParser> s_singleton;
    return s_singleton.GetSingletonInstance();
}
