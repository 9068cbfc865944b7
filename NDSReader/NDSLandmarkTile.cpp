#include "NDSReader/NDSLandmarkTile.h"

using nds::landmark::main::LandmarkTile;

NDSLandmarkTile::NDSLandmarkTile(NDSTileImpl* pTile) : NDSBuildingBlock(pTile) {}

NDSLandmarkTile::~NDSLandmarkTile()
{
    Free();
}

int NDSLandmarkTile::Free()
{
    m_stSigns.Free();
    m_stMarkings.Free();
    m_stTrafficLights.Free();
    m_stPoles.Free();
    m_stWalls.Free();
    m_pRawSign.reset();
    m_pRawMarking.reset();
    m_pRawTrafficLight.reset();
    m_pRawPole.reset();
    m_pRawWall.reset();
    return 0;
}

int NDSLandmarkTile::SetRawData4LandmarkSignTile(const LandmarkTile& tile)
{
    m_pRawSign.reset(new LandmarkTile(tile));
    return 0;
}

int NDSLandmarkTile::SetRawData4LandmarkMarkingTile(const LandmarkTile& tile)
{
    m_pRawMarking.reset(new LandmarkTile(tile));
    return 0;
}

int NDSLandmarkTile::SetRawData4LandmarkTrafficLightTile(const LandmarkTile& tile)
{
    m_pRawTrafficLight.reset(new LandmarkTile(tile));
    return 0;
}

int NDSLandmarkTile::SetRawData4LandmarkPoleTile(const LandmarkTile& tile)
{
    m_pRawPole.reset(new LandmarkTile(tile));
    return 0;
}

int NDSLandmarkTile::SetRawData4LandmarkWallTile(const LandmarkTile& tile)
{
    m_pRawWall.reset(new LandmarkTile(tile));
    return 0;
}

bool NDSLandmarkTile::IsLoadSignTile(MAP_APPLICATION app) const
{
    return IsLoad(m_pRawSign.get(), app, MAP_CONTENT_LANDMARK);
}

bool NDSLandmarkTile::IsLoadMarkingTile(MAP_APPLICATION app) const
{
    return IsLoad(m_pRawMarking.get(), app, MAP_CONTENT_LANDMARK);
}

bool NDSLandmarkTile::IsLoadLandmarkTrafficLightTile(MAP_APPLICATION app) const
{
    return IsLoad(m_pRawTrafficLight.get(), app, MAP_CONTENT_LANDMARK);
}

bool NDSLandmarkTile::IsLoadLandmarkPoleTile(MAP_APPLICATION app) const
{
    return IsLoad(m_pRawPole.get(), app, MAP_CONTENT_LANDMARK);
}

bool NDSLandmarkTile::IsLoadLandmarkWallTile(MAP_APPLICATION app) const
{
    return IsLoad(m_pRawWall.get(), app, MAP_CONTENT_LANDMARK);
}

bool NDSLandmarkTile::IsLoadLandmark(MAP_APPLICATION app) const
{
    return IsLoadMarkingTile(app) || IsLoadSignTile(app);
}

int NDSLandmarkTile::Parse(MAP_APPLICATION /*app*/)
{
    return 0;
}
