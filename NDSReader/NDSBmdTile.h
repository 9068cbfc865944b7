#pragma once

#include <map>
#include <memory>

#include "MapModel/DMOwnedStore.h"
#include "MapModel/MEMapContent.h"
#include "NDSReader/NDSBuildingBlock.h"
#include "NDSReader/NDSKeys.h"
#include "NDSReader/NDSMapline.h"
#include "NDSReader/NDSMaplineAttr.h"
#include "NDSReader/kit/nds/BmdTile.h"
#include "NDSReader/kit/nds/ExtRoutingTileReferences.h"

// The basic-map-display building block of one tile: the raw BMD tile and its
// external routing-tile references, and the map lines and map-line attribute
// sets made from them. One instance belongs to each tile container, which
// parses it once, for the first application that wants BMD content; the map
// model's BMD layer reads the records and clears the external flag of the
// lines route links use.
class NDSBmdTile : public NDSBuildingBlock
{
public:
    explicit NDSBmdTile(NDSTileImpl* pTile);
    // Free, then the members.
    virtual ~NDSBmdTile();

    // Deletes every attribute set, map line and raw object; the load gate
    // opens again. 0.
    int Free();
    // Drops the raw objects once the tile's BMD content is converted (the
    // tile container converts it once per tile): the load gate stays closed,
    // the converted records stay. Nothing when no raw object is held.
    void ReleaseRaw();

    // Keep a copy of the raw object (replacing one held before). 0.
    int SetRawData4BmdTile(nds::bmd::main::BmdTile tile);
    int SetRawData4BmdExtRoutingTileReferences(nds::bmd::main::ExtRoutingTileReferences refs);
    // The held objects, null when none is held.
    const nds::bmd::main::BmdTile* GetRawData4BmdTile() const { return m_pRawTile.get(); }
    const nds::bmd::main::ExtRoutingTileReferences* GetRawData4ExtRoutingTileReferences() const
    {
        return m_pRawExtRefs.get();
    }

    // True while no BMD tile is held, nor was released once converted, and
    // the application wants BMD content.
    bool IsLoadBmdTile(MAP_APPLICATION app) const;
    // Converts the held BMD tile: the external routing-tile table (when it is
    // still empty), the line attribute sets and the map lines; a key already
    // held keeps its record. Counts above the entries held are bounded and
    // lines whose points leave the NDS coordinate range are skipped, each
    // with a log line. -1 when no raw BMD tile is held, else 0.
    int Parse(MAP_APPLICATION app);

    // Position in the tile's external routing-tile list -> packed tile id.
    const std::map<unsigned short, int>& GetExternalTiles() const { return m_mapExternalTiles; }

    const DMFlatMap<LinkKey, NDSMapline*>& GetMaplines() const { return m_stMaplines.GetData(); }
    NDSMapline* FindMapline(const LinkKey& key) const { return m_stMaplines.Find(key); }
    NDSMaplineAttr* FindMaplineAttr(const RoadFixedAttrKey& key) const { return m_stMaplineAttrs.Find(key); }

private:
    NDSBmdTile(const NDSBmdTile&) = delete;
    void ParseExternalTiles();
    void ParseLineAttributes(const nds::bmd::main::LineFeatureData& lines);
    void ParseMaplines(const nds::bmd::main::LineFeatureData& lines);

    NDSBmdTile& operator=(const NDSBmdTile&) = delete;

    // Position in the external routing-tile list -> packed tile id.
    std::map<unsigned short, int> m_mapExternalTiles;
    DMFlatOwnedStore<RoadFixedAttrKey, NDSMaplineAttr> m_stMaplineAttrs;
    DMFlatOwnedStore<LinkKey, NDSMapline> m_stMaplines;
    std::unique_ptr<nds::bmd::main::ExtRoutingTileReferences> m_pRawExtRefs;
    std::unique_ptr<nds::bmd::main::BmdTile> m_pRawTile;
    bool m_bRawReleased = false;
};
