#pragma once

#include <filesystem>
#include <ostream>

// The favourites screen on a 320 x 480 phone with home, company and a few saved places,
// written as app-favourites.png.
void demoFavourites(const std::filesystem::path& out, std::ostream& log);
