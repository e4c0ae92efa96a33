#pragma once

// The route service's base address for the whole run: every route request the guidance engine
// makes for the application (route searches, saved routes, traffic during guidance) goes there.
// The launch reads it from the endpoint table once, so a route endpoint changed in the override
// file counts from the next start. Written on the main thread at launch, before any route
// request; only read afterwards (tests point it at their loopback service).

#include <string>

// Empty until the launch has read it.
std::string& NAVSERVER();

// Reads the endpoint table's route service address into NAVSERVER; only the first call of a run
// reads, later calls change nothing.
void loadRouteServiceAddress();
