#include "platform/ns/Device.h"

#include <ifaddrs.h>
#include <linux/if_link.h>
#include <net/if.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <mutex>

#include "platform/ns/Bundle.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ns/Sandbox.h"

namespace ns {
namespace {

std::optional<std::string> optionalText(const Json::Value& v) {
    if (v.isString() && !v.asString().empty()) return v.asString();
    return std::nullopt;
}

Device load() {
    Device d;
    std::string path;
    if (const char* p = std::getenv("ZUVO_DEVICE"); p != nullptr && *p != '\0') {
        path = p;
    } else if (auto found = Bundle::main().path("device", "json")) {
        path = *found;
    } else {
        return d;
    }
    // Some dozens of fields.
    constexpr uint64_t kDeviceFileLimitBytes = 64u << 10;
    auto text = files::readAll(path, kDeviceFileLimitBytes);
    auto parsed = text ? json::parse(*text) : std::nullopt;
    if (!parsed || !parsed->isObject()) {
        Log::warning("device description unreadable, using the defaults: " + path);
        return d;
    }
    const Json::Value& j = *parsed;
    auto str = [&](const char* key, std::string& field) {
        if (j[key].isString()) field = j[key].asString();
    };
    str("systemName", d.systemName);
    str("systemVersion", d.systemVersion);
    str("model", d.model);
    str("machine", d.machine);
    d.vendorId = optionalText(j["vendorId"]);
    d.mcc = optionalText(j["mcc"]);
    d.mnc = optionalText(j["mnc"]);
    if (j["screen"].isArray() && j["screen"].size() == 2 && j["screen"][0].isNumeric() &&
        j["screen"][1].isNumeric()) {
        d.screen = Size{j["screen"][0].asDouble(), j["screen"][1].asDouble()};
    }
    if (j["scale"].isNumeric()) d.scale = j["scale"].asDouble();
    return d;
}

struct State {
    std::mutex mutex;
    std::optional<Device> device;
};

State& state() {
    static State* s = [] {
        auto* made = new State;
        platform::test::Sandbox::registerReset("device", [made] {
            std::lock_guard<std::mutex> g(made->mutex);
            made->device.reset();
        });
        return made;
    }();
    return *s;
}

}  // namespace

Device Device::current() {
    State& s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    if (!s.device) s.device = load();
    return *s.device;
}

void Device::reload() {
    State& s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    s.device = load();
}

namespace test {
void setDevice(const Device& device) {
    State& s = state();
    std::lock_guard<std::mutex> g(s.mutex);
    s.device = device;
}
}  // namespace test

ByteCounters networkByteCounters() {
    ByteCounters c;
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return c;
    for (auto* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_PACKET ||
            a->ifa_data == nullptr || (a->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        auto* stats = static_cast<const struct rtnl_link_stats*>(a->ifa_data);
        c.sent += stats->tx_bytes;
        c.received += stats->rx_bytes;
    }
    freeifaddrs(list);
    return c;
}

std::string unameText() {
    struct utsname u;
    if (uname(&u) != 0) return {};
    return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

}  // namespace ns
