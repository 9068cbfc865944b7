#include "NDSReader/NDSBmdTile.h"

NDSBmdTile::NDSBmdTile(NDSTileImpl* pTile) : NDSBuildingBlock(pTile) {}

NDSBmdTile::~NDSBmdTile()
{
    Free();
}

int NDSBmdTile::Free()
{
    m_stMaplineAttrs.Free();
    m_stMaplines.Free();
    m_pRawExtRefs.reset();
    m_pRawTile.reset();
    return 0;
}

int NDSBmdTile::SetRawData4BmdTile(const nds::bmd::main::BmdTile& tile)
{
    m_pRawTile.reset(new nds::bmd::main::BmdTile(tile));
    return 0;
}

int NDSBmdTile::SetRawData4BmdExtRoutingTileReferences(const nds::bmd::main::ExtRoutingTileReferences& refs)
{
    m_pRawExtRefs.reset(new nds::bmd::main::ExtRoutingTileReferences(refs));
    return 0;
}

bool NDSBmdTile::IsLoadBmdTile(MAP_APPLICATION app) const
{
    return IsLoad(m_pRawTile.get(), app, MAP_CONTENT_BMD);
}

int NDSBmdTile::Parse(MAP_APPLICATION /*app*/)
{
    return 0;
}
