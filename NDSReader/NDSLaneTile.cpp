#include "NDSReader/NDSLaneTile.h"

NDSLaneTile::NDSLaneTile(NDSTileImpl* pTile) : NDSBuildingBlock(pTile) {}

NDSLaneTile::~NDSLaneTile()
{
    Free();
}

int NDSLaneTile::Free()
{
    m_stLaneGroups.Free();
    m_stCurvatures.Free();
    m_stSlopes.Free();
    m_stLaneMarkings.Free();
    m_stDummyLaneLinks.Free();
    m_pRawTile.reset();
    return 0;
}

int NDSLaneTile::SetRawData4LaneTile(const nds::lane::main::LaneTile& tile)
{
    m_pRawTile.reset(new nds::lane::main::LaneTile(tile));
    return 0;
}

bool NDSLaneTile::IsLoadLaneTile(MAP_APPLICATION app) const
{
    return IsLoad(m_pRawTile.get(), app, MAP_CONTENT_LANE);
}

int NDSLaneTile::Parse(MAP_APPLICATION /*app*/)
{
    return 0;
}
