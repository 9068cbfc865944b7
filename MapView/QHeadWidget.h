#pragma once

#include "MapView/QMapDispZoom.h"

class DMMapScene;
class QGlButton;

// The heading confirmation view: a second map canvas centred on a picked
// start point, showing the roads of the display scene and a car picture. A
// left click turns the car towards the clicked point; the confirm and cancel
// buttons post the outcome. World units are 1/3,686,400 degree; headings are
// degrees clockwise from north in [0, 360). GUI thread only.
class QHeadWidget : public QMapDispZoom
{
    Q_OBJECT

public:
    // Heading 0, level 0, all levels visible; zoom type 0 (the wheel changes
    // no scale). No OpenGL resource is made here.
    explicit QHeadWidget(QWidget* parent = nullptr);
    // Deletes the textures in this view's context and the two buttons.
    ~QHeadWidget() override;

    // Scene := the display scene (null before the display starts).
    void LoadMap();
    void SetLevel(int iLevel) { m_iLevel = iLevel; }
    void SetAllLevelVisable(bool bVisible) { m_bAllLevelVisable = bVisible; }
    // type 0 (the vehicle-origin kind), the canvas centre in world units, the
    // chosen heading and the level.
    void GetRPPlace(int& type, double& x, double& y, double& heading, int& level);

    double GetHeading() const { return m_dHeading; }
    DMMapScene* GetScene() const { return m_pScene; }
    unsigned GetCarTexture() const { return m_uTextures[TEX_CAR]; }
    QGlButton* GetConfirmButton() const { return m_pConfirmButton; }
    QGlButton* GetCancelButton() const { return m_pCancelButton; }

    // Not the left button: nothing. Otherwise heading := the bearing from
    // the canvas centre to (x, y) (canvas pixels, y upwards); the centre
    // itself gives 0.
    void ProcessmouseReleaseEvent(QMouseEvent* event, int x, int y) override;
    // Roads of the scene, the car turned by the heading, the frame of the
    // visible box; nothing without a scene.
    void OnPaintWorld() override;

signals:
    void PostHeadingAdjustStatus(bool bRet);

public slots:
    void HandleHeadingConfirm();
    void HandleHeadingCancel();

protected:
    // The canvas's set-up, then the car, confirm and cancel pictures; the
    // buttons are made and registered once.
    void initializeGL() override;
    // The buttons, 48 by 48 pixels, left and right of the centre.
    void resizeGL(int w, int h) override;

private:
    enum
    {
        TEX_CAR = 0,
        TEX_CONFIRM,
        TEX_CANCEL,
        TEX_COUNT
    };

    // Deletes the textures with this view's context current.
    void ReleaseTextures();

    DMMapScene* m_pScene = nullptr;
    unsigned m_uTextures[TEX_COUNT] = {};
    double m_dHeading = 0;
    int m_iLevel = 0;
    bool m_bAllLevelVisable = true;
    QGlButton* m_pConfirmButton = nullptr;
    QGlButton* m_pCancelButton = nullptr;
    QMetaObject::Connection m_connContext;
};
