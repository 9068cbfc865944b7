#pragma once

#include <cstdint>
#include <string>

#include "NDSReader/kit/datascript/SqlDatabase.h"
#include "NDSReader/kit/datascript/SqlTable.h"
#include "NDSReader/kit/nds/IParameterListener.h"

namespace nds {
namespace all {

// overallMetadataTable: the version of the data model the map follows.
struct OverallMetadataTableRow
{
    static constexpr const char* TABLE_NAME = "overallMetadataTable";
    std::uint32_t dataModelVersion = 0;

    template <class Visitor>
    void visitColumns(Visitor& v)
    {
        v.column("dataModelVersion", dataModelVersion);
    }
    void readParameters(IParameterListener&, const datascript::SqlStatement&) {}
};

// ndsDatabaseSupplierTable: who made the map.
struct NdsDatabaseSupplierTableRow
{
    static constexpr const char* TABLE_NAME = "ndsDatabaseSupplierTable";
    std::int8_t ndsDbSupplierId = 0;
    std::string ndsDbSupplierName;

    template <class Visitor>
    void visitColumns(Visitor& v)
    {
        v.column("ndsDbSupplierId", ndsDbSupplierId);
        v.column("ndsDbSupplierName", ndsDbSupplierName);
    }
    void readParameters(IParameterListener&, const datascript::SqlStatement&) {}
};

// productDbTable: the product database, as a file name in the map directory.
struct ProductDbTableRow
{
    static constexpr const char* TABLE_NAME = "productDbTable";
    std::string uri;

    template <class Visitor>
    void visitColumns(Visitor& v)
    {
        v.column("uri", uri);
    }
    void readParameters(IParameterListener&, const datascript::SqlStatement&) {}
};

using OverallMetadataTable = datascript::SqlTable<OverallMetadataTableRow>;
using NdsDatabaseSupplierTable = datascript::SqlTable<NdsDatabaseSupplierTableRow>;
using ProductDbTable = datascript::SqlTable<ProductDbTableRow>;

// ROOT.NDS: the entry of a database set, naming its product database.
class RootDatabase : public datascript::SqlDatabase
{
public:
    RootDatabase() : m_overallMetadataTable(*this), m_ndsDatabaseSupplierTable(*this), m_productDbTable(*this) {}

    OverallMetadataTable& getOverallMetadataTable() { return m_overallMetadataTable; }
    NdsDatabaseSupplierTable& getNdsDatabaseSupplierTable() { return m_ndsDatabaseSupplierTable; }
    ProductDbTable& getProductDbTable() { return m_productDbTable; }

    // Creates every table (for writers). Throws SqliteException.
    void createSchema()
    {
        m_overallMetadataTable.createTable();
        m_ndsDatabaseSupplierTable.createTable();
        m_productDbTable.createTable();
    }

private:
    OverallMetadataTable m_overallMetadataTable;
    NdsDatabaseSupplierTable m_ndsDatabaseSupplierTable;
    ProductDbTable m_productDbTable;
};

}  // namespace all
}  // namespace nds
