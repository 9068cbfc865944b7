#pragma once

#include <map>
#include <memory>
#include <vector>

#include "MapModel/DMAttribute.h"
#include "MapModel/DMAttributeLists.h"
#include "MapModel/DMOwnedStore.h"
#include "MapModel/MEMapContent.h"
#include "NDSReader/AdasAttrKey.h"
#include "NDSReader/NDSBuildingBlock.h"
#include "NDSReader/NDSLaneAttributes.h"
#include "NDSReader/NDSLaneBoundaryGroup.h"
#include "NDSReader/NDSLaneGroup.h"
#include "NDSReader/NDSLaneKeys.h"
#include "NDSReader/kit/nds/LaneTile.h"

// The lane building block of one tile: the raw lane tile and what its
// attribute maps give: lane groups (with their lanes and boundary groups),
// lane-group feature references, and curvature, slope, lane-marking and
// race-track records per feature (AdasAttrKey of this tile), each record
// carrying the lane range mask that says which lanes it holds on. The lane
// layer of the map model reads the stores and then has the tile freed.
//
// Ownership: the stores own the lane groups, boundary groups, feature
// references and attribute vectors. The curvature, slope, lane-marking and
// race-track records in the vectors outlive Free, because road links and
// lane links of the map model point at them; the lane tile keeps them until
// it is destroyed with its tile container.
class NDSLaneTile : public NDSBuildingBlock
{
public:
    typedef std::map<AdasAttrKey, DMAttributeVector*> AttributeVectorMap;

    explicit NDSLaneTile(NDSTileImpl* pTile);
    // Free, then the stores and the records Free gave up.
    virtual ~NDSLaneTile();

    // Releases the lane groups, boundary groups, feature references, the
    // attribute vectors (not the records in them) and the raw lane tile,
    // and empties every store; with bKeepCurvatureSlope the curvature and
    // slope stores stay (the road links of a lane map read them). 0.
    int Free(bool bKeepCurvatureSlope = false);

    // Keeps a copy of the raw lane tile (replacing one held before). 0.
    int SetRawData4LaneTile(nds::lane::main::LaneTile tile);
    // The raw lane tile, null when none is held.
    nds::lane::main::LaneTile* GetRawData4LaneTile() { return m_pRawTile.get(); }

    // True while no raw lane tile is held and the application wants lanes.
    bool IsLoadLaneTile(MAP_APPLICATION app) const;
    // Converts the held raw lane tile: its external tile list, then its
    // attribute maps. -1 without a raw lane tile, else 0. app is not used.
    int Parse(MAP_APPLICATION app);
    // Fills the external tile ids (position in the list -> packed tile id).
    // -2, nothing changed, when they are filled already; else 0.
    int ParseExternalTileIdList(const nds::lane::main::LaneTile& tile);
    // Walks the attribute maps (maps of one feature per entry only) and
    // files what they give. Counts above the entries held, and values of
    // another kind than their code asks for, are skipped with a log line. 0.
    int ParseAttributeMaps(const nds::lane::main::LaneTile& tile);

    const DMFlatMap<unsigned short, NDSLaneGroup*>& GetLaneGroups() const { return m_stLaneGroups.GetData(); }
    const DMFlatMap<NDS_LANE_LINK_KEY, NDSLaneBoundaryGroup*>& GetLaneBoundaryGroups() const
    {
        return m_stLaneBoundaryGroups.GetData();
    }
    const DMFlatMap<AdasAttrKey, NDSLaneGroupFeatureReference*>& GetLaneGroupFeatureReferences() const
    {
        return m_stFeatureReferences.GetData();
    }
    const AttributeVectorMap& GetCurvatures() const { return m_stCurvatures.GetData(); }
    const AttributeVectorMap& GetSlops() const { return m_stSlopes.GetData(); }
    const AttributeVectorMap& GetLaneMarkings() const { return m_stLaneMarkings.GetData(); }
    const AttributeVectorMap& GetDummyLaneLinks() const { return m_stDummyLaneLinks.GetData(); }
    // The lane group with that id, or null.
    NDSLaneGroup* FindLaneGroup(const unsigned short& usId) const { return m_stLaneGroups.Find(usId); }
    NDSLaneBoundaryGroup* FindLaneBoundaryGroup(const NDS_LANE_LINK_KEY& key) const
    {
        return m_stLaneBoundaryGroups.Find(key);
    }

    // Position in the external tile list -> packed tile id.
    const std::map<unsigned short, int>& GetExternalTileIds() const { return m_mapExternalTiles; }
    // The packed tile id at that position into iTileId; false, iTileId
    // untouched, when the list has no such position.
    bool FindExternalTileId(unsigned short usIndex, int& iTileId) const;
    // Takes the boundary group over and files it under its key. A key already
    // present keeps its group; the new one is then kept aside (lane groups
    // may point at it) and released with the others. True when filed; false
    // when kept aside or null.
    bool InsertLaneBoundaryGroup(std::unique_ptr<NDSLaneBoundaryGroup> pGroup);

private:
    NDSLaneTile(const NDSLaneTile&) = delete;
    NDSLaneTile& operator=(const NDSLaneTile&) = delete;

    // Position in the block's external tile list -> packed tile id.
    std::map<unsigned short, int> m_mapExternalTiles;
    DMFlatOwnedStore<unsigned short, NDSLaneGroup> m_stLaneGroups;
    DMFlatOwnedStore<NDS_LANE_LINK_KEY, NDSLaneBoundaryGroup> m_stLaneBoundaryGroups;
    DMFlatOwnedStore<AdasAttrKey, NDSLaneGroupFeatureReference> m_stFeatureReferences;
    // Curvature, slope, lane-marking and race-track records by feature. Free
    // drops the lists; the records go with the lane tile (lane links that
    // were handed them keep reading them).
    DMAttributeLists<AdasAttrKey> m_stCurvatures;
    DMAttributeLists<AdasAttrKey> m_stSlopes;
    DMAttributeLists<AdasAttrKey> m_stLaneMarkings;
    DMAttributeLists<AdasAttrKey> m_stDummyLaneLinks;
    std::unique_ptr<nds::lane::main::LaneTile> m_pRawTile;
    // Boundary groups whose key was taken; released by Free.
    std::vector<std::unique_ptr<NDSLaneBoundaryGroup>> m_vecUnfiledBoundaryGroups;
};
