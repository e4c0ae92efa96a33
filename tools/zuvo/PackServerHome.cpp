#include "tools/zuvo/PackServerHome.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <random>

#include "platform/ns/Files.h"
#include "platform/ns/Log.h"
#include "tools/packserver/FakePackServer.h"

namespace tools {

namespace {

std::string keptAddressPath() {
    return ns::paths::home() + "/.pack-server";
}

// Only an address on the loopback network: the file is the home's, but a home may come from
// anywhere.
bool loopbackHost(const std::string& host) {
    in_addr a{};
    return ::inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

}  // namespace

std::optional<PackServerAddress> keptPackServerAddress() {
    // "127.a.b.c:port" and its line end.
    constexpr uint64_t kAddressFileLimitBytes = 64;
    const auto text = ns::files::readAll(keptAddressPath(), kAddressFileLimitBytes);
    if (!text) return std::nullopt;
    const size_t colon = text->find(':');
    if (colon == std::string::npos) return std::nullopt;
    PackServerAddress kept{text->substr(0, colon), 0};
    char* end = nullptr;
    const long port = std::strtol(text->c_str() + colon + 1, &end, 10);
    if (end == text->c_str() + colon + 1 || port <= 0 || port > 65535 || !loopbackHost(kept.host))
        return std::nullopt;
    kept.port = int(port);
    return kept;
}

std::string packServerHost(const std::optional<PackServerAddress>& kept) {
    if (kept) return kept->host;
    // Clear of 127.0.x.x, where the machine's own names (127.0.0.1, 127.0.1.1) live.
    std::random_device random;
    std::uniform_int_distribution<int> second(16, 254), third(0, 255), fourth(1, 254);
    return "127." + std::to_string(second(random)) + "." + std::to_string(third(random)) + "." +
           std::to_string(fourth(random));
}

bool startPackServerAtHome(FakePackServer& packs, const std::optional<PackServerAddress>& kept,
                           const std::string& host) {
    if (!(kept && packs.start(kept->host, kept->port))) {
        // The cached city list names the server that listened when it was fetched, which is
        // only this one at the address kept: with none kept (a home an earlier build used, the
        // file gone or unreadable) it may name any. Without its hot-city list the catalogue
        // cache counts as never fetched.
        const std::string list = ns::paths::library() + "/VectorMap/Cities/hotcities";
        if (ns::files::exists(list)) {
            ns::Log::warning((kept ? "the city packs' server cannot listen at " + kept->host + ":" +
                                         std::to_string(kept->port) + " again"
                                   : "the home keeps no address of the city packs' server (" +
                                         keptAddressPath() + ")") +
                             "; the cached city list is fetched anew");
            ns::files::removeAll(list);
        }
        // A machine whose loopback is 127.0.0.1 alone still gets a server, on it.
        if (!packs.start(host, 0) && !packs.start()) return false;
    }
    if (!kept || kept->host != packs.host() || kept->port != packs.port())
        ns::files::writeAtomically(keptAddressPath(),
                                   packs.host() + ":" + std::to_string(packs.port()) + "\n");
    return true;
}

}  // namespace tools
