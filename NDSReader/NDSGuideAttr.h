/*
 * Holds five one-byte guidance codes together with the key of the feature they belong to. Nothing
 * is checked or converted on the way in or out, so a getter returns what the last setter stored,
 * and a stored 0 looks the same as a code that was not set.
 */
#pragma once

#include "MapModel/DMAttribute.h"
#include "NDSReader/AdasAttrKey.h"

// Guidance attributes of a link or road geo line (type code 2002): the map's
// codes as stored, 0 until set.
class NDSGuideAttr : public DMAttribute
{
public:
    // Both constructors set the type code, so an object carries it whichever way it is made. The
    // key stays at its default until SetKey.
    NDSGuideAttr() { SetATC(GUIDE_ATTR); }
    explicit NDSGuideAttr(const AdasAttrKey& key) : m_stKey(key) { SetATC(GUIDE_ATTR); }
    ~NDSGuideAttr() override = default;

    const AdasAttrKey& GetKey() const { return m_stKey; }
    unsigned char GetSpeedLimit() const { return m_ucSpeedLimit; }
    unsigned char GetMinimumSpeed() const { return m_ucMinimumSpeed; }
    unsigned char GetNumLanes() const { return m_ucNumLanes; }
    unsigned char GetLanesRight() const { return m_ucLanesRight; }
    unsigned char GetLanesLeft() const { return m_ucLanesLeft; }

    void SetKey(const AdasAttrKey& key) { m_stKey = key; }
    void SetSpeedLimit(unsigned char value) { m_ucSpeedLimit = value; }
    void SetMinimumSpeed(unsigned char value) { m_ucMinimumSpeed = value; }
    void SetNumLanes(unsigned char value) { m_ucNumLanes = value; }
    void SetLanesRight(unsigned char value) { m_ucLanesRight = value; }
    void SetLanesLeft(unsigned char value) { m_ucLanesLeft = value; }

private:
    AdasAttrKey m_stKey;
    unsigned char m_ucSpeedLimit = 0;
    unsigned char m_ucMinimumSpeed = 0;
    unsigned char m_ucNumLanes = 0;
    unsigned char m_ucLanesRight = 0;
    unsigned char m_ucLanesLeft = 0;
};
