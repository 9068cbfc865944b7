/*
 * Turns the values held by each vehicle-signal codec into one line of log-style text: the codec's
 * name, then its values in decimal. No frame is read here, so the text shows whatever the codec
 * holds at the time, zeros if nothing was decoded.
 */
#include "MapMatching/CANProcess.h"

#include <cstdio>

namespace {

// The text of a codec: printf-style into a 256-byte buffer.
template <class... Args>
void Format(std::string& strText, const char* szFormat, Args... args)
{
    char buf[256];
    // Text beyond 255 characters is cut and still terminated. The arguments go through C varargs
    // unchecked, so each must match its %d, which is why callers cast to int.
    std::snprintf(buf, sizeof(buf), szFormat, args...);
    strText = buf;
}

// 32-bit values print as signed numbers: 2^31 and more come out negative.
int Signed(uint32_t v)
{
    // For example 4294967286 prints as -10.
    return static_cast<int>(static_cast<int32_t>(v));
}

}  // namespace

void CAN_GPSTIME::zevra_CanMsgToString(std::string& strText) const
{
    Format(strText, "CAN_GPSTIME: %d, %d", static_cast<int>(m_usTime1), Signed(m_uiTime2));
}

void CAN_INSStatus::zevra_CanMsgToString(std::string& strText) const
{
    Format(strText, "CAN_INSStatus: %d, %d, %d", static_cast<int>(m_ucStatus1), static_cast<int>(m_ucStatus2),
           static_cast<int>(m_ucPosStatus));
}

void CAN_POSHorizontal::zevra_CanMsgToString(std::string& strText) const
{
    // Longitude is printed first although latitude comes first in the frame.
    Format(strText, "CAN_POSHorizontal: %d, %d", Signed(m_uiLongitude), Signed(m_uiLatitude));
}

void CAN_POSAltitude::zevra_CanMsgToString(std::string& strText) const
{
    Format(strText, "CAN_POSAltitude: %d", Signed(m_uiAltitude));
}

void CAN_GroundCoordSpeed::zevra_CanMsgToString(std::string& strText) const
{
    Format(strText, "CAN_GroundCoordSpeed: %d, %d, %d, %d", static_cast<int>(m_usVelocity1),
           static_cast<int>(m_usVelocity2), static_cast<int>(m_usVelocity3), static_cast<int>(m_usSpeed));
}

void CAN_Attitude::zevra_CanMsgToString(std::string& strText) const
{
    Format(strText, "CAN_Attitude: %d, %d, %d", static_cast<int>(m_usHeading), static_cast<int>(m_usAttitude2),
           static_cast<int>(m_usAttitude3));
}
