#include "HorizonProvider/HPV3Envelope.h"

#include <cmath>
#include <cstdint>
#include <string>

bool HPV3MakeEnvelope(uint32_t uiCounter, adasis_v3::v3_eMessageType eType, const google::protobuf::Message& inner,
                      adasis_v3::v3_MessageOnBus& out)
{
    out.Clear();
    std::string strBuffer;
    if (!inner.SerializeToString(&strBuffer))
        return false;
    out.set_m_icycliccounter(uiCounter);
    out.set_m_emessagetype(eType);
    out.set_m_imessagebuffersize(static_cast<uint32_t>(strBuffer.size()));
    out.set_m_messagebuffer(strBuffer);
    return true;
}

int HPV3ReadRetransmission(const adasis_v3::v3_MessageOnBus& envelope)
{
    if (envelope.m_emessagetype() != adasis_v3::MessageType_Profile)
        return -1;
    adasis_v3::v3_ProfileMessage message;
    // A buffer that does not parse leaves what it read; that is used.
    (void)message.ParseFromString(envelope.m_messagebuffer());
    if (message.m_vprofiles_size() < 1)
        return -1;
    return message.m_vprofiles(0).m_bisretransmission() ? 1 : 0;
}

uint32_t HPV3NextCyclicCounter(uint32_t uiCounter)
{
    const uint32_t uiNext = uiCounter + 1;
    return uiNext > 100000 || uiNext == 0 ? 1 : uiNext;
}

int32_t HPV3DegreesToUnits(double dDegrees)
{
    const double dUnits = std::trunc(dDegrees * 4294967296.0 / 360.0);
    // 180 degrees is 2^31 units, one beyond the largest: the ends of the
    // range stay at the ends instead of wrapping round.
    if (std::isnan(dUnits))
        return 0;
    if (dUnits >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    if (dUnits <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    return static_cast<int32_t>(dUnits);
}
