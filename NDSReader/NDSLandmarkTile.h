#pragma once

#include <map>
#include <memory>

#include "MapEngine/DMStore.h"
#include "MapEngine/MEMapContent.h"
#include "NDSReader/LandmarkKey.h"
#include "NDSReader/NDSBuildingBlock.h"
#include "NDSReader/NDSLandMarkMarking.h"
#include "NDSReader/NDSLandMarkSign.h"
#include "NDSReader/NDSLandmarkPole.h"
#include "NDSReader/NDSLandmarkTrafficLight.h"
#include "NDSReader/NDSLandmarkWall.h"
#include "NDSReader/kit/nds/LandmarkTile.h"

// The landmark building block of one tile: up to five raw landmark tiles (one
// per kind: sign, marking, traffic light, pole, wall) and the landmark
// records made from them, one keyed store per kind. This map encoding carries
// no landmarks yet: Parse converts nothing and the stores stay empty.
class NDSLandmarkTile : public NDSBuildingBlock
{
public:
    explicit NDSLandmarkTile(NDSTileImpl* pTile);
    // Free, then the members.
    virtual ~NDSLandmarkTile();

    // Deletes every record of the five stores and drops the raw tiles. 0.
    int Free();

    // Keep a copy of the kind's raw tile (replacing one held before). 0.
    int SetRawData4LandmarkSignTile(const nds::landmark::main::LandmarkTile& tile);
    int SetRawData4LandmarkMarkingTile(const nds::landmark::main::LandmarkTile& tile);
    int SetRawData4LandmarkTrafficLightTile(const nds::landmark::main::LandmarkTile& tile);
    int SetRawData4LandmarkPoleTile(const nds::landmark::main::LandmarkTile& tile);
    int SetRawData4LandmarkWallTile(const nds::landmark::main::LandmarkTile& tile);
    // The kind's raw tile, null when none is held.
    nds::landmark::main::LandmarkTile* GetRawData4LandmarkSignTile() { return m_pRawSign.get(); }
    nds::landmark::main::LandmarkTile* GetRawData4LandmarkMarkingTile() { return m_pRawMarking.get(); }
    nds::landmark::main::LandmarkTile* GetRawData4LandmarkTrafficLightTile() { return m_pRawTrafficLight.get(); }
    nds::landmark::main::LandmarkTile* GetRawData4LandmarkPoleTile() { return m_pRawPole.get(); }
    nds::landmark::main::LandmarkTile* GetRawData4LandmarkWallTile() { return m_pRawWall.get(); }

    // True while the kind's raw tile is absent and the application wants
    // landmarks.
    bool IsLoadSignTile(MAP_APPLICATION app) const;
    bool IsLoadMarkingTile(MAP_APPLICATION app) const;
    bool IsLoadLandmarkTrafficLightTile(MAP_APPLICATION app) const;
    bool IsLoadLandmarkPoleTile(MAP_APPLICATION app) const;
    bool IsLoadLandmarkWallTile(MAP_APPLICATION app) const;
    // The sign gate or the marking gate.
    bool IsLoadLandmark(MAP_APPLICATION app) const;

    // Converts the held raw tiles. 0.
    int Parse(MAP_APPLICATION app);

    const std::map<LandmarkKey, NDSLandMarkSign*>& GetSigns() const { return m_stSigns.GetData(); }
    // The road markings.
    const std::map<LandmarkKey, NDSLandMarkMarking*>& GetLandmarks() const { return m_stMarkings.GetData(); }
    const std::map<TileFeatureIndex, NDSLandmarkTrafficLight*>& GetTrafficLights() const
    {
        return m_stTrafficLights.GetData();
    }
    const std::map<TileFeatureIndex, NDSLandmarkPole*>& GetPoles() const { return m_stPoles.GetData(); }
    const std::map<TileFeatureIndex, NDSLandmarkWall*>& GetWalls() const { return m_stWalls.GetData(); }

    // Records by key, or null.
    NDSLandMarkSign* FindLandMarkSign(const LandmarkKey& key) const { return m_stSigns.Find(key); }
    NDSLandMarkMarking* FindLandMarkMarking(const LandmarkKey& key) const { return m_stMarkings.Find(key); }
    NDSLandmarkTrafficLight* FindLandmarkTrafficLight(const TileFeatureIndex& key) const
    {
        return m_stTrafficLights.Find(key);
    }
    NDSLandmarkPole* FindLandmarkPole(const TileFeatureIndex& key) const { return m_stPoles.Find(key); }
    NDSLandmarkWall* FindLandmarkWall(const TileFeatureIndex& key) const { return m_stWalls.Find(key); }

private:
    NDSLandmarkTile(const NDSLandmarkTile&) = delete;
    NDSLandmarkTile& operator=(const NDSLandmarkTile&) = delete;

    DMStore<LandmarkKey, NDSLandMarkSign> m_stSigns;
    DMStore<LandmarkKey, NDSLandMarkMarking> m_stMarkings;
    DMStore<TileFeatureIndex, NDSLandmarkTrafficLight> m_stTrafficLights;
    DMStore<TileFeatureIndex, NDSLandmarkPole> m_stPoles;
    DMStore<TileFeatureIndex, NDSLandmarkWall> m_stWalls;
    std::unique_ptr<nds::landmark::main::LandmarkTile> m_pRawSign;
    std::unique_ptr<nds::landmark::main::LandmarkTile> m_pRawMarking;
    std::unique_ptr<nds::landmark::main::LandmarkTile> m_pRawTrafficLight;
    std::unique_ptr<nds::landmark::main::LandmarkTile> m_pRawPole;
    std::unique_ptr<nds::landmark::main::LandmarkTile> m_pRawWall;
};
