#pragma once

#include <cstdint>

namespace nds {
namespace common {

// Kind of an NDS building block, as the product database's
// buildingBlockTable stores it. Other values may occur in a map; they are
// kept as they are and open nothing.
enum class BuildingBlockType : std::uint8_t
{
    SHARED_DATA = 0,
    BASIC_MAP_DISPLAY = 1,
    ROUTING = 2,
    LANE = 18,
    LANDMARK = 21
};

}  // namespace common
}  // namespace nds
