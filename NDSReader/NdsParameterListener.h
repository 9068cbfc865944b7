#pragma once

#include "NDSReader/kit/nds/IParameterListener.h"

namespace nds {
namespace all {

// The map reader's answers to the kit's schema parameters: coordinate width
// 15 for the routing, routing-auxiliary and BMD tile tables at every level,
// the building-block type of an update-region row from its buildingBlockId
// column (1 and 2 as they are, anything else SHARED_DATA), and zero, false
// or empty for the tables the reader never reads.
class NdsParameterListener : public IParameterListener
{
public:
    std::uint8_t getBmdTilePatternTable_coordWidth(const datascript::SqlStatement& statement) override;
    std::uint8_t getBmdTileTable_coordWidth(const datascript::SqlStatement& statement) override;
    std::uint8_t getDtmBdamTilePatternTable_coordWidth(const datascript::SqlStatement& statement) override;
    std::uint16_t getDtmBdamTilePatternTable_regularGridSize(const datascript::SqlStatement& statement) override;
    std::uint8_t getDtmBdamTileTable_coordWidth(const datascript::SqlStatement& statement) override;
    std::uint16_t getDtmBdamTileTable_regularGridSize(const datascript::SqlStatement& statement) override;
    std::uint8_t getDtmHeightMapTilePatternTable_southNorthBuffer(const datascript::SqlStatement& statement) override;
    std::uint8_t getDtmHeightMapTilePatternTable_westEastBuffer(const datascript::SqlStatement& statement) override;
    std::uint8_t getDtmHeightMapTileTable_southNorthBuffer(const datascript::SqlStatement& statement) override;
    std::uint8_t getDtmHeightMapTileTable_westEastBuffer(const datascript::SqlStatement& statement) override;
    IconImageFormat getIconImageTable_iconFormat(const datascript::SqlStatement& statement) override;
    JvImageType getJvImageTable_imageType(const datascript::SqlStatement& statement) override;
    JvImageFormat getJvImageTable_jvImageFormat(const datascript::SqlStatement& statement) override;
    PoiAttributeSet getPoiTable_supportedAttributes(const datascript::SqlStatement& statement) override;
    bool getRoadGeometry3DTileTable_hasRoadGeometry3D(const datascript::SqlStatement& statement) override;
    std::uint8_t getRoutingAuxTileTable_coordWidth(const datascript::SqlStatement& statement) override;
    std::uint8_t getRoutingTileTable_coordWidth(const datascript::SqlStatement& statement) override;
    OverviewMapImageFormat getTiOverviewMapTable_overviewMapImageFormat(
        const datascript::SqlStatement& statement) override;
    nds::common::BuildingBlockType getUrBuildingBlockVersionTable_buildingBlockType(
        const datascript::SqlStatement& statement) override;
    PoiAttributeSet getVolatilePoiAttributesTable_supportedAttributes(
        const datascript::SqlStatement& statement) override;

    ~NdsParameterListener() override = default;
};

}  // namespace all
}  // namespace nds
