// The compiled-once parts of the attribute maps: the special members of an
// attribute value and the attribute map list's BLOB codec (see the extern
// declarations at the end of AttributeMap.h).
#include "NDSReader/kit/nds/AttributeMap.h"

namespace nds {
namespace common {
namespace flexattr {
namespace attrmaps {

AttributeValue::AttributeValue() = default;
AttributeValue::AttributeValue(const AttributeValue& other) = default;
AttributeValue::AttributeValue(AttributeValue&& other) noexcept = default;
AttributeValue& AttributeValue::operator=(const AttributeValue& other) = default;
AttributeValue& AttributeValue::operator=(AttributeValue&& other) noexcept = default;
AttributeValue::~AttributeValue() = default;

bool AttributeValue::operator==(const AttributeValue& o) const
{
    return value == o.value;
}

}  // namespace attrmaps
}  // namespace flexattr
}  // namespace common
}  // namespace nds

template void datascript::detail::readField(datascript::BlobReader&,
                                            nds::common::flexattr::attrmaps::AttributeMapList&);
template void datascript::detail::writeField(datascript::BlobWriter&,
                                             const nds::common::flexattr::attrmaps::AttributeMapList&);
