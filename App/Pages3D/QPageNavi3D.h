#pragma once

#include <QQuickWidget>

class QConfig;
class QShowEvent;

// The 3D navigation page ("qrc:/qml/navi3d.qml"): a QQuickWidget that
// publishes the 3D map provider to QML as "Map3DProvider" and forwards the
// event hub's car, centre, load-box and new-data notifications to it.
class QPageNavi3D : public QQuickWidget
{
    Q_OBJECT

public:
    explicit QPageNavi3D(QConfig* config, QWidget* parent = nullptr);

    void SetQConfig(QConfig* config) { m_pConfig = config; }
    QConfig* GetQConfig() const { return m_pConfig; }

    // Takes the provider singleton (creating it when none exists) and
    // deletes it; its worker is joined first. Uses no page.
    static void Release();

public slots:
    // Degrees, heading clockwise from north.
    void HandleCarPoint(double fLon, double fLat, double fAlt, double fAngle);
    // The 2D view's centre in 1/3,686,400 degree.
    void HandleCenterPoint(double fLon, double fLat, double fAlt);
    // Degrees.
    void HandleLoadDataBox(double fMinX, double fMaxX, double fMinY, double fMaxY);
    void HandleHaveNewData(bool bHave);

protected:
    // An accepted show switches the provider to accepted and takes the
    // keyboard focus; the widget's own show handling runs first.
    void showEvent(QShowEvent* event) override;

private:
    void InitNaviWidget();

    QConfig* m_pConfig = nullptr;
};
