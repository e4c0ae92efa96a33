#pragma once

// The sample city's route service on loopback, whole: the city, its road network and places,
// and the fake service answering route and traffic requests from them.

#include "tools/citynet/CityPlaces.h"
#include "tools/citynet/CityRouteService.h"
#include "tools/fakes/FakeRouteService.h"
#include "tools/samplecity/SampleCity.h"

namespace tools {

struct CityRouteServer {
    CityRouteServer() : net(city), places(city, net), routes(net, places) {
        routes.attach(service);
    }
    CityRouteServer(const CityRouteServer&) = delete;
    CityRouteServer& operator=(const CityRouteServer&) = delete;

    const SampleCity city;
    const CityNet net;
    const CityPlaces places;
    CityRouteService routes;
    routefixtures::FakeRouteService service;
};

}  // namespace tools
