#pragma once

#include <linux/can.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The vehicle-signal frames of the GNSS/INS unit: six standard-format frames
// of 8 data bytes, every value big-endian (most significant byte first) and
// held unsigned. Each frame type has a codec that holds the decoded values of
// one frame. A codec's values mean something only after a frame was decoded
// into it or they were set.
class CANProcess
{
public:
    virtual ~CANProcess() = default;

    // The frame identifier of the codec.
    virtual canid_t zevra_GetCanMsgID() const = 0;
    // Sets data bytes 0 .. 7 to 0, then writes the values; the identifier and
    // the data length are left as they are.
    virtual void zevra_CanMsgToBuf(can_frame& frame) const = 0;
    // Reads the values from the data bytes (bytes no value uses are ignored).
    virtual void zevra_CanMsgFromBuf(const can_frame& frame) = 0;
    // The values as one line of text (at most 255 characters).
    virtual void zevra_CanMsgToString(std::string& strText) const = 0;
    // 1 when the frame decodes to this codec's values, else 0.
    virtual int zevra_CanMsgCheck(can_frame& frame) const = 0;
};

namespace can_layout {

// Writes v at data byte k, most significant byte first.
template <class T>
void Put(can_frame& frame, int k, T v)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        frame.data[k + i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * (sizeof(T) - 1 - i)));
}

// Reads a value of type T from data byte k on, most significant byte first.
template <class T>
void Get(const can_frame& frame, int k, T& v)
{
    uint64_t u = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        u = (u << 8) | frame.data[k + i];
    v = static_cast<T>(u);
}

}  // namespace can_layout

// The common part of the codecs. A codec lists its values once, as
//     template <class Self, class V> static void Fields(Self& s, V&& v)
// calling v(first byte, value) for each; encoding, decoding, comparing and
// the length a frame needs all follow from that list.
template <class Codec, canid_t ID>
class CANCodec : public CANProcess
{
public:
    static constexpr canid_t kId = ID;

    canid_t zevra_GetCanMsgID() const override { return ID; }

    void zevra_CanMsgToBuf(can_frame& frame) const override
    {
        std::memset(frame.data, 0, sizeof(frame.data));
        Codec::Fields(Self(), [&frame](int k, auto v) { can_layout::Put(frame, k, v); });
    }

    void zevra_CanMsgFromBuf(const can_frame& frame) override
    {
        Codec::Fields(static_cast<Codec&>(*this), [&frame](int k, auto& v) { can_layout::Get(frame, k, v); });
    }

    int zevra_CanMsgCheck(can_frame& frame) const override
    {
        Codec decoded;
        decoded.zevra_CanMsgFromBuf(frame);
        return decoded == Self() ? 1 : 0;
    }

    // All values equal. Every value fills its own bytes, so equal values and
    // equal encodings are the same thing.
    friend bool operator==(const Codec& a, const Codec& b)
    {
        can_frame fa{};
        can_frame fb{};
        a.zevra_CanMsgToBuf(fa);
        b.zevra_CanMsgToBuf(fb);
        return std::memcmp(fa.data, fb.data, sizeof(fa.data)) == 0;
    }
    friend bool operator!=(const Codec& a, const Codec& b) { return !(a == b); }

    // The data length a frame needs: one past the last byte a value uses.
    static int UsedBytes()
    {
        Codec codec;
        int n = 0;
        Codec::Fields(codec, [&n](int k, auto v) {
            if (k + static_cast<int>(sizeof(v)) > n)
                n = k + static_cast<int>(sizeof(v));
        });
        return n;
    }

private:
    const Codec& Self() const { return static_cast<const Codec&>(*this); }
};

// 0x320: GNSS time. Bytes 0-1 the first time value, 2-5 the second.
class CAN_GPSTIME : public CANCodec<CAN_GPSTIME, 0x320>
{
public:
    uint16_t m_usTime1 = 0;
    uint32_t m_uiTime2 = 0;

    template <class Self, class V>
    static void Fields(Self& s, V&& v)
    {
        v(0, s.m_usTime1);
        v(2, s.m_uiTime2);
    }
    // "CAN_GPSTIME: <16-bit value>, <32-bit value>".
    void zevra_CanMsgToString(std::string& strText) const override;
};

// 0x323: INS status. Bytes 0 and 1 two status bytes, byte 2 the positioning
// status that the position carries.
class CAN_INSStatus : public CANCodec<CAN_INSStatus, 0x323>
{
public:
    uint8_t m_ucStatus1 = 0;
    uint8_t m_ucStatus2 = 0;
    uint8_t m_ucPosStatus = 0;

    template <class Self, class V>
    static void Fields(Self& s, V&& v)
    {
        v(0, s.m_ucStatus1);
        v(1, s.m_ucStatus2);
        v(2, s.m_ucPosStatus);
    }
    // "CAN_INSStatus: <byte 0>, <byte 1>, <byte 2>".
    void zevra_CanMsgToString(std::string& strText) const override;
};

// 0x324: horizontal position, 1e-7 degree. Bytes 0-3 latitude, 4-7 longitude.
class CAN_POSHorizontal : public CANCodec<CAN_POSHorizontal, 0x324>
{
public:
    uint32_t m_uiLatitude = 0;
    uint32_t m_uiLongitude = 0;

    template <class Self, class V>
    static void Fields(Self& s, V&& v)
    {
        v(0, s.m_uiLatitude);
        v(4, s.m_uiLongitude);
    }
    // "CAN_POSHorizontal: <longitude>, <latitude>", each as a signed number.
    void zevra_CanMsgToString(std::string& strText) const override;
};

// 0x325: altitude in millimetres, bytes 0-3.
class CAN_POSAltitude : public CANCodec<CAN_POSAltitude, 0x325>
{
public:
    uint32_t m_uiAltitude = 0;

    template <class Self, class V>
    static void Fields(Self& s, V&& v)
    {
        v(0, s.m_uiAltitude);
    }
    // "CAN_POSAltitude: <altitude>" as a signed number.
    void zevra_CanMsgToString(std::string& strText) const override;
};

// 0x327: velocities. Bytes 0-1, 2-3, 4-5 three velocity values, 6-7 the
// vehicle speed in 0.01 m/s.
class CAN_GroundCoordSpeed : public CANCodec<CAN_GroundCoordSpeed, 0x327>
{
public:
    uint16_t m_usVelocity1 = 0;
    uint16_t m_usVelocity2 = 0;
    uint16_t m_usVelocity3 = 0;
    uint16_t m_usSpeed = 0;

    template <class Self, class V>
    static void Fields(Self& s, V&& v)
    {
        v(0, s.m_usVelocity1);
        v(2, s.m_usVelocity2);
        v(4, s.m_usVelocity3);
        v(6, s.m_usSpeed);
    }
    // "CAN_GroundCoordSpeed: <v1>, <v2>, <v3>, <speed>".
    void zevra_CanMsgToString(std::string& strText) const override;
};

// 0x32A: attitude. Bytes 0-1 the heading in 0.01 degree clockwise from
// north, 2-3 and 4-5 two more attitude values.
class CAN_Attitude : public CANCodec<CAN_Attitude, 0x32A>
{
public:
    uint16_t m_usHeading = 0;
    uint16_t m_usAttitude2 = 0;
    uint16_t m_usAttitude3 = 0;

    template <class Self, class V>
    static void Fields(Self& s, V&& v)
    {
        v(0, s.m_usHeading);
        v(2, s.m_usAttitude2);
        v(4, s.m_usAttitude3);
    }
    // "CAN_Attitude: <heading>, <second>, <third>".
    void zevra_CanMsgToString(std::string& strText) const override;
};
