#pragma once

// Member-wise equality of the link references of LinkReference.h, for
// records that hold them and compare as values.

#include <tuple>

#include "NDSReader/kit/nds/LinkReference.h"

namespace nds {
namespace common {

inline bool operator==(const InternalLinkReference& a, const InternalLinkReference& b)
{
    return std::tie(a.positiveLinkDirection, a.linkId) == std::tie(b.positiveLinkDirection, b.linkId);
}

inline bool operator==(const TileExternalLinkReference& a, const TileExternalLinkReference& b)
{
    return std::tie(a.positiveLinkDirection, a.linkId) == std::tie(b.positiveLinkDirection, b.linkId);
}

inline bool operator==(const ExternalLinkReference& a, const ExternalLinkReference& b)
{
    return std::tie(a.extTileIdx, a.tileExternalLinkReference) == std::tie(b.extTileIdx, b.tileExternalLinkReference);
}

inline bool operator==(const LinkReferenceChoice& a, const LinkReferenceChoice& b)
{
    return a.reference == b.reference;
}

}  // namespace common
}  // namespace nds
