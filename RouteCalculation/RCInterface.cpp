#include "RouteCalculation/RCInterface.h"

bool RC_IsArrivedDest()
{
    return false;
}
