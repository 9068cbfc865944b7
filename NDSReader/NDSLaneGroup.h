#pragma once

// One lane group of the lane block: the lanes of a stretch of road.
class NDSLaneGroup
{
public:
    NDSLaneGroup() = default;
};
