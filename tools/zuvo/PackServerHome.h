#pragma once

// Where a home's city pack server listens. The application caches the catalogue for a day and
// keeps each download's record, and both name the packs by the server's address, as a phone
// names a server that stays where it is. So the fake stays where it is too: each home has a
// loopback address of its own (all of 127.0.0.0/8 is loopback, and nothing else listens on
// an address picked at random in it), kept in the home with the port its first launch got.

#include <optional>
#include <string>

namespace tools {

class FakePackServer;

struct PackServerAddress {
    std::string host;  // "127.a.b.c"
    int port = 0;
};

// The address the home keeps; none when the home has none, or one that does not read.
std::optional<PackServerAddress> keptPackServerAddress();
// A loopback host of the home's own: the kept one, or a new one picked at random.
std::string packServerHost(const std::optional<PackServerAddress>& kept);
// Starts `packs` at the kept address, or on `host` at a free port, then keeps where it
// listens. Unless it listens at the kept address (none kept, or that port cannot be had again),
// the catalogue the application cached may name a server that is gone: it is fetched anew at
// launch. False when the server cannot listen.
bool startPackServerAtHome(FakePackServer& packs, const std::optional<PackServerAddress>& kept,
                           const std::string& host);

}  // namespace tools
