#pragma once

// Internal to route calculation: the route service mirrors here whether the
// vehicle has passed the destination of the held route, so that
// RC_IsArrivedDest is one atomic read (the matcher asks it with its own lock
// held, also on the planning thread while a place is matched).
void RCSetArrivedDest(bool bArrived);
