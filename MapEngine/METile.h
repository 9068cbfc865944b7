#pragma once

#include <map>

#include "Common/CMTile.h"
#include "MapEngine/CMReferencedPointer.h"
#include "MapEngine/DMStore.h"
#include "MapEngine/MEMapContent.h"
#include "MapEngine/MEMapKey.h"

class MELink;
class MENode;
class NDSTileImpl;

// The map model of one NDS tile, shared by every scene that shows the tile:
// its links and nodes (views; the layers own them), the flag words of the
// contents and applications it has been transformed for, and its parsed NDS
// records, held through a reference-counted holder. No lock of its own.
class METile : public CMTile
{
public:
    // Takes the container into a new holder (count 1); the tile's CMTile is a
    // copy of the container's (tile id 0 for a null container). Both flag
    // words 0.
    explicit METile(NDSTileImpl* pTileImpl);
    // A tile with a new, empty container for the packed tile id.
    explicit METile(int iTileId);
    // Releases the holder (deleting the container when it is the last),
    // then the stores.
    ~METile();

    // The tile's parsed NDS records (null when built without).
    NDSTileImpl* GetTileImpl() const { return m_refTileImpl.GetReferencedObject(); }

    // Every link and node of the tile, in key order.
    const std::map<GeoLineKey, MELink*>& GetLinks() const { return m_stLinks.GetData(); }
    const std::map<ME_NODE_KEY, MENode*>& GetNodes() const { return m_stNodes.GetData(); }
    // The object with that key, or null.
    MELink* FindLink(const GeoLineKey& key) const { return m_stLinks.Find(key); }
    MENode* FindNode(const ME_NODE_KEY& key) const { return m_stNodes.Find(key); }

    // The NDS tile's loaded flags; NdsEmpty: loaded for no application (also
    // without an NDS tile).
    bool HasLoad() const;
    bool HasLoad(MAP_APPLICATION app) const;
    bool NdsEmpty() const;

    // Bit of the transformed-applications / transformed-contents word.
    bool HasTransform(MAP_APPLICATION app) const;
    bool HasTransform(MAP_CONTENT content) const;
    // No content transformed yet.
    bool Empty() const { return m_uiTransformedContents == 0; }
    // False when the content is transformed already; else whether the
    // application's content mask holds it.
    bool IsTransform(MAP_APPLICATION app, MAP_CONTENT content) const;

    // Turns the contents the application wants and no earlier transform
    // built into model objects. -1 without an NDS tile, else 0.
    int Transform(MAP_APPLICATION app);

    unsigned int GetTransformedContents() const { return m_uiTransformedContents; }
    unsigned int GetTransformedApplications() const { return m_uiTransformedApps; }

private:
    METile(const METile&) = delete;
    METile& operator=(const METile&) = delete;

    // Destroyed in reverse order: the NDS holder first, then the stores.
    DMStore<GeoLineKey, MELink> m_stLinks;
    DMStore<ME_NODE_KEY, MENode> m_stNodes;
    unsigned int m_uiTransformedContents;
    unsigned int m_uiTransformedApps;
    CMReferencedPointer<NDSTileImpl> m_refTileImpl;
};
