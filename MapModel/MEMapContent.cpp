#include "MapModel/MEMapContent.h"

#include "Common/CMBits.h"

namespace {
// Content masks of MAP_APP_DISPLAY .. MAP_APP_RESERVED6.
const unsigned int kContentMasks[] = {
    0x38F,  // display: links, nodes, fixed road attributes, geo lines, landmarks, BMD, lanes
    0x20F,  // map matching: links, nodes, fixed road attributes, geo lines, lanes
    0x24F,  // route calculation: as map matching plus rules
    0x2BF,  // horizon: links, nodes, fixed attributes, geo lines, ADAS, guidance, landmarks, lanes
    0x20B,  // simulation: links, nodes, geo lines, lanes
    0x30B,  // link diff: links, nodes, geo lines, BMD, lanes
    0x24F,  // reserved: as route calculation
};

unsigned char BitOf(MAP_APPLICATION app)
{
    return static_cast<unsigned char>(static_cast<unsigned int>(app) & 0xFFu);
}
}  // namespace

unsigned int GetMapContentFlags(MAP_APPLICATION app)
{
    const unsigned int index = static_cast<unsigned int>(app);
    if (index >= sizeof(kContentMasks) / sizeof(kContentMasks[0]))
        return 0;
    return kContentMasks[index];
}

void SetFlag(unsigned int& flags, MAP_APPLICATION app)
{
    SetBit<unsigned int>(flags, BitOf(app), true);
}

void UnsetFlag(unsigned int& flags, MAP_APPLICATION app)
{
    SetBit<unsigned int>(flags, BitOf(app), false);
}

bool GetFlag(const unsigned int& flags, MAP_APPLICATION app)
{
    return GetBit<unsigned int>(flags, BitOf(app));
}
