#include "app/Queries/ZVRouteServiceAddress.h"

#include "app/Queries/ZVConfigURL.h"
#include "platform/ns/Sandbox.h"

namespace {

struct Address {
    std::string text;
    bool loaded = false;
};

Address& address() {
    static auto* a = [] {
        auto* made = new Address;
        platform::test::Sandbox::registerReset("route service address", [made] { *made = {}; });
        return made;
    }();
    return *a;
}

}  // namespace

std::string& NAVSERVER() {
    return address().text;
}

void loadRouteServiceAddress() {
    Address& a = address();
    if (a.loaded) return;
    a.loaded = true;
    a.text = ZVConfigURL::sharedConfigUrl().routeSearchServerUrl();
}
