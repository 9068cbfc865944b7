#pragma once

#include <QVector>

#include <cstdint>

// One coordinate of the position panel's list, in map units of 1/3,686,400
// degree.
struct QCoord
{
    double longitude = 0;
    double latitude = 0;
};

// One marked point of the list, which the map view copies and draws as a
// circle of its colour.
struct QCoordItem
{
    // 0 Blue, 1 Green, 2 Grey, 3 Orange, 4 Red, 5 Yellow; another value gets
    // no marker.
    std::int32_t colour = 0;
    QCoord coord;
    // The map view draws only shown points.
    bool shown = true;
};

// What the map view reads from the coordinate table whose address travels
// on the bus (as its QObject).
class QCoordListSource
{
public:
    virtual ~QCoordListSource() = default;
    virtual const QVector<QCoordItem>& GetItemData() const = 0;
};
