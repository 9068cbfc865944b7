#include "NDSReader/kit/nds/AttributeMap.h"

template void datascript::detail::readField(datascript::BlobReader&,
                                            nds::common::flexattr::attrmaps::AttributeMapList&);
template void datascript::detail::writeField(datascript::BlobWriter&,
                                             const nds::common::flexattr::attrmaps::AttributeMapList&);
