#include "naviengine/src/facade/DeviceIdentity.h"

#include <json/json.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <random>
#include <sstream>

#include "keychain/KeychainFile.h"
#include "naviengine/src/NaviConsole.h"
#include "naviengine/src/StoredFile.h"

namespace norvi::map::naviengine {
namespace {

// The form of the application's own device ids: 40 lower-case hexadecimal digits.
std::string newDeviceId() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    char buf[48];
    std::snprintf(buf, sizeof buf, "%016llx%016llx%08x", static_cast<unsigned long long>(rng()),
                  static_cast<unsigned long long>(rng()),
                  static_cast<unsigned>(rng() & 0xFFFFFFFFu));
    return buf;
}

// The file's items when it reads by the keychain's rule; a FIFO, a folder or a file past the
// bound does not read (opening never waits on a FIFO).
std::optional<Json::Value> readItems(const std::string& path, StoredRead& how, std::string& text) {
    how = ReadStoredFile(path, keychain::kFileLimitBytes, text);
    if (how != StoredRead::kRead) return std::nullopt;
    return keychain::parseFile(text);
}

// Moves a damaged file out of the way under the first free name "NAME.corrupt", "NAME.corrupt.1",
// ... as the platform's stores do, so that nothing is ever written over it.
std::optional<std::string> setAside(const std::string& path) {
    for (int n = 0; n < 1000; ++n) {
        const std::string aside = path + ".corrupt" + (n == 0 ? "" : "." + std::to_string(n));
        std::error_code ec;
        if (std::filesystem::symlink_status(aside, ec).type() !=
            std::filesystem::file_type::not_found)
            continue;
        std::filesystem::rename(path, aside, ec);
        if (ec) return std::nullopt;
        return aside;
    }
    return std::nullopt;
}

}  // namespace

// The keychain file is a JSON object; the device id survives reinstalls there. The engine reads
// it as the platform's keychain does (keychain/KeychainFile.h), so the application and the engine
// name the device alike and agree on what is damage. A file the system will not read for now (no
// permission, too many open files, an I/O error) is not damaged: it is left as it is and the id
// made here lasts this run only. A file that does not read is set aside, never written over; the
// copy the last save kept beside it ("keychain.json.previous") is read and put back in its place.
// When the damaged file cannot be moved, the id made here lasts this run only too.
std::string DeviceIdentity::keychainIdIn(const std::filesystem::path& file) {
    const std::string path = file.string(), previous = path + ".previous";
    StoredRead how = StoredRead::kMissing;
    std::string text;
    std::optional<Json::Value> items = readItems(path, how, text);
    if (how == StoredRead::kUnreadable) {
        NaviConsoleLine(NaviConsoleLevel::kWarning,
                        "keychain file " + path +
                            " cannot be read now; left as it is, and this run's device id is "
                            "not kept");
        return newDeviceId();
    }
    bool blocked = false;
    if (!items && how != StoredRead::kMissing) {
        const std::optional<std::string> aside = setAside(path);
        blocked = !aside;
        StoredRead copyHow = StoredRead::kMissing;
        std::string copy;
        items = readItems(previous, copyHow, copy);
        // Put back at once, as it was: a crash before the next save must not find it missing.
        if (items && !blocked) ReplaceStoredFile(path, copy, 0600);
        NaviConsoleLine(NaviConsoleLevel::kWarning,
                        "keychain file " + path + " does not read; " +
                            (aside ? "set aside as " + *aside
                                   : std::string("cannot be set aside and is not written over")) +
                            (items ? "; read its last good copy " + previous + " instead"
                                   : "; its last good copy " + previous + " does not read either"));
    }
    if (!items) items = Json::Value(Json::objectValue);
    if (auto id = keychain::deviceId(*items)) return *id;
    // Requests carry the id whole: one of any length would break them.
    if (const auto damage = keychain::misfitDeviceId(*items))
        NaviConsoleLine(NaviConsoleLevel::kWarning, "keychain file " + path + ": its device id " +
                                                        *damage + "; a new one is made");
    const std::string id = newDeviceId();
    if (blocked) return id;
    (*items)[keychain::kDeviceIdItem] = keychain::encodeItem(id);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // The file it replaces stays as the last good copy, as the platform's saves keep one.
    if (how == StoredRead::kRead && !text.empty() && keychain::parseFile(text))
        ReplaceStoredFile(previous, text, 0600);
    ReplaceStoredFile(path, Json::writeString(Json::StreamWriterBuilder(), *items), 0600);
    return id;
}

std::string DeviceIdentity::GenerateUUID() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    const uint64_t a = rng(), b = rng();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%04X-%012llX", unsigned(a >> 32),
                  unsigned((a >> 16) & 0xFFFF), unsigned((a & 0x0FFF) | 0x4000),
                  unsigned(((b >> 48) & 0x3FFF) | 0x8000),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return buf;
}

DeviceIdentity& DeviceIdentity::shared() {
    static DeviceIdentity identity = [] {
        DeviceIdentity d;
        d.visitId = GenerateUUID();
        return d;
    }();
    return identity;
}

}  // namespace norvi::map::naviengine
