#pragma once

#include <map>
#include <set>

#include "MapModel/MEMapContent.h"

class METile;
class METileStub;

// What a map scene and its tile stubs ask of the data manager that feeds
// them: stubs for tile ids, more contents for a tile they already hold, and
// the stubs back. DMDataManager is the source of every scene it allocates
// (the process-wide one unless a scene is given another); a test can give
// a scene tiles made in memory instead of read from a map.
class DMTileSource
{
public:
    virtual ~DMTileSource() = default;

    // One new stub per requested tile id that has data, entered into out
    // under its tile id with its application set to app; the stubs belong to
    // the caller until UnloadTiles. Ids already present in out are skipped.
    virtual int LoadTiles(MAP_APPLICATION app, const std::set<int>& ids, std::map<int, METileStub*>& out) = 0;
    // Loads, parses and transforms the tiles for app; null entries are
    // skipped. The caller holds the scene mutex.
    virtual int LoadAdditionalData(MAP_APPLICATION app, std::map<int, METile*>& tiles) = 0;
    // Takes every stub of the map back and deletes it; the map's pointers
    // dangle afterwards (the caller clears it).
    virtual int UnloadTiles(MAP_APPLICATION app, std::map<int, METileStub*>& stubs) = 0;

protected:
    DMTileSource() = default;
    DMTileSource(const DMTileSource&) = default;
    DMTileSource& operator=(const DMTileSource&) = default;
};
