#pragma once

#include <map>

#include "Common/CMRect.h"
#include "MapEngine/CMReferencedPointer.h"
#include "MapEngine/MEMapContent.h"
#include "MapEngine/MEMapKey.h"

class DMMapScene;
class MELink;
class MENode;
class METile;
class NDSTileImpl;

// One scene's handle on a shared map tile. The stub holds one reference on
// its METile: the first stub of a tile makes the count, every further stub
// is a copy of an existing one and adds one, and the last stub deleted
// deletes the tile with its NDSTileImpl. Stubs are created and deleted only
// by the data manager under its mutex (the count is a plain integer).
class METileStub
{
public:
    // Takes the tile into a new holder (count 1). MAP_APP_NONE, no scene.
    explicit METileStub(METile* pTile);
    // Shares the other stub's tile and adds one reference (a null other
    // gives a stub without a tile). MAP_APP_NONE, no scene.
    explicit METileStub(METileStub* pOther);
    // Releases the reference; the last one deletes the tile.
    ~METileStub();

    // The shared tile (GetTileImpl and GetMeTile give the same METile).
    METile* GetTileImpl() const { return m_refTile.GetReferencedObject(); }
    METile* GetMeTile() const { return m_refTile.GetReferencedObject(); }
    // The tile's parsed NDS records; null without a tile.
    NDSTileImpl* GetNdsTile() const;
    // The packed tile id of the tile; 0 without a tile.
    int GetKey() const;
    // The tile's box in NDS units (an empty box without a tile).
    CMRect GetBox() const;
    // How many stubs share the tile (this one included).
    unsigned int GetReferenceCount() const { return m_refTile.GetReferenceCount(); }

    // The tile's links and nodes, and the object with a key or null.
    const std::map<GeoLineKey, MELink*>& GetLinks() const;
    const std::map<ME_NODE_KEY, MENode*>& GetNodes() const;
    MELink* FindLink(const GeoLineKey& key) const;
    MENode* FindNode(const ME_NODE_KEY& key) const;
    // No content transformed yet / NDS tile loaded for no application;
    // both true without a tile.
    bool Empty() const;
    bool NdsEmpty() const;

    // The application of the scene the stub serves.
    void SetMapAppication(MAP_APPLICATION app) { m_eApplication = app; }
    MAP_APPLICATION GetMapAppication() const { return m_eApplication; }
    // The scene that holds the stub, null until set.
    void SetMapScene(DMMapScene* pScene) { m_pMapScene = pScene; }
    DMMapScene* GetMapScene() const { return m_pMapScene; }

private:
    METileStub(const METileStub&) = delete;
    METileStub& operator=(const METileStub&) = delete;

    CMReferencedPointer<METile> m_refTile;
    MAP_APPLICATION m_eApplication;
    DMMapScene* m_pMapScene;
};
