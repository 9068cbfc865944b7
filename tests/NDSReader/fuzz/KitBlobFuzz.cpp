// libFuzzer target of the kit's BLOB decoder: every input is decoded as
// each record type. The decoder must refuse it with CorruptDataException or
// accept it; an accepted BLOB must be canonical (encoding the decoded record
// gives the input back).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "NDSReader/kit/datascript/BlobCodec.h"
#include "NDSReader/kit/nds/AttributeLayer.h"
#include "NDSReader/kit/nds/BmdTile.h"
#include "NDSReader/kit/nds/ExtRoutingTileReferences.h"
#include "NDSReader/kit/nds/LandmarkTile.h"
#include "NDSReader/kit/nds/LaneTile.h"
#include "NDSReader/kit/nds/RoutingGeoTile.h"
#include "NDSReader/kit/nds/RoutingTile.h"
#include "tests/NDSReader/KitSampleRecord.h"

namespace {

template <class T>
void Check(const std::uint8_t* data, std::size_t size)
{
    T record;
    if (!datascript::tryDecodeBlob(data, size, record))
        return;
    const std::vector<std::uint8_t> again = datascript::encodeBlob(record);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Check<kittest::SampleRecord>(data, size);
    Check<kittest::SampleLine>(data, size);
    Check<nds::routing::main::RoutingTile>(data, size);
    Check<nds::routing::main::RoutingGeoTile>(data, size);
    Check<nds::common::flexattr::attrmaps::AttributeLayer>(data, size);
    Check<nds::bmd::main::BmdTile>(data, size);
    Check<nds::bmd::main::ExtRoutingTileReferences>(data, size);
    Check<nds::landmark::main::LandmarkTile>(data, size);
    Check<nds::lane::main::LaneTile>(data, size);
    return 0;
}
