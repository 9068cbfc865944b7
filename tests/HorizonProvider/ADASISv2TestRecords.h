/*
 * Fills a metadata record with constants and returns it by value, so a caller can alter its copy
 * without affecting others.
 */
#pragma once

#include "HorizonProvider/ADASISv2Records.h"

namespace hptest {

// The META-DATA content the horizon provider sends.
inline av2_metadata_t ProviderMetadata()
{
    av2_metadata_t md;
    md.country_code = 156;
    // 10848 needs 14 bits, as it lies between 8192 and 16383.
    md.region_code = 10848;
    md.driving_side = 1;
    md.speed_units = 0;
    md.protocol_major = 2;
    md.protocol_minor = 0;
    md.protocol_sub = 3;
    md.hardware_version = 1;
    md.map_provider = 6;
    md.map_year = 19;
    md.map_quarter = 2;
    return md;
}

}  // namespace hptest
