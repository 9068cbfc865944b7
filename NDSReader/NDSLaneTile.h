#pragma once

#include <map>
#include <memory>

#include "MapEngine/DMAttribute.h"
#include "MapEngine/DMStore.h"
#include "MapEngine/MEMapContent.h"
#include "NDSReader/AdasAttrKey.h"
#include "NDSReader/NDSBuildingBlock.h"
#include "NDSReader/NDSLaneGroup.h"
#include "NDSReader/kit/nds/LaneTile.h"

// The lane building block of one tile: the raw lane tile and the lane groups
// and lane attributes made from it. This map encoding carries no lane data
// yet: Parse converts nothing and the stores stay empty.
class NDSLaneTile : public NDSBuildingBlock
{
public:
    typedef std::map<AdasAttrKey, DMAttributeVector*> AttributeVectorMap;

    explicit NDSLaneTile(NDSTileImpl* pTile);
    // Free, then the stores.
    virtual ~NDSLaneTile();

    // Releases the lane groups, the attribute vectors and the raw lane tile. 0.
    int Free();

    // Keeps a copy of the raw lane tile (replacing one held before). 0.
    int SetRawData4LaneTile(const nds::lane::main::LaneTile& tile);
    // The raw lane tile, null when none is held.
    nds::lane::main::LaneTile* GetRawData4LaneTile() { return m_pRawTile.get(); }

    // True while no raw lane tile is held and the application wants lanes.
    bool IsLoadLaneTile(MAP_APPLICATION app) const;
    // Converts the held raw lane tile. 0.
    int Parse(MAP_APPLICATION app);

    const std::map<unsigned short, NDSLaneGroup*>& GetLaneGroups() const { return m_stLaneGroups.GetData(); }
    const AttributeVectorMap& GetCurvatures() const { return m_stCurvatures.GetData(); }
    const AttributeVectorMap& GetSlops() const { return m_stSlopes.GetData(); }
    const AttributeVectorMap& GetLaneMarkings() const { return m_stLaneMarkings.GetData(); }
    const AttributeVectorMap& GetDummyLaneLinks() const { return m_stDummyLaneLinks.GetData(); }
    // The lane group with that id, or null.
    NDSLaneGroup* FindLaneGroup(const unsigned short& usId) const { return m_stLaneGroups.Find(usId); }

private:
    NDSLaneTile(const NDSLaneTile&) = delete;
    NDSLaneTile& operator=(const NDSLaneTile&) = delete;

    // Position in the block's external tile list -> packed tile id.
    std::map<unsigned short, int> m_mapExternalTiles;
    DMStore<unsigned short, NDSLaneGroup> m_stLaneGroups;
    DMStore<AdasAttrKey, DMAttributeVector> m_stCurvatures;
    DMStore<AdasAttrKey, DMAttributeVector> m_stSlopes;
    DMStore<AdasAttrKey, DMAttributeVector> m_stLaneMarkings;
    DMStore<AdasAttrKey, DMAttributeVector> m_stDummyLaneLinks;
    std::unique_ptr<nds::lane::main::LaneTile> m_pRawTile;
};
