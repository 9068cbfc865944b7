#include "Common/CMatrixD.h"

// Constant-initialised: usable from other static initialisers.
const CMatrixD CMatrixD::ZERO(0, 0, 0, 0,
                              0, 0, 0, 0,
                              0, 0, 0, 0,
                              0, 0, 0, 0);

const CMatrixD CMatrixD::IDENTITY(1, 0, 0, 0,
                                  0, 1, 0, 0,
                                  0, 0, 1, 0,
                                  0, 0, 0, 1);
