#pragma once

// Internal to the map engine: the landmark lists that road links and lane
// links keep in their attribute stores, one DMAttributeVectorT per kind
// under the kind's code (LANDMARK_SIGN .. LANDMARK_WALL). The list records
// belong to the landmark tile; the lists belong to the object that made
// them, which keeps them in a store of its own (deleted with it) beside the
// attribute store that reads them.

#include "MapModel/DMAttribute.h"
#include "MapModel/DMOwnedStore.h"
#include "MapModel/DMStore.h"

namespace melandmark {

typedef DMInlineStore<AttributeTypeCode, DMAttribute> AttributeStore;
typedef DMFlatOwnedStore<AttributeTypeCode, DMAttribute> OwnedLists;

enum AppendResult
{
    APPENDED,    // added to the list of its kind (made on the first one)
    NOT_LANDMARK,  // null, or a code outside LANDMARK_SIGN .. LANDMARK_WALL
    WRONG_KIND,  // a landmark code on a record of another kind
};

// Appends the landmark to the store's list of its kind; when the store has
// nothing under the code, the list is made, kept in owned and filed in the
// store. A record the list holds already is not appended again.
AppendResult Append(AttributeStore& store, OwnedLists& owned, DMAttribute* pAttr);

}  // namespace melandmark
