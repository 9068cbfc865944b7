#include "tools/ndsgen/RoutingWriter.h"

#include <set>

#include "NDSReader/kit/datascript/SqlStatement.h"

namespace ndsgen {

using nds::common::flexattr::attrmaps::AttributeLayer;

void WriteRoutingTables(nds::all::RoutingDatabase& db, const std::vector<int>& vecTileIds, const MapSpec& spec)
{
    std::set<int> ids(vecTileIds.begin(), vecTileIds.end());
    for (const auto& entry : spec.mapRoutingTiles)
        ids.insert(entry.first);

    std::vector<nds::all::RoutingTileTableRow> routing;
    std::vector<nds::all::RoutingAuxTileTableRow> aux;
    for (int id : ids)
    {
        nds::all::RoutingTileTableRow row;
        row.id = id;
        const auto it = spec.mapRoutingTiles.find(id);
        if (it != spec.mapRoutingTiles.end())
            row.ndsData = it->second;
        routing.push_back(row);
        nds::all::RoutingAuxTileTableRow auxRow;
        auxRow.id = id;
        const auto geo = spec.mapRoutingGeoTiles.find(id);
        if (geo != spec.mapRoutingGeoTiles.end())
            auxRow.ndsData = geo->second;
        const auto adas = spec.mapAdasLayers.find(id);
        auxRow.adasAttributeLayer = adas != spec.mapAdasLayers.end() ? adas->second : AttributeLayer();
        const auto guidance = spec.mapGuidanceLayers.find(id);
        auxRow.guidanceAttributeLayer = guidance != spec.mapGuidanceLayers.end() ? guidance->second : AttributeLayer();
        aux.push_back(auxRow);
    }
    db.getRoutingTileTable().write(routing);
    db.getRoutingAuxTileTable().write(aux);

    if (spec.mapRoutingBlobSizes.empty())
        return;
    datascript::SqlStatement cut(db.getConnection(),
                                 "UPDATE routingTileTable SET ndsData = substr(ndsData, 1, ?) WHERE id = ?");
    for (const auto& entry : spec.mapRoutingBlobSizes)
    {
        cut.bindInt64(1, static_cast<std::int64_t>(entry.second));
        cut.bindInt64(2, entry.first);
        cut.step();
        cut.reset();
    }
}

}  // namespace ndsgen
