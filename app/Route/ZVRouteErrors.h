#pragma once

// What a route search's error code (the route service's or the engine's) means for a code the
// screen's table does not name: the route screens take it for a failed connection, the
// favourites screen for a weak network.
enum class ZVUnnamedRouteError { kServerFailed, kNetworkWeak };

// The text the user is shown for a route search's error code.
const char* ZVRouteErrorText(int code,
                             ZVUnnamedRouteError unnamed = ZVUnnamedRouteError::kServerFailed);
