/*
 * Joins the plan's per-tile maps into two tables by tile id, then shortens chosen BLOBs in place
 * with SQL. Only vecTileIds and mapRoutingTiles decide which rows exist, so geometry or layers
 * stored under another id are not written.
 */
#include "tools/ndsgen/RoutingWriter.h"

#include <set>

#include "NDSReader/kit/datascript/SqlStatement.h"

namespace ndsgen {

using nds::common::flexattr::attrmaps::AttributeLayer;

void WriteRoutingTables(nds::all::RoutingDatabase& db, const std::vector<int>& vecTileIds, const MapPlan& plan)
{
    // The set merges duplicates and sorts: ids 5, 3 with a planned tile 5 give the rows 3, 5.
    std::set<int> ids(vecTileIds.begin(), vecTileIds.end());
    for (const auto& entry : plan.mapRoutingTiles)
        ids.insert(entry.first);

    std::vector<nds::all::RoutingTileTableRow> routing;
    std::vector<nds::all::RoutingAuxTileTableRow> aux;
    for (int id : ids)
    {
        nds::all::RoutingTileTableRow row;
        row.id = id;
        const auto it = plan.mapRoutingTiles.find(id);
        if (it != plan.mapRoutingTiles.end())
            row.ndsData = it->second;
        routing.push_back(row);
        nds::all::RoutingAuxTileTableRow auxRow;
        auxRow.id = id;
        const auto geo = plan.mapRoutingGeoTiles.find(id);
        if (geo != plan.mapRoutingGeoTiles.end())
            auxRow.ndsData = geo->second;
        const auto adas = plan.mapAdasLayers.find(id);
        auxRow.adasAttributeLayer = adas != plan.mapAdasLayers.end() ? adas->second : AttributeLayer();
        const auto guidance = plan.mapGuidanceLayers.find(id);
        auxRow.guidanceAttributeLayer = guidance != plan.mapGuidanceLayers.end() ? guidance->second : AttributeLayer();
        aux.push_back(auxRow);
    }
    db.getRoutingTileTable().write(routing);
    db.getRoutingAuxTileTable().write(aux);

    if (plan.mapRoutingBlobSizes.empty())
        return;
    // Has to follow the writes because it edits stored rows. substr counts from 1, so size 10
    // keeps the first 10 bytes.
    datascript::SqlStatement cut(db.getConnection(),
                                 "UPDATE routingTileTable SET ndsData = substr(ndsData, 1, ?) WHERE id = ?");
    for (const auto& entry : plan.mapRoutingBlobSizes)
    {
        cut.bindInt64(1, static_cast<std::int64_t>(entry.second));
        cut.bindInt64(2, entry.first);
        cut.step();
        // A stepped SQLite statement needs a reset before it takes the next bindings.
        cut.reset();
    }
}

}  // namespace ndsgen
