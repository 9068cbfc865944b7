#pragma once

#include <cstdint>

#include "HorizonProvider/HProvider_V3/HProvider_V3_Protobuf/adasis_v3.pb.h"

// The ADASIS v3 envelope as the provider fills it and reads it back.

// Wraps inner, serialised, in out: counter, type, buffer and its byte count.
// False (out cleared) when inner does not serialise.
bool HPV3MakeEnvelope(uint32_t uiCounter, adasis_v3::v3_eMessageType eType, const google::protobuf::Message& inner,
                      adasis_v3::v3_MessageOnBus& out);

// What a received envelope asks for: 1 a retransmission, 0 withdrawal of a
// request, -1 nothing (not a Profile envelope, or a profile message without
// entries). A buffer that does not parse counts with what parsed of it.
int HPV3ReadRetransmission(const adasis_v3::v3_MessageOnBus& envelope);

// The cyclic counter after uiCounter: 1 to 100000, then 1 again.
uint32_t HPV3NextCyclicCounter(uint32_t uiCounter);

// Degrees to the signed 32-bit units of the messages (2^32 / 360 a degree),
// truncated toward zero. Values beyond the range saturate: 180 degrees and
// more give 2147483647, -180 and less -2147483648; NaN gives 0.
int32_t HPV3DegreesToUnits(double dDegrees);
