#include "platform/ns/UserDefaults.h"

#include "keychain/KeychainFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <thread>

#include "platform/ns/Digest.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/KeptFile.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/Text.h"

namespace ns {
namespace {

// Dates and bytes have no JSON form of their own; they are tagged objects in the file.
constexpr const char* kDateTag = "$date";
constexpr const char* kBytesTag = "$bytes";

// The settings are some kilobytes (about 35 keys, a few archived places); a file a thousand
// times that is not one this application wrote.
constexpr uint64_t kDefaultsFileLimitBytes = 4u << 20;

// A settings file holds one JSON object in UTF-8 text: a NUL or a broken sequence is damage,
// even inside a string the JSON reader would pass.
std::optional<Json::Value> storedObject(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    if (!ns::text::isUtf8(text)) return std::nullopt;
    auto parsed = json::parse(text);
    if (!parsed || !parsed->isObject()) return std::nullopt;
    return parsed;
}

std::mutex& keychainMutex() {
    static std::mutex m;
    return m;
}

KeptFile keychainFile() {
    return KeptFile(Keychain::filePath(), keychain::kFileLimitBytes, "keychain file", 0600);
}

// The ids kept, and the file they were read through (a damaged one set aside by then).
Json::Value readKeychain(KeptFile& file) {
    Json::Value all(Json::objectValue);
    file.load([&all](std::string_view text) {
        auto parsed = keychain::parseFile(text);
        if (parsed) all = std::move(*parsed);
        return parsed.has_value();
    });
    return all;
}

}  // namespace

UserDefaults& UserDefaults::standard() {
    static UserDefaults* defaults = [] {
        auto* made = new UserDefaults;
        platform::test::Sandbox::registerReset("defaults", [made] { made->reset(); });
        NotificationCenter::defaultCenter().addPlatformObserver(
            notify::kDidEnterBackground, [made](const Notification&) { made->synchronize(); });
        NotificationCenter::defaultCenter().addPlatformObserver(
            notify::kWillTerminate, [made](const Notification&) { made->synchronize(); });
        // A save asked for just before the process ends is written before it goes.
        std::atexit([] { standard().flushPending(); });
        return made;
    }();
    return *defaults;
}

UserDefaults::UserDefaults() = default;
UserDefaults::~UserDefaults() = default;

std::string UserDefaults::filePath() {
    return paths::preferences() + "/defaults.json";
}

void UserDefaults::loadIfNeeded() {
    if (loaded_) return;
    loaded_ = true;
    values_ = Json::Value(Json::objectValue);
    // The account's token and signing key live here: the owner's alone.
    file_ = std::make_shared<KeptFile>(filePath(), kDefaultsFileLimitBytes, "defaults file", 0600);
    file_->load([this](std::string_view text) {
        auto parsed = storedObject(text);
        if (parsed) values_ = std::move(*parsed);
        return parsed.has_value();
    });
}

const Json::Value& UserDefaults::lookup(const std::string& key) {
    loadIfNeeded();
    if (const Json::Value* v = values_.find(key.data(), key.data() + key.size())) return *v;
    if (const Json::Value* v = registered_.find(key.data(), key.data() + key.size())) return *v;
    return Json::Value::nullSingleton();
}

void UserDefaults::registerDefaults(const Dictionary& defaults) {
    std::lock_guard<std::mutex> g(mutex_);
    if (!defaults.isObject()) return;
    for (const auto& key : defaults.getMemberNames()) registered_[key] = defaults[key];
}

Json::Value UserDefaults::object(const std::string& key) {
    std::lock_guard<std::mutex> g(mutex_);
    return lookup(key);
}

std::string UserDefaults::string(const std::string& key) {
    std::lock_guard<std::mutex> g(mutex_);
    const Json::Value& v = lookup(key);
    return v.isString() ? v.asString() : std::string();
}

int64_t UserDefaults::integer(const std::string& key) {
    std::lock_guard<std::mutex> g(mutex_);
    const Json::Value& v = lookup(key);
    if (const auto whole = json::integer(v, INT64_MIN, INT64_MAX)) return *whole;
    if (v.isDouble()) {
        // A fraction is dropped; beyond 64 bits the nearest end stands (the cast is undefined).
        const double d = v.asDouble();
        if (!(d == d)) return 0;
        if (d >= 9.2e18) return INT64_MAX;
        if (d <= -9.2e18) return INT64_MIN;
        return int64_t(d);
    }
    if (v.isBool()) return v.asBool() ? 1 : 0;
    if (v.isString()) return std::strtoll(v.asCString(), nullptr, 10);
    return 0;
}

std::optional<int64_t> UserDefaults::integerWithin(const std::string& key, int64_t lo, int64_t hi) {
    std::lock_guard<std::mutex> g(mutex_);
    const Json::Value& v = lookup(key);
    if (v.isNull()) return std::nullopt;
    const auto whole = json::integer(v, lo, hi, json::IntegerForm::kNumberOrText);
    if (!whole) reportMisfit(key, v);
    return whole;
}

std::optional<double> UserDefaults::numberWithin(const std::string& key, double lo, double hi) {
    std::lock_guard<std::mutex> g(mutex_);
    const Json::Value& v = lookup(key);
    if (v.isNull()) return std::nullopt;
    const auto number = json::number(v, lo, hi);
    if (!number) reportMisfit(key, v);
    return number;
}

void UserDefaults::reportMisfit(const std::string& key, const Json::Value& v) {
    if (!misfitsReported_.insert(key).second) return;
    std::string shown = json::compact(v);
    // Enough to recognise the value; the cut falls between characters.
    if (size_t cut = 40; shown.size() > cut) {
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
        shown = shown.substr(0, cut) + "...";
    }
    Log::warning("defaults file " + filePath() + ": \"" + key + "\" holds " + shown +
                 ", out of its range; read as absent");
}

double UserDefaults::doubleValue(const std::string& key) {
    std::lock_guard<std::mutex> g(mutex_);
    const Json::Value& v = lookup(key);
    if (v.isNumeric() || v.isBool()) return v.asDouble();
    if (v.isString()) return std::strtod(v.asCString(), nullptr);
    return 0;
}

bool UserDefaults::boolean(const std::string& key) {
    std::lock_guard<std::mutex> g(mutex_);
    const Json::Value& v = lookup(key);
    if (v.isBool()) return v.asBool();
    if (v.isNumeric()) return v.asDouble() != 0;
    if (v.isString()) {
        const std::string s = v.asString();
        return s == "YES" || s == "yes" || s == "true" || std::strtoll(s.c_str(), nullptr, 10) != 0;
    }
    return false;
}

std::optional<double> UserDefaults::date(const std::string& key) {
    std::lock_guard<std::mutex> g(mutex_);
    const Json::Value& v = lookup(key);
    // A time of NaN compares as neither before nor after any other: no age could be told.
    if (v.isObject())
        return json::number(v[kDateTag], -std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::max());
    return std::nullopt;
}

std::optional<std::string> UserDefaults::bytes(const std::string& key) {
    std::lock_guard<std::mutex> g(mutex_);
    const Json::Value& v = lookup(key);
    if (v.isObject() && v[kBytesTag].isString())
        return digest::base64Decode(v[kBytesTag].asString());
    return std::nullopt;
}

Json::Value UserDefaults::array(const std::string& key) {
    std::lock_guard<std::mutex> g(mutex_);
    const Json::Value& v = lookup(key);
    return v.isArray() ? v : Json::Value(Json::arrayValue);
}

Dictionary UserDefaults::dictionary(const std::string& key) {
    std::lock_guard<std::mutex> g(mutex_);
    const Json::Value& v = lookup(key);
    return v.isObject() && !v.isMember(kDateTag) && !v.isMember(kBytesTag)
               ? v
               : Dictionary(Json::objectValue);
}

void UserDefaults::setObject(const std::string& key, Json::Value value) {
    std::lock_guard<std::mutex> g(mutex_);
    loadIfNeeded();
    if (value.isNull()) {
        values_.removeMember(key);
    } else {
        values_[key] = std::move(value);
    }
    dirty_ = true;
}

void UserDefaults::setString(const std::string& key, const std::string& value) {
    setObject(key, Json::Value(value));
}
void UserDefaults::setInteger(const std::string& key, int64_t value) {
    setObject(key, Json::Value(Json::Int64(value)));
}
void UserDefaults::setDouble(const std::string& key, double value) {
    setObject(key, Json::Value(value));
}
void UserDefaults::setBool(const std::string& key, bool value) {
    setObject(key, Json::Value(value));
}
void UserDefaults::setDate(const std::string& key, double seconds) {
    Json::Value v(Json::objectValue);
    v[kDateTag] = seconds;
    setObject(key, v);
}
void UserDefaults::setBytes(const std::string& key, const std::string& bytes) {
    Json::Value v(Json::objectValue);
    v[kBytesTag] = digest::base64Encode(bytes);
    setObject(key, v);
}
void UserDefaults::remove(const std::string& key) {
    setObject(key, Json::Value());
}

std::optional<UserDefaults::Snapshot> UserDefaults::takeSnapshot() {
    std::lock_guard<std::mutex> g(mutex_);
    // Nothing set since the load (or the reset): nothing to write.
    if (!loaded_ || !dirty_) return std::nullopt;
    dirty_ = false;
    // Newer than any save asked for: that one must not land after it.
    pending_.reset();
    return Snapshot{json::pretty(values_), file_};
}

bool UserDefaults::write(std::optional<Snapshot> snapshot) {
    if (!snapshot) return true;
    ++writes_;
    if (snapshot->file->save(snapshot->text)) return true;
    Log::error("cannot write defaults: " + snapshot->file->path());
    // Kept in memory, and written with the next save.
    std::lock_guard<std::mutex> g(mutex_);
    dirty_ = true;
    return false;
}

bool UserDefaults::synchronize() {
    // One writer at a time, so that an older snapshot never lands after a newer one.
    std::lock_guard<std::mutex> writing(writeMutex_);
    // Nothing set since the last save asked for: that save, now.
    std::optional<Snapshot> snapshot = takeSnapshot();
    if (!snapshot) snapshot = takePending();
    return write(std::move(snapshot));
}

std::optional<UserDefaults::Snapshot> UserDefaults::takePending() {
    std::lock_guard<std::mutex> g(mutex_);
    std::optional<Snapshot> taken = std::move(pending_);
    pending_.reset();
    return taken;
}

void UserDefaults::saveSoon() {
    {
        // The values as they are now: what is set after waits for the next save, and a later
        // save asked for before this one is written takes its place.
        std::lock_guard<std::mutex> g(mutex_);
        if (!loaded_ || !dirty_) return;
        pending_ = Snapshot{json::pretty(values_), file_};
        dirty_ = false;
    }
    std::lock_guard<std::mutex> g(saverMutex_);
    saveWanted_ = true;
    if (!saverStarted_) {
        saverStarted_ = true;
        // Lives as long as the process, as the settings do.
        std::thread([this] { saveLoop(); }).detach();
    }
    saverWake_.notify_one();
}

void UserDefaults::saveLoop() {
    std::unique_lock<std::mutex> g(saverMutex_);
    for (;;) {
        // Written at once: a save asked for while one is being written is taken by the next
        // write, with whatever else came meanwhile, and never waits for the changes to pause.
        saverWake_.wait(g, [this] { return saveWanted_; });
        saveWanted_ = false;
        saving_ = true;
        g.unlock();
        {
            // The values the latest save asked for.
            std::lock_guard<std::mutex> writing(writeMutex_);
            write(takePending());
        }
        g.lock();
        saving_ = false;
    }
}

void UserDefaults::flushPending() {
    {
        std::lock_guard<std::mutex> g(saverMutex_);
        if (!saveWanted_ && !saving_) return;
        saveWanted_ = false;
    }
    // After the write under way, the save still asked for.
    std::lock_guard<std::mutex> writing(writeMutex_);
    write(takePending());
}

int UserDefaults::writesForTesting() const {
    return writes_.load();
}

std::unique_lock<std::mutex> UserDefaults::writeUnderWayForTesting() {
    return std::unique_lock<std::mutex>(writeMutex_);
}

void UserDefaults::reset() {
    // As at the end of a process: a save under way finishes, and one asked for is made.
    flushPending();
    std::lock_guard<std::mutex> writing(writeMutex_);
    std::lock_guard<std::mutex> g(mutex_);
    loaded_ = false;
    dirty_ = false;
    pending_.reset();
    file_.reset();
    values_ = Json::Value(Json::objectValue);
    registered_ = Json::Value(Json::objectValue);
    misfitsReported_.clear();
}

std::string Keychain::filePath() {
    return paths::home() + "/keychain.json";
}

std::optional<std::string> Keychain::get(const std::string& id) {
    std::lock_guard<std::mutex> g(keychainMutex());
    KeptFile file = keychainFile();
    return keychain::item(readKeychain(file), id);
}

std::optional<std::string> Keychain::deviceId(std::string* damage) {
    std::lock_guard<std::mutex> g(keychainMutex());
    KeptFile file = keychainFile();
    const Json::Value items = readKeychain(file);
    if (damage) *damage = keychain::misfitDeviceId(items).value_or("");
    return keychain::deviceId(items);
}

bool Keychain::set(const std::string& id, const std::string& bytes) {
    std::lock_guard<std::mutex> g(keychainMutex());
    KeptFile file = keychainFile();
    Json::Value all = readKeychain(file);
    all[id] = keychain::encodeItem(bytes);
    return file.save(json::pretty(all));
}

bool Keychain::remove(const std::string& id) {
    std::lock_guard<std::mutex> g(keychainMutex());
    KeptFile file = keychainFile();
    Json::Value all = readKeychain(file);
    all.removeMember(id);
    return file.save(json::pretty(all));
}

}  // namespace ns
