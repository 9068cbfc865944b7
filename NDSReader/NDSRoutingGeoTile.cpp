#include "NDSReader/NDSRoutingGeoTile.h"

#include "Common/CMBits.h"
#include "NDSReader/NDSTileImpl.h"

namespace {

// Deletes the records in every vector, then the vectors.
void FreeAttributeVectors(DMStore<AdasAttrKey, DMAttributeVector>& store)
{
    for (auto& entry : store.GetData())
    {
        if (entry.second == nullptr)
            continue;
        for (DMAttribute* pAttr : *entry.second)
            delete pAttr;
    }
    store.Free();
}

}  // namespace

NDSRoutingGeoTile::NDSRoutingGeoTile(NDSTileImpl* pTile)
    : NDSBuildingBlock(pTile), m_uiParsedContents(0), m_uiParsedApps(0)
{
}

NDSRoutingGeoTile::~NDSRoutingGeoTile()
{
    Free();
}

int NDSRoutingGeoTile::Free()
{
    m_stRoadGeoLines.Clear();
    m_stGeoLines.Free();
    m_stMapLineRefs.Free();
    m_stGuideAttrs.Free();
    m_stGuideAttrFts.Free();
    FreeAttributeVectors(m_stCurvatures);
    FreeAttributeVectors(m_stSlopes);
    FreeAttributeVectors(m_stLaneWidths);
    m_pRawGeoTile.reset();
    m_pRawAdasLayer.reset();
    m_pRawGuideLayer.reset();
    return 0;
}

int NDSRoutingGeoTile::SetRawData4RoutingGeoTile(const nds::routing::main::RoutingGeoTile& tile)
{
    m_pRawGeoTile.reset(new nds::routing::main::RoutingGeoTile(tile));
    return 0;
}

int NDSRoutingGeoTile::SetRawData4AdasAttributeLayer(const nds::common::flexattr::attrmaps::AttributeLayer& layer)
{
    m_pRawAdasLayer.reset(new nds::common::flexattr::attrmaps::AttributeLayer(layer));
    return 0;
}

int NDSRoutingGeoTile::SetRawData4GuideAttributeLayer(const nds::common::flexattr::attrmaps::AttributeLayer& layer)
{
    m_pRawGuideLayer.reset(new nds::common::flexattr::attrmaps::AttributeLayer(layer));
    return 0;
}

bool NDSRoutingGeoTile::IsLoadRoutingAuxTile(MAP_APPLICATION app) const
{
    return IsLoad(m_pRawGeoTile.get(), app, MAP_CONTENT_LINK);
}

bool NDSRoutingGeoTile::IsLoadADAS(MAP_APPLICATION app) const
{
    return IsLoad(m_pRawAdasLayer.get(), app, MAP_CONTENT_LINK);
}

bool NDSRoutingGeoTile::IsLoadGuidance(MAP_APPLICATION app) const
{
    return IsLoad(m_pRawGuideLayer.get(), app, MAP_CONTENT_LINK);
}

bool NDSRoutingGeoTile::IsParse(MAP_APPLICATION app, MAP_CONTENT content) const
{
    const unsigned char bit = static_cast<unsigned char>(content);
    return !GetBit<unsigned int>(m_uiParsedContents, bit) && GetBit<unsigned int>(GetMapContentFlags(app), bit);
}

int NDSRoutingGeoTile::Parse(MAP_APPLICATION /*app*/)
{
    return 0;
}

NDSLink* NDSRoutingGeoTile::FindLink(const LinkKey& key) const
{
    return m_pTile == nullptr ? nullptr : m_pTile->FindLink(key);
}

const std::map<unsigned short, int>& NDSRoutingGeoTile::GetExternalTiles() const
{
    static const std::map<unsigned short, int> s_empty;
    return m_pTile == nullptr ? s_empty : m_pTile->GetExternalTiles();
}

int NDSRoutingGeoTile::InsertLinkToMapLine(NDSLinktoMapLineRef* pRef)
{
    if (pRef == nullptr)
        return -1;
    if (m_stMapLineRefs.Find(pRef->GetKey()) != nullptr)
    {
        delete pRef;
        return -1;
    }
    m_stMapLineRefs.Insert(pRef->GetKey(), pRef);
    return 0;
}
