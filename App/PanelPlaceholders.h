#pragma once

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

// Stand-ins for the debug panels of the navigation page (link attributes,
// route result) until each is built: an empty panel with
// its name and a Release() that has nothing to give back.
class QDebugPanelPlaceholder : public QWidget
{
public:
    QDebugPanelPlaceholder(const QString& strName, QWidget* parent) : QWidget(parent)
    {
        setObjectName(strName);
        auto* pLayout = new QVBoxLayout(this);
        pLayout->addWidget(new QLabel(strName, this));
        pLayout->addStretch(1);
    }
    // Holds no map scene yet: nothing to free.
    void Release() {}
};

// The route result panel.
class QRouteDebugWidget : public QDebugPanelPlaceholder
{
public:
    explicit QRouteDebugWidget(QWidget* parent = nullptr) : QDebugPanelPlaceholder("QRouteDebugWidget", parent) {}
};
