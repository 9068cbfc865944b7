#pragma once

#include "NDSReader/kit/datascript/SqlDatabase.h"

namespace nds {
namespace all {

// The shared-data building block. The map reader opens it and reads no
// table of it, so the kit declares none.
class SharedDatabase : public datascript::SqlDatabase
{
public:
    // Creates every table (for writers): there are none. Does nothing.
    void createSchema() {}
};

}  // namespace all
}  // namespace nds
