// Writes the sample city: the storage folder with "libDataPkg.so" and the city's offline
// package, and the tile payloads the fake tile service answers with.
#include <iostream>

#include "tools/samplecity/SampleCity.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: samplecity <storage folder> <tiles folder>\n";
        return 2;
    }
    tools::SampleCity city;
    if (!city.writeStorage(argv[1]) || !city.writePackage(argv[1])) {
        std::cerr << "samplecity: cannot write " << argv[1] << "\n";
        return 1;
    }
    const int n = city.writeTiles(argv[2]);
    std::cout << "samplecity: " << city.features().size() << " features, " << n << " tiles in "
              << argv[2] << "\n";
    return 0;
}
