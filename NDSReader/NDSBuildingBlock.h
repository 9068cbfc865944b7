#pragma once

#include "Common/CMTile.h"
#include "MapModel/MEMapContent.h"

class NDSTileImpl;

// Common base of the five building-block parsers of a tile: the tile of the
// owning container (a copy of its CMTile) and the container itself. No
// virtual operations of its own; each parser adds a virtual destructor.
class NDSBuildingBlock : public CMTile
{
public:
    // pTile may be null (a parser on its own, tile id 0).
    explicit NDSBuildingBlock(NDSTileImpl* pTile);

    NDSTileImpl* GetTile() const { return m_pTile; }

    // Load gate: true when pRaw is null (the raw record is still missing),
    // the record was not released once read (bReleased) and
    // GetMapContentFlags(app) holds content bit uiBit.
    bool IsLoad(const void* pRaw, MAP_APPLICATION app, unsigned int uiBit, bool bReleased = false) const;

protected:
    NDSTileImpl* m_pTile;
};
