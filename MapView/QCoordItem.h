#pragma once

#include <cstdint>

// One coordinate of the position panel's list: longitude and latitude in
// world units of 1/3,686,400 degree.
struct QCoord
{
    double x = 0.0;
    double y = 0.0;
};

// One marked point of the coordinate table, which the map view copies and
// draws as a circle of its colour.
struct QCoordItem
{
    // 0 blue, 1 green, 2 grey, 3 orange, 4 red, 5 yellow; another value gets
    // no marker.
    std::int32_t iColor = 0;
    QCoord coord;
    bool bShow = true;  // only shown items are drawn
};
