#pragma once

#include <QWidget>

class QComboBox;
class QCoordTable;
class QCoordWidget;
class QLineEdit;
class QPushButton;

// The position panel: a coordinate entry with a colour selector that adds
// points to the coordinate table (drawn by the map view), and the focus
// point that the map view reports on the hub (PostFocusPointUpdate, map
// units) with the road link it matches. Uses the hub instance and, for the
// focus match, map matching and the map display module, which must be
// started before a focus update arrives. GUI thread only.
class QPositonWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QPositonWidget(QWidget* parent = nullptr);

    // Adds a point (map units) in the selected colour, shown.
    void AppendItem(double x, double y);

    QCoordWidget* CoordWidget() const { return m_pCoordWidget; }
    QCoordTable* CoordTable() const { return m_pCoordTable; }
    QComboBox* ColourCombo() const { return m_pColourCombo; }
    QPushButton* AddButton() const { return m_pAddButton; }
    QPushButton* ClearListButton() const { return m_pClearListButton; }
    QPushButton* ClearFocusButton() const { return m_pClearFocusButton; }
    QPushButton* AddFocusButton() const { return m_pAddFocusButton; }
    QPushButton* FocusLinkButton() const { return m_pFocusLinkButton; }
    QPushButton* FocusLaneGroupButton() const { return m_pFocusLaneGroupButton; }
    QLineEdit* FocusDegreesEdit() const { return m_pFocusDegreesEdit; }
    QLineEdit* FocusUnitsEdit() const { return m_pFocusUnitsEdit; }
    QLineEdit* TileIdEdit() const { return m_pTileIdEdit; }
    QLineEdit* LinkIdEdit() const { return m_pLinkIdEdit; }
    QLineEdit* LaneGroupEdit() const { return m_pLaneGroupEdit; }
    QLineEdit* MatchStateEdit() const { return m_pMatchStateEdit; }
    QLineEdit* GpsStatusEdit() const { return m_pGpsStatusEdit; }

signals:
    // Focus a link (tile id, link index, ordinal); iType 1 also moves the
    // map to it. The 16-bit parts travel as their bit patterns.
    void PostShowLinkDetailed(int iTileID, short iLinkID, short iNum, short iType);
    void PostShowLaneGroupDetailed(int iTileID, short iLinkID, short iNum, short iLaneGroup);

public slots:
    // Adds the entered coordinate; nothing when it is not complete.
    void HandleCoordAdd();
    void HandleClearList();
    // Adds the focus point; nothing before the first focus update.
    void HandleFocusPointAdd();
    // Ask the map view to focus the shown link (or a lane group of it);
    // nothing is sent while the tile or link fields do not hold numbers.
    void HandleFocusLink();
    void HandleFocusLaneGroup();
    // Shows the focus point (map units) and its match: iType 0 a picked
    // point, matched here; 1 the vehicle's newest matched position; other
    // types only show the coordinates.
    void HandleFocusPointUpdate(double fLon, double fLat, short iMapLevel, short iType);

private:
    void InitAddRow();
    void InitFocusGrid();
    void InitEvent();
    // The shown link's tile id, link index and ordinal; false when the
    // fields do not hold them.
    bool ShownLinkKey(int& iTile, unsigned short& usLink, unsigned short& usOrdinal) const;

    QCoordWidget* m_pCoordWidget = nullptr;
    QCoordTable* m_pCoordTable = nullptr;
    QComboBox* m_pColourCombo = nullptr;
    QPushButton* m_pAddButton = nullptr;
    QPushButton* m_pClearListButton = nullptr;
    QPushButton* m_pClearFocusButton = nullptr;
    QPushButton* m_pAddFocusButton = nullptr;
    QPushButton* m_pFocusLinkButton = nullptr;
    QPushButton* m_pFocusLaneGroupButton = nullptr;
    QLineEdit* m_pFocusDegreesEdit = nullptr;
    QLineEdit* m_pFocusUnitsEdit = nullptr;
    QLineEdit* m_pTileIdEdit = nullptr;
    QLineEdit* m_pLinkIdEdit = nullptr;
    QLineEdit* m_pLaneGroupEdit = nullptr;
    QLineEdit* m_pMatchStateEdit = nullptr;
    QLineEdit* m_pGpsStatusEdit = nullptr;
    class QVBoxLayout* m_pLayout = nullptr;
    class QGridLayout* m_pFocusGrid = nullptr;
};
