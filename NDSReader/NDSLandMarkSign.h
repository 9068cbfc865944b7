#pragma once

#include "NDSReader/LandmarkKey.h"
#include "NDSReader/NDSLandmarkRecord.h"

// One sign of the landmark block (type code LANDMARK_SIGN, 1070): besides
// the shared landmark fields its shape and meaning (the map's values, cut to
// 8 bits; sign type 255 when the map gives no meaning), a diameter (0, the
// map gives none), its outline's bounding box (empty until the converter
// fills it) and its sign position (SignPosition: 0 right side, 1 left side,
// 2 overhead, 3 road surface; right side when the map gives none).
class NDSLandMarkSign : public NDSLandmarkBoxRecord<LandmarkKey>
{
public:
    // The sign position of a sign whose attribute entry gives none.
    static constexpr unsigned int DEFAULT_SIGN_POSITION = 0;
    // The sign type of a sign without meaning.
    static constexpr unsigned int NO_SIGN_TYPE = 255;

    NDSLandMarkSign() : NDSLandmarkBoxRecord<LandmarkKey>(LANDMARK_SIGN) {}
    ~NDSLandMarkSign() override = default;

    unsigned int GetShape() const { return m_uiShape; }
    void SetShape(unsigned int uiShape) { m_uiShape = uiShape; }
    unsigned int GetSignType() const { return m_uiSignType; }
    void SetSignType(unsigned int uiType) { m_uiSignType = uiType; }
    unsigned short GetDiameter() const { return m_usDiameter; }
    void SetDiameter(unsigned short usDiameter) { m_usDiameter = usDiameter; }
    unsigned int GetSignPosition() const { return m_uiSignPosition; }
    void SetSignPosition(unsigned int uiPosition) { m_uiSignPosition = uiPosition; }

private:
    unsigned int m_uiShape = 0;
    unsigned int m_uiSignType = NO_SIGN_TYPE;
    unsigned short m_usDiameter = 0;
    unsigned int m_uiSignPosition = DEFAULT_SIGN_POSITION;
};
