#pragma once

// Internal to the map engine: the landmark lists that road links and lane
// links keep in their attribute stores, one DMAttributeVectorT per kind
// under the kind's code (LANDMARK_SIGN .. LANDMARK_WALL). The list records
// belong to the landmark tile; the lists belong to the object that made
// them, which keeps one bit per code (code - LANDMARK_SIGN) of the lists it
// made.

#include "MapModel/DMAttribute.h"
#include "MapModel/DMStore.h"

namespace melandmark {

typedef DMStore<AttributeTypeCode, DMAttribute> AttributeStore;

enum AppendResult
{
    APPENDED,    // added to the list of its kind (made on the first one)
    NOT_LANDMARK,  // null, or a code outside LANDMARK_SIGN .. LANDMARK_WALL
    WRONG_KIND,  // a landmark code on a record of another kind
};

// Appends the landmark to the store's list of its kind, making the list
// (and setting its bit in ucOwned) when the store has none under the code;
// a record the list holds already is not appended again.
AppendResult Append(AttributeStore& store, unsigned char& ucOwned, DMAttribute* pAttr);

// Deletes the lists whose bit is set in ucOwned and empties the store.
void FreeOwned(AttributeStore& store, unsigned char ucOwned);

}  // namespace melandmark
