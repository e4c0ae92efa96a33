#include "Common/System/CLLocationManagerCommon.h"

#include <cstdlib>

#include "platform/loc/LocationManager.h"
#include "platform/ns/Device.h"

namespace {
constexpr int kAuthorized = 3;
// Systems up to this version had no per-application authorisation.
constexpr float kLastVersionWithoutAuthorization = 4.2f;
}  // namespace

bool locationServicesEnabledForApplication() {
    if (!loc::LocationManager::locationServicesEnabled()) return false;
    const float version = std::strtof(ns::Device::current().systemVersion.c_str(), nullptr);
    if (version > kLastVersionWithoutAuthorization) {
        return loc::LocationManager::authorizationStatus() == kAuthorized;
    }
    return true;
}
