#pragma once

#include <map>
#include <memory>

#include "MapModel/DMOwnedStore.h"
#include "MapModel/MEMapContent.h"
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
// records made from them, one keyed store per kind, owning its records.
// Parsing walks a raw tile's attribute maps: every landmark of the kind's
// landmark lists becomes a record keyed (this tile, n), n counting 0, 1, 2
// ... per kind in walk order, referring to the entry's link or road geo line
// of this tile, its position in NDS units; a lane range mask (and, for signs,
// a sign position) of the entry goes to the records the entry made before it.
// Damaged counts are bounded by the lists they count and values of the wrong
// kind are skipped; each walk logs what it skipped. No lock of its own.
class NDSLandmarkTile : public NDSBuildingBlock
{
public:
    explicit NDSLandmarkTile(NDSTileImpl* pTile);
    // Free, then the members.
    virtual ~NDSLandmarkTile();

    // Deletes every record of the five stores and drops the raw tiles; the
    // load gates open again. 0.
    int Free();
    // Drops the raw tiles once the tile's landmarks are converted (the tile
    // container converts them once per tile): the five load gates stay
    // closed, the converted records stay. Nothing when no raw tile is held.
    void ReleaseRaw();

    // Keep a copy of the kind's raw tile (replacing one held before). 0.
    int SetRawData4LandmarkSignTile(nds::landmark::main::LandmarkTile tile);
    int SetRawData4LandmarkMarkingTile(nds::landmark::main::LandmarkTile tile);
    int SetRawData4LandmarkTrafficLightTile(nds::landmark::main::LandmarkTile tile);
    int SetRawData4LandmarkPoleTile(nds::landmark::main::LandmarkTile tile);
    int SetRawData4LandmarkWallTile(nds::landmark::main::LandmarkTile tile);
    // The kind's raw tile, null when none is held.
    nds::landmark::main::LandmarkTile* GetRawData4LandmarkSignTile() { return m_pRawSign.get(); }
    nds::landmark::main::LandmarkTile* GetRawData4LandmarkMarkingTile() { return m_pRawMarking.get(); }
    nds::landmark::main::LandmarkTile* GetRawData4LandmarkTrafficLightTile() { return m_pRawTrafficLight.get(); }
    nds::landmark::main::LandmarkTile* GetRawData4LandmarkPoleTile() { return m_pRawPole.get(); }
    nds::landmark::main::LandmarkTile* GetRawData4LandmarkWallTile() { return m_pRawWall.get(); }

    // True while the kind's raw tile is absent, the raw tiles were not
    // released once converted, and the application wants landmarks.
    bool IsLoadSignTile(MAP_APPLICATION app) const;
    bool IsLoadMarkingTile(MAP_APPLICATION app) const;
    bool IsLoadLandmarkTrafficLightTile(MAP_APPLICATION app) const;
    bool IsLoadLandmarkPoleTile(MAP_APPLICATION app) const;
    bool IsLoadLandmarkWallTile(MAP_APPLICATION app) const;
    // The sign gate or the marking gate.
    bool IsLoadLandmark(MAP_APPLICATION app) const;

    // ParseSign, ParseMarking, ParseTrafficLight, ParsePole, ParseWall in
    // this order; the application is not used. 0.
    int Parse(MAP_APPLICATION app);
    // The walk of one kind's raw tile into its store: -1 without the kind's
    // raw tile, else 0. A record whose key is taken (a second walk, or more
    // than 65536 records of a kind) is not stored.
    int ParseSign();
    int ParseMarking();
    int ParseTrafficLight();
    int ParsePole();
    int ParseWall();

    const DMFlatMap<LandmarkKey, NDSLandMarkSign*>& GetSigns() const { return m_stSigns.GetData(); }
    // The road markings.
    const DMFlatMap<LandmarkKey, NDSLandMarkMarking*>& GetLandmarks() const { return m_stMarkings.GetData(); }
    const DMFlatMap<TileFeatureIndex, NDSLandmarkTrafficLight*>& GetTrafficLights() const
    {
        return m_stTrafficLights.GetData();
    }
    const DMFlatMap<TileFeatureIndex, NDSLandmarkPole*>& GetPoles() const { return m_stPoles.GetData(); }
    const DMFlatMap<TileFeatureIndex, NDSLandmarkWall*>& GetWalls() const { return m_stWalls.GetData(); }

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

    template <class Record, class Key>
    int Walk(const nds::landmark::main::LandmarkTile* pRaw, DMFlatOwnedStore<Key, Record>& store);

    DMFlatOwnedStore<LandmarkKey, NDSLandMarkSign> m_stSigns;
    DMFlatOwnedStore<LandmarkKey, NDSLandMarkMarking> m_stMarkings;
    DMFlatOwnedStore<TileFeatureIndex, NDSLandmarkTrafficLight> m_stTrafficLights;
    DMFlatOwnedStore<TileFeatureIndex, NDSLandmarkPole> m_stPoles;
    DMFlatOwnedStore<TileFeatureIndex, NDSLandmarkWall> m_stWalls;
    std::unique_ptr<nds::landmark::main::LandmarkTile> m_pRawSign;
    std::unique_ptr<nds::landmark::main::LandmarkTile> m_pRawMarking;
    std::unique_ptr<nds::landmark::main::LandmarkTile> m_pRawTrafficLight;
    std::unique_ptr<nds::landmark::main::LandmarkTile> m_pRawPole;
    std::unique_ptr<nds::landmark::main::LandmarkTile> m_pRawWall;
    bool m_bRawReleased = false;
};
