#include "MapSync/MSTileContentCheck.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "NDSReader/kit/datascript/BlobCodec.h"
#include "NDSReader/kit/datascript/SqlTable.h"
#include "NDSReader/kit/nds/LandmarkDatabase.h"
#include "NDSReader/kit/nds/LaneDatabase.h"
#include "NDSReader/kit/nds/RoutingDatabase.h"

namespace {

// A column the map reader decodes: its table, its name, whether the reader
// takes NULL there (an absent layer), and the decoding of its record.
struct DecodedColumn
{
    const char* szTable;
    const char* szColumn;
    bool bNullable;
    // True when the BLOB decodes whole as the column's record; otherwise
    // false with the kit's reason (field path and byte offset) in strWhy.
    bool (*pDecode)(const std::uint8_t* pData, std::size_t nSize, std::string& strWhy);
};

template <class Record>
bool DecodeAs(const std::uint8_t* pData, std::size_t nSize, std::string& strWhy)
{
    Record record;
    return datascript::tryDecodeBlob(pData, nSize, record, &strWhy);
}

// Collects the BLOB columns of a row type from its one column list, as the
// kit's table reads them (datascript::ColumnKind): a record in the kit's
// encoding, decoded whole. The parameters the reader asks its listener for
// (a routing tile's coordWidth) are no column and take no part in decoding.
template <class Row>
struct BlobColumnCollector
{
    std::vector<DecodedColumn>& vecColumns;

    template <class T>
    void primaryKey(const char*, T&)
    {
    }
    template <class T>
    void column(const char* szName, T&)
    {
        using Kind = datascript::ColumnKind<T>;
        if constexpr (Kind::blob)
            vecColumns.push_back({Row::TABLE_NAME, szName, Kind::nullable, &DecodeAs<typename Kind::Value>});
    }
};

template <class... Rows>
std::vector<DecodedColumn> BlobColumnsOf()
{
    std::vector<DecodedColumn> vecColumns;
    auto collect = [&vecColumns](auto row) {
        BlobColumnCollector<decltype(row)> collector{vecColumns};
        row.visitColumns(collector);
    };
    (collect(Rows()), ...);
    return vecColumns;
}

// The columns the map reader decodes in the building block strTarget, told
// by its file name; none for other files.
std::vector<DecodedColumn> DecodedColumnsOf(const std::string& strTarget)
{
    const size_t nSlash = strTarget.rfind('/');
    const std::string strFile = nSlash == std::string::npos ? strTarget : strTarget.substr(nSlash + 1);
    if (strFile == "ROUTING.NDS")
        return BlobColumnsOf<nds::all::RoutingTileTableRow, nds::all::RoutingAuxTileTableRow>();
    if (strFile == "LANE.NDS")
        return BlobColumnsOf<nds::all::LaneTileTableRow>();
    if (strFile == "LANDMARK.NDS")
        return BlobColumnsOf<nds::all::LandmarkSignTileTableRow, nds::all::LandmarkMarkingTileTableRow,
                             nds::all::LandmarkTrafficLightTileTableRow, nds::all::LandmarkPoleTileTableRow,
                             nds::all::LandmarkWallTileTableRow>();
    return {};
}

// The table a data table updates, as RBU reads its name: "data", any
// digits, "_" and the table's name (not empty); empty for other names.
std::string UpdatedTableOf(const std::string& strName)
{
    if (strName.size() <= 4 || strName.compare(0, 4, "data") != 0)
        return std::string();
    size_t i = 4;
    while (i < strName.size() && strName[i] >= '0' && strName[i] <= '9')
        ++i;
    if (i + 1 >= strName.size() || strName[i] != '_')
        return std::string();
    return strName.substr(i + 1);
}

struct FinalizeStmt
{
    void operator()(sqlite3_stmt* pStmt) const { sqlite3_finalize(pStmt); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

struct CloseDb
{
    void operator()(sqlite3* pDb) const { sqlite3_close_v2(pDb); }
};

// A decoded column found in a data table: the column's position in the
// table's rows and in the rbu_control text.
struct FoundColumn
{
    const DecodedColumn* pColumn;
    int iColumn;
    int iMaskPosition;
};

// The row a refusal names: the tile of its id.
std::string RowOf(sqlite3_stmt* pStmt, int iId)
{
    if (iId < 0)
        return "of a row without an id";
    if (sqlite3_column_type(pStmt, iId) != SQLITE_INTEGER)
        return "of a row whose id is no integer";
    return "of tile " + std::to_string(sqlite3_column_int64(pStmt, iId));
}

// What is wrong with the value a row writes into a decoded column; empty
// when the map reader takes it.
std::string FaultOf(sqlite3_stmt* pStmt, const FoundColumn& stFound)
{
    switch (sqlite3_column_type(pStmt, stFound.iColumn))
    {
    case SQLITE_NULL:
        return stFound.pColumn->bNullable ? std::string() : "is NULL";
    case SQLITE_BLOB:
        break;
    default:
        return "is no BLOB";
    }
    static const std::uint8_t NO_BYTES[1] = {0};
    const void* pBlob = sqlite3_column_blob(pStmt, stFound.iColumn);
    const int nBytes = sqlite3_column_bytes(pStmt, stFound.iColumn);
    const std::uint8_t* pData = pBlob != nullptr ? static_cast<const std::uint8_t*>(pBlob) : NO_BYTES;
    std::string strWhy;
    if (stFound.pColumn->pDecode(pData, static_cast<std::size_t>(nBytes), strWhy))
        return std::string();
    return "does not decode as its record (" + strWhy + ")";
}

// Checks the rows of one data table against the decoded columns of the table
// it updates (see MS_CheckTileContent).
int CheckDataTable(sqlite3* pDb, const std::string& strDataTable, const std::string& strTable,
                   const std::vector<const DecodedColumn*>& vecColumns, std::string& strWhy)
{
    char* szSql = sqlite3_mprintf("SELECT * FROM \"%w\"", strDataTable.c_str());
    if (szSql == nullptr)
    {
        strWhy = "out of memory";
        return SQLITE_NOMEM;
    }
    sqlite3_stmt* pRaw = nullptr;
    int rc = sqlite3_prepare_v2(pDb, szSql, -1, &pRaw, nullptr);
    sqlite3_free(szSql);
    StmtPtr stmt(pRaw);
    if (rc != SQLITE_OK)
    {
        strWhy = strDataTable + " cannot be read: " + sqlite3_errmsg(pDb);
        return rc;
    }
    // RBU's columns: those not named "rbu_..." are the table's, and the
    // rbu_control text has one character per such column, in this order.
    int iControl = -1;
    int iId = -1;
    int nMaskLength = 0;
    std::vector<FoundColumn> vecFound;
    for (int i = 0; i < sqlite3_column_count(pRaw); ++i)
    {
        const char* szName = sqlite3_column_name(pRaw, i);
        if (szName == nullptr)
        {
            strWhy = "out of memory";
            return SQLITE_NOMEM;
        }
        if (sqlite3_strnicmp(szName, "rbu_", 4) == 0)
        {
            if (sqlite3_stricmp(szName, "rbu_control") == 0)
                iControl = i;
            continue;
        }
        if (sqlite3_stricmp(szName, "id") == 0)
            iId = i;
        for (const DecodedColumn* pColumn : vecColumns)
        {
            if (sqlite3_stricmp(szName, pColumn->szColumn) == 0)
                vecFound.push_back({pColumn, i, nMaskLength});
        }
        ++nMaskLength;
    }
    if (vecFound.empty() || iControl < 0)
        return SQLITE_OK;  // nothing written into a decoded column, or nothing written at all
    while ((rc = sqlite3_step(pRaw)) == SQLITE_ROW)
    {
        // What RBU writes for the row's rbu_control (its integer read as a
        // C int, as RBU reads it); a control it refuses writes nothing.
        const char* szMask = nullptr;
        const int iControlType = sqlite3_column_type(pRaw, iControl);
        if (iControlType == SQLITE_INTEGER)
        {
            const int iKind = sqlite3_column_int(pRaw, iControl);
            if (iKind != 0 && iKind != 2)
                continue;
        }
        else if (iControlType == SQLITE_TEXT)
        {
            szMask = reinterpret_cast<const char*>(sqlite3_column_text(pRaw, iControl));
            if (szMask == nullptr)
            {
                strWhy = "out of memory";
                return SQLITE_NOMEM;
            }
            if (std::strlen(szMask) != static_cast<size_t>(nMaskLength))
                continue;
        }
        else
            continue;
        for (const FoundColumn& stFound : vecFound)
        {
            const char c = szMask == nullptr ? 'x' : szMask[stFound.iMaskPosition];
            std::string strFault;
            if (c == 'd' || c == 'f')
                strFault = "is changed by a delta, which cannot be checked before it is written";
            else if (c == 'x')
                strFault = FaultOf(pRaw, stFound);
            if (!strFault.empty())
            {
                strWhy = strTable + "." + stFound.pColumn->szColumn + " " + RowOf(pRaw, iId) + " (in " + strDataTable +
                         ") " + strFault;
                return SQLITE_CONSTRAINT;
            }
        }
    }
    if (rc != SQLITE_DONE)
    {
        strWhy = strDataTable + " cannot be read: " + sqlite3_errmsg(pDb);
        return rc;
    }
    return SQLITE_OK;
}

}  // namespace

int MS_CheckTileContent(sqlite3* pUpdate, const std::string& strTarget, std::string& strWhy)
{
    strWhy.clear();
    const std::vector<DecodedColumn> vecColumns = DecodedColumnsOf(strTarget);
    if (vecColumns.empty())
        return SQLITE_OK;
    // The data tables as RBU finds them: tables and views. A table name in
    // SQL ignores ASCII case.
    struct DataTable
    {
        std::string strName;
        std::string strTable;
        bool bStored;  // an ordinary table, not a view or virtual table
        std::vector<const DecodedColumn*> vecColumns;
    };
    std::vector<DataTable> vecTables;
    sqlite3_stmt* pRaw = nullptr;
    int rc = sqlite3_prepare_v2(pUpdate,
                                "SELECT name, type = 'table' AND rootpage > 0 FROM sqlite_schema "
                                "WHERE type IN ('table', 'view') ORDER BY name",
                                -1, &pRaw, nullptr);
    StmtPtr stmt(pRaw);
    while (rc == SQLITE_OK && sqlite3_step(pRaw) == SQLITE_ROW)
    {
        const unsigned char* szName = sqlite3_column_text(pRaw, 0);
        DataTable stTable;
        stTable.strName = szName != nullptr ? reinterpret_cast<const char*>(szName) : "";
        stTable.strTable = UpdatedTableOf(stTable.strName);
        stTable.bStored = sqlite3_column_int(pRaw, 1) != 0;
        for (const DecodedColumn& stColumn : vecColumns)
        {
            if (!stTable.strTable.empty() && sqlite3_stricmp(stTable.strTable.c_str(), stColumn.szTable) == 0)
                stTable.vecColumns.push_back(&stColumn);
        }
        if (!stTable.vecColumns.empty())
            vecTables.push_back(stTable);
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_reset(pRaw);
    if (rc != SQLITE_OK)
    {
        strWhy = std::string("the update's tables cannot be read: ") + sqlite3_errmsg(pUpdate);
        return rc;
    }
    stmt.reset();
    for (const DataTable& stTable : vecTables)
    {
        if (!stTable.bStored)
        {
            strWhy = stTable.strName + " (for " + stTable.strTable +
                     ") is a view or virtual table, whose rows cannot be checked before they are written";
            return SQLITE_CONSTRAINT;
        }
        rc = CheckDataTable(pUpdate, stTable.strName, stTable.vecColumns.front()->szTable, stTable.vecColumns, strWhy);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

int MS_CheckTileContentFile(const std::string& strRbu, const std::string& strTarget, std::string& strWhy)
{
    strWhy.clear();
    if (DecodedColumnsOf(strTarget).empty())
        return SQLITE_OK;
    sqlite3* pRaw = nullptr;
    const int rc = sqlite3_open_v2(strRbu.c_str(), &pRaw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    std::unique_ptr<sqlite3, CloseDb> db(pRaw);
    if (rc != SQLITE_OK)
    {
        strWhy = std::string("update database cannot be opened: ") +
                 (pRaw != nullptr ? sqlite3_errmsg(pRaw) : "out of memory");
        return rc;
    }
    sqlite3_db_config(pRaw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(pRaw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    return MS_CheckTileContent(pRaw, strTarget, strWhy);
}
