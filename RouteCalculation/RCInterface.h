#pragma once

class RCConfig;

// The flat interface of route calculation that other modules call. Route
// planning itself is not built yet: these answer as a service without a
// route does.

// True when the vehicle has passed the destination of the held route (at
// least two places held, the last one passed). Without a route service no
// route is held: false.
bool RC_IsArrivedDest();

// The settings of route calculation, read from <exe dir>/config/rcconfig.ini
// on the first call (a missing file: the defaults and one error line in the
// "RC" log). Never null.
const RCConfig* GetRCConfig();
