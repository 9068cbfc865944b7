/*
 * Answers the schema parameters with constants, except for one answer that is worked out from the
 * current row. The width constant below is shared by three tile tables, so changing it changes all
 * three answers at once. No method keeps state or calls another, so they can be called in any
 * order.
 */
#include "NDSReader/NdsParameterListener.h"

namespace nds {
namespace all {

namespace {
// Coordinate width of the routing, routing-auxiliary and BMD tile tables.
constexpr std::uint8_t TILE_COORD_WIDTH = 15;
}  // namespace

std::uint8_t NdsParameterListener::getBmdTilePatternTable_coordWidth(const datascript::SqlStatement&)
{
    return 0;
}

std::uint8_t NdsParameterListener::getBmdTileTable_coordWidth(const datascript::SqlStatement&)
{
    return TILE_COORD_WIDTH;
}

std::uint8_t NdsParameterListener::getDtmBdamTilePatternTable_coordWidth(const datascript::SqlStatement&)
{
    return 0;
}

std::uint16_t NdsParameterListener::getDtmBdamTilePatternTable_regularGridSize(const datascript::SqlStatement&)
{
    return 0;
}

std::uint8_t NdsParameterListener::getDtmBdamTileTable_coordWidth(const datascript::SqlStatement&)
{
    return 0;
}

std::uint16_t NdsParameterListener::getDtmBdamTileTable_regularGridSize(const datascript::SqlStatement&)
{
    return 0;
}

std::uint8_t NdsParameterListener::getDtmHeightMapTilePatternTable_southNorthBuffer(const datascript::SqlStatement&)
{
    return 0;
}

std::uint8_t NdsParameterListener::getDtmHeightMapTilePatternTable_westEastBuffer(const datascript::SqlStatement&)
{
    return 0;
}

std::uint8_t NdsParameterListener::getDtmHeightMapTileTable_southNorthBuffer(const datascript::SqlStatement&)
{
    return 0;
}

std::uint8_t NdsParameterListener::getDtmHeightMapTileTable_westEastBuffer(const datascript::SqlStatement&)
{
    return 0;
}

// Empty braces value-initialise the result; for an enumeration that means the underlying value 0,
// even where no enumerator has that value.
IconImageFormat NdsParameterListener::getIconImageTable_iconFormat(const datascript::SqlStatement&)
{
    return IconImageFormat{};
}

JvImageType NdsParameterListener::getJvImageTable_imageType(const datascript::SqlStatement&)
{
    return JvImageType{};
}

JvImageFormat NdsParameterListener::getJvImageTable_jvImageFormat(const datascript::SqlStatement&)
{
    return JvImageFormat{};
}

PoiAttributeSet NdsParameterListener::getPoiTable_supportedAttributes(const datascript::SqlStatement&)
{
    return PoiAttributeSet();
}

bool NdsParameterListener::getRoadGeometry3DTileTable_hasRoadGeometry3D(const datascript::SqlStatement&)
{
    return false;
}

std::uint8_t NdsParameterListener::getRoutingAuxTileTable_coordWidth(const datascript::SqlStatement&)
{
    return TILE_COORD_WIDTH;
}

std::uint8_t NdsParameterListener::getRoutingTileTable_coordWidth(const datascript::SqlStatement&)
{
    return TILE_COORD_WIDTH;
}

OverviewMapImageFormat NdsParameterListener::getTiOverviewMapTable_overviewMapImageFormat(
    const datascript::SqlStatement&)
{
    return OverviewMapImageFormat{};
}

// The only answer that uses the statement, which must stand on a row when this is called. Columns
// are counted from 0, so the query has to keep the id in third place: with another column order
// the switch would test the wrong value without any error.
nds::common::BuildingBlockType NdsParameterListener::getUrBuildingBlockVersionTable_buildingBlockType(
    const datascript::SqlStatement& statement)
{
    // The third selected column of the row is its buildingBlockId.
    switch (statement.getColumnInt64(2))
    {
    case 1:
        return nds::common::BuildingBlockType::BASIC_MAP_DISPLAY;
    case 2:
        return nds::common::BuildingBlockType::ROUTING;
    // Ids other than 1 and 2 do not fail: a row with id 7, 0 or -1 is reported as SHARED_DATA.
    default:
        return nds::common::BuildingBlockType::SHARED_DATA;
    }
}

// Like the POI table's answer, a default-constructed set, whatever the row holds.
PoiAttributeSet NdsParameterListener::getVolatilePoiAttributesTable_supportedAttributes(
    const datascript::SqlStatement&)
{
    return PoiAttributeSet();
}

}  // namespace all
}  // namespace nds
