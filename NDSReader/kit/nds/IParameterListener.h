#pragma once

#include <cstdint>
#include <vector>

#include "NDSReader/kit/datascript/SqlStatement.h"
#include "NDSReader/kit/nds/BuildingBlockType.h"

namespace nds {
namespace all {

// Value kinds of table parameters that this kit's databases do not carry
// (images, overview maps, POI); a listener answers them all the same.
enum class IconImageFormat : std::uint8_t { PNG = 0 };
enum class JvImageType : std::uint8_t { SIGN_AS_REAL = 0 };
enum class JvImageFormat : std::uint8_t { PNG = 0 };
enum class OverviewMapImageFormat : std::uint8_t { PNG = 0 };
// Attribute type codes a POI table supports.
using PoiAttributeSet = std::vector<std::uint16_t>;

// Schema parameters that the databases do not store. A table read asks the
// listener, row by row, handing it the statement of the row being read; the
// answers travel with the row (the coordWidth of a tile row, for one).
class IParameterListener
{
public:
    virtual std::uint8_t getBmdTilePatternTable_coordWidth(const datascript::SqlStatement& statement) = 0;
    virtual std::uint8_t getBmdTileTable_coordWidth(const datascript::SqlStatement& statement) = 0;
    virtual std::uint8_t getDtmBdamTilePatternTable_coordWidth(const datascript::SqlStatement& statement) = 0;
    virtual std::uint16_t getDtmBdamTilePatternTable_regularGridSize(const datascript::SqlStatement& statement) = 0;
    virtual std::uint8_t getDtmBdamTileTable_coordWidth(const datascript::SqlStatement& statement) = 0;
    virtual std::uint16_t getDtmBdamTileTable_regularGridSize(const datascript::SqlStatement& statement) = 0;
    virtual std::uint8_t getDtmHeightMapTilePatternTable_southNorthBuffer(
        const datascript::SqlStatement& statement) = 0;
    virtual std::uint8_t getDtmHeightMapTilePatternTable_westEastBuffer(
        const datascript::SqlStatement& statement) = 0;
    virtual std::uint8_t getDtmHeightMapTileTable_southNorthBuffer(const datascript::SqlStatement& statement) = 0;
    virtual std::uint8_t getDtmHeightMapTileTable_westEastBuffer(const datascript::SqlStatement& statement) = 0;
    virtual IconImageFormat getIconImageTable_iconFormat(const datascript::SqlStatement& statement) = 0;
    virtual JvImageType getJvImageTable_imageType(const datascript::SqlStatement& statement) = 0;
    virtual JvImageFormat getJvImageTable_jvImageFormat(const datascript::SqlStatement& statement) = 0;
    virtual PoiAttributeSet getPoiTable_supportedAttributes(const datascript::SqlStatement& statement) = 0;
    virtual bool getRoadGeometry3DTileTable_hasRoadGeometry3D(const datascript::SqlStatement& statement) = 0;
    virtual std::uint8_t getRoutingAuxTileTable_coordWidth(const datascript::SqlStatement& statement) = 0;
    virtual std::uint8_t getRoutingTileTable_coordWidth(const datascript::SqlStatement& statement) = 0;
    virtual OverviewMapImageFormat getTiOverviewMapTable_overviewMapImageFormat(
        const datascript::SqlStatement& statement) = 0;
    virtual nds::common::BuildingBlockType getUrBuildingBlockVersionTable_buildingBlockType(
        const datascript::SqlStatement& statement) = 0;
    virtual PoiAttributeSet getVolatilePoiAttributesTable_supportedAttributes(
        const datascript::SqlStatement& statement) = 0;

    virtual ~IParameterListener() = default;
};

}  // namespace all
}  // namespace nds
