#pragma once

#include <string>

#include "tools/ndsgen/MapPlan.h"

namespace ndsgen {

// Writes the database set of plan into strDir (created when missing):
// ROOT.NDS, the product database and PRODUCT/TAVRIN/<file> per building-block
// file. Output is deterministic: the same plan gives byte-identical files.
// Each file is written beside its place and renamed over it when complete.
// Refuses (returns -1 with the reason in strError, writing nothing) a tile
// outside longitude 73.66 .. 135.05 or latitude 3.86 .. 53.55 (degrees), a
// level outside 0 .. 15, two tiles with one id, and a file name that is not
// a plain name. Returns 0; -1 also when a file cannot be written.
int WriteMap(const MapPlan& plan, const std::string& strDir, std::string& strError);

}  // namespace ndsgen
