#pragma once

// The sample city with its road network and places, made once per test program.

#include "tools/citynet/CityNet.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/samplecity/SampleCity.h"

namespace tools::test {

struct SampleCityNet {
    SampleCity city;
    CityNet net{city};
    CityPlaces places{city, net};
};

inline const SampleCityNet& sampleCityNet() {
    static const SampleCityNet c;
    return c;
}

}  // namespace tools::test
