#pragma once

#include <QQuickWidget>

class QConfig;

// The ADASIS page ("qrc:/qml/adasis.qml"): a QQuickWidget that publishes the
// ADASIS page provider to QML as "AdasisDataProvider".
class QPageAdasis : public QQuickWidget
{
    Q_OBJECT

public:
    explicit QPageAdasis(QConfig* config, QWidget* parent = nullptr);

    void SetQConfig(QConfig* config) { m_pConfig = config; }
    QConfig* GetQConfig() const { return m_pConfig; }

    // Takes the provider singleton (creating it when none exists) and
    // deletes it; its worker is joined first. Uses no page.
    static void Release();

private:
    QConfig* m_pConfig = nullptr;
};
