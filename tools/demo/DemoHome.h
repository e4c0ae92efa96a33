#pragma once

#include <filesystem>
#include <ostream>

// The home page's widgets on a 320 x 480 phone: the weather card, the address buttons (one
// pulled out to its address) and their traffic cards (a route with its traffic bar, a loading
// bar, a message), written as app-home-cards.png.
void demoHome(const std::filesystem::path& out, std::ostream& log);
