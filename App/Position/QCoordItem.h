#pragma once

// One marked point of the position panel's list. Coordinates in map units
// of 1/3,686,400 degree.
struct QCoord
{
    double longitude = 0;
    double latitude = 0;
};

struct QCoordItem
{
    // 0 Blue, 1 Green, 2 Grey, 3 Orange, 4 Red, 5 Yellow.
    int colour = 0;
    QCoord coord;
    // The map view draws only shown points.
    bool shown = true;
};
