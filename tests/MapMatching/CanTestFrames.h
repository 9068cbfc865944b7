#pragma once

#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "MapMatching/CANProcess.h"

namespace mmtest {

// One GNSS/INS sample in the units of the frames.
struct CanSample
{
    double dLon = 116.4;         // degrees
    double dLat = 39.9;          // degrees
    uint16_t usSpeedRaw = 1000;  // 0.01 m/s
    uint16_t usHeadingRaw = 0;   // 0.01 degree clockwise from north
    uint8_t ucStatus = 4;        // positioning status
};

// A classic 8-byte frame holding the codec's values.
inline can_frame FrameOf(const CANProcess& codec)
{
    can_frame frame{};
    frame.can_id = codec.zevra_GetCanMsgID();
    frame.can_dlc = 8;
    codec.zevra_CanMsgToBuf(frame);
    return frame;
}

inline uint32_t Raw1e7(double dDegrees)
{
    return static_cast<uint32_t>(std::llround(dDegrees * 1e7));
}

// The frame of the sample with that identifier (0x320, 0x323, 0x324, 0x325,
// 0x327 or 0x32A; the GNSS time and altitude frames carry zeros).
inline can_frame FrameById(canid_t uiId, const CanSample& s)
{
    switch (uiId)
    {
    case CAN_INSStatus::kId:
    {
        CAN_INSStatus codec;
        codec.m_ucPosStatus = s.ucStatus;
        return FrameOf(codec);
    }
    case CAN_POSHorizontal::kId:
    {
        CAN_POSHorizontal codec;
        codec.m_uiLatitude = Raw1e7(s.dLat);
        codec.m_uiLongitude = Raw1e7(s.dLon);
        return FrameOf(codec);
    }
    case CAN_GroundCoordSpeed::kId:
    {
        CAN_GroundCoordSpeed codec;
        codec.m_usSpeed = s.usSpeedRaw;
        return FrameOf(codec);
    }
    case CAN_Attitude::kId:
    {
        CAN_Attitude codec;
        codec.m_usHeading = s.usHeadingRaw;
        return FrameOf(codec);
    }
    case CAN_GPSTIME::kId:
        return FrameOf(CAN_GPSTIME());
    default:
        return FrameOf(CAN_POSAltitude());
    }
}

// The four frames that complete a position, in the order the unit sends
// them: heading, speed, position, status.
inline std::vector<can_frame> PositionFrames(const CanSample& s)
{
    return {FrameById(0x32A, s), FrameById(0x327, s), FrameById(0x324, s), FrameById(0x323, s)};
}

// Gives reads on the socket a receive time-out, as the CAN socket has one.
inline bool SetReceiveTimeout(int iFd, std::chrono::milliseconds limit)
{
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(limit.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000);
    return setsockopt(iFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv)) == 0;
}

}  // namespace mmtest
