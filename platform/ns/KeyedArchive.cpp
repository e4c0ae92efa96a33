#include "platform/ns/KeyedArchive.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

#include "platform/ns/Digest.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"

namespace ns {
namespace {

constexpr const char* kClassKey = "$class";
constexpr const char* kDateTag = "$date";
constexpr const char* kBytesTag = "$bytes";
// Archives nest objects; a hostile file must not run the reader out of stack.
constexpr int kMaxDepth = 64;
thread_local int tlsDepth = 0;

struct Classes {
    std::mutex mutex;
    std::map<std::string, ArchiveClasses::Factory> factories;
};

Classes& classes() {
    static Classes* c = new Classes;
    return *c;
}

}  // namespace

void ArchiveClasses::add(const std::string& name, Factory make) {
    std::lock_guard<std::mutex> g(classes().mutex);
    classes().factories[name] = std::move(make);
}

std::shared_ptr<Archivable> ArchiveClasses::make(const std::string& name) {
    Factory f;
    {
        std::lock_guard<std::mutex> g(classes().mutex);
        auto it = classes().factories.find(name);
        if (it == classes().factories.end()) return nullptr;
        f = it->second;
    }
    return f();
}

KeyedArchiver::KeyedArchiver(std::string className) : root_(Json::objectValue) {
    root_[kClassKey] = std::move(className);
}

void KeyedArchiver::encodeObject(const std::string& key, const Archivable* object) {
    root_[key] = object != nullptr ? value(*object) : Json::Value();
}
void KeyedArchiver::encodeInt32(const std::string& key, int32_t v) {
    root_[key] = Json::Int(v);
}
void KeyedArchiver::encodeInt64(const std::string& key, int64_t v) {
    root_[key] = Json::Int64(v);
}
void KeyedArchiver::encodeFloat(const std::string& key, float v) {
    root_[key] = double(v);
}
void KeyedArchiver::encodeDouble(const std::string& key, double v) {
    root_[key] = v;
}
void KeyedArchiver::encodeBool(const std::string& key, bool v) {
    root_[key] = v;
}
void KeyedArchiver::encodeString(const std::string& key, const std::string& v) {
    root_[key] = v;
}
void KeyedArchiver::encodeBytes(const std::string& key, const std::string& v) {
    root_[key] = bytesValue(v);
}
void KeyedArchiver::encodeDate(const std::string& key, double seconds) {
    root_[key] = dateValue(seconds);
}
void KeyedArchiver::encodeArray(const std::string& key, Json::Value array) {
    root_[key] = array.isArray() ? std::move(array) : Json::Value(Json::arrayValue);
}
void KeyedArchiver::encodeDictionary(const std::string& key, Json::Value dictionary) {
    root_[key] = dictionary.isObject() ? std::move(dictionary) : Json::Value(Json::objectValue);
}

Json::Value KeyedArchiver::value(const Archivable& object) {
    KeyedArchiver coder(object.archiveClassName());
    object.encode(coder);
    return std::move(coder.root_);
}

Json::Value KeyedArchiver::bytesValue(const std::string& bytes) {
    Json::Value v(Json::objectValue);
    v[kBytesTag] = digest::base64Encode(bytes);
    return v;
}

Json::Value KeyedArchiver::dateValue(double seconds) {
    Json::Value v(Json::objectValue);
    v[kDateTag] = seconds;
    return v;
}

void KeyedArchiver::encodeKept(const Json::Value& members) {
    if (!members.isObject()) return;
    for (const auto& key : members.getMemberNames())
        if (key != kClassKey && !root_.isMember(key)) root_[key] = members[key];
}

std::string KeyedArchiver::archivedData(const Archivable& root) {
    return json::stored(value(root));
}

bool KeyedArchiver::archiveToFile(const Archivable& root, const std::string& path) {
    return files::writeAtomically(path, archivedData(root));
}

const Json::Value& KeyedUnarchiver::get(const std::string& key) const {
    if (!object_.isObject()) return Json::Value::nullSingleton();
    asked_.push_back(key);
    const Json::Value* v = object_.find(key.data(), key.data() + key.size());
    return v != nullptr ? *v : Json::Value::nullSingleton();
}

bool KeyedUnarchiver::contains(const std::string& key) const {
    return !get(key).isNull();
}

std::shared_ptr<Archivable> KeyedUnarchiver::object(const Json::Value& value) {
    if (!value.isObject() || !value[kClassKey].isString()) return nullptr;
    if (tlsDepth >= kMaxDepth) return nullptr;
    auto made = ArchiveClasses::make(value[kClassKey].asString());
    if (!made) return nullptr;
    ++tlsDepth;
    KeyedUnarchiver decoder(value);
    bool ok = made->init(decoder);
    --tlsDepth;
    return ok ? made : nullptr;
}

std::shared_ptr<Archivable> KeyedUnarchiver::decodeObject(const std::string& key) const {
    return object(get(key));
}

int32_t KeyedUnarchiver::decodeInt32(const std::string& key) const {
    return json::integerOf<int32_t>(get(key)).value_or(0);
}
int64_t KeyedUnarchiver::decodeInt64(const std::string& key) const {
    return json::integerOf<int64_t>(get(key)).value_or(0);
}
float KeyedUnarchiver::decodeFloat(const std::string& key) const {
    // Beyond a float's range the conversion is undefined: such a value is no float of ours.
    const double d = decodeDouble(key);
    return std::fabs(d) <= double(std::numeric_limits<float>::max()) ? float(d) : 0;
}
double KeyedUnarchiver::decodeDouble(const std::string& key) const {
    // The reader takes NaN and Infinity; no coordinate, size or time of ours is either.
    return json::number(get(key), -std::numeric_limits<double>::max(),
                        std::numeric_limits<double>::max())
        .value_or(0);
}
bool KeyedUnarchiver::decodeBool(const std::string& key) const {
    const Json::Value& v = get(key);
    return v.isBool() ? v.asBool() : false;
}
std::string KeyedUnarchiver::decodeString(const std::string& key) const {
    const Json::Value& v = get(key);
    return v.isString() ? v.asString() : std::string();
}
std::string KeyedUnarchiver::decodeBytes(const std::string& key) const {
    return bytes(get(key)).value_or(std::string());
}
std::optional<double> KeyedUnarchiver::decodeDate(const std::string& key) const {
    return date(get(key));
}
const Json::Value& KeyedUnarchiver::decodeArray(const std::string& key) const {
    static const Json::Value* empty = new Json::Value(Json::arrayValue);
    const Json::Value& v = get(key);
    return v.isArray() ? v : *empty;
}
const Json::Value& KeyedUnarchiver::decodeDictionary(const std::string& key) const {
    static const Json::Value* empty = new Json::Value(Json::objectValue);
    const Json::Value& v = get(key);
    return v.isObject() && !v.isMember(kClassKey) ? v : *empty;
}

Json::Value KeyedUnarchiver::unreadMembers() const {
    Json::Value unread(Json::objectValue);
    if (!object_.isObject()) return unread;
    for (const auto& key : object_.getMemberNames()) {
        if (key == kClassKey || std::find(asked_.begin(), asked_.end(), key) != asked_.end())
            continue;
        unread[key] = object_[key];
    }
    return unread;
}

std::optional<std::string> KeyedUnarchiver::bytes(const Json::Value& value) {
    if (!value.isObject() || !value[kBytesTag].isString()) return std::nullopt;
    return digest::base64Decode(value[kBytesTag].asString());
}

std::optional<double> KeyedUnarchiver::date(const Json::Value& value) {
    if (!value.isObject()) return std::nullopt;
    // A time of NaN compares as neither before nor after any other: no age could be told.
    return json::number(value[kDateTag], -std::numeric_limits<double>::max(),
                        std::numeric_limits<double>::max());
}

std::shared_ptr<Archivable> KeyedUnarchiver::unarchive(std::string_view data) {
    auto parsed = json::parse(data);
    if (!parsed) return nullptr;
    return object(*parsed);
}

std::shared_ptr<Archivable> KeyedUnarchiver::unarchiveFile(const std::string& path,
                                                           uint64_t maxBytes) {
    auto data = files::readAll(path, maxBytes);
    if (!data) return nullptr;
    auto result = unarchive(*data);
    if (!result) Log::warning("archive unreadable: " + path);
    return result;
}

std::string OrderedArchiver::data() const {
    return json::compact(values_);
}

std::optional<OrderedUnarchiver> OrderedUnarchiver::open(std::string_view data) {
    auto parsed = json::parse(data);
    if (!parsed || !parsed->isArray()) return std::nullopt;
    OrderedUnarchiver reader;
    reader.values_ = std::move(*parsed);
    return reader;
}

Json::Value OrderedUnarchiver::next() {
    if (atEnd()) return Json::Value();
    return values_[index_++];
}

int64_t OrderedUnarchiver::nextInt64() {
    return json::integerOf<int64_t>(next()).value_or(0);
}

std::string OrderedUnarchiver::nextString() {
    Json::Value v = next();
    return v.isString() ? v.asString() : std::string();
}

}  // namespace ns
