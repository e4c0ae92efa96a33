#pragma once

// The text the user is shown for a route search's error code (the route service's or the
// engine's); any code without a text of its own is a failed connection.
const char* ZVRouteErrorText(int code);
