#include "RouteCalculation/RCHaAStarAlg.h"

bool RCHaAStarAlg::MatchPlaceInCrossing(RCPlace&, RCZEVRADataAccess*)
{
    return false;
}
