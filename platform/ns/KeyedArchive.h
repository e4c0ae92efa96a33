#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ns/Error.h"

namespace ns {

class KeyedArchiver;
class KeyedUnarchiver;

// A class that can be archived: it writes its fields by key and reads them back.
// The archive of an object is the JSON object {"$class": name, key: value, ...}.
class Archivable {
  public:
    virtual ~Archivable() = default;
    virtual std::string archiveClassName() const = 0;
    virtual void encode(KeyedArchiver& coder) const = 0;
    // False when the fields cannot make a valid object; the reader then gets null.
    virtual bool init(KeyedUnarchiver& decoder) = 0;
};

// Classes the unarchiver may make, by the name in "$class".
class ArchiveClasses {
  public:
    using Factory = std::function<std::shared_ptr<Archivable>()>;
    static void add(const std::string& name, Factory make);
    template <typename T>
    static void add(const std::string& name) {
        add(name, [] { return std::make_shared<T>(); });
    }
    static std::shared_ptr<Archivable> make(const std::string& name);
};

// Writes one object's fields. Keys are kept exactly as spelled. Dates are wall seconds,
// kept as {"$date": s}; bytes as {"$bytes": base64}; int64 values stay exact.
class KeyedArchiver {
  public:
    explicit KeyedArchiver(std::string className);

    void encodeObject(const std::string& key, const Archivable* object);
    void encodeInt32(const std::string& key, int32_t v);
    void encodeInt64(const std::string& key, int64_t v);
    void encodeFloat(const std::string& key, float v);
    void encodeDouble(const std::string& key, double v);
    void encodeBool(const std::string& key, bool v);
    void encodeString(const std::string& key, const std::string& v);
    void encodeBytes(const std::string& key, const std::string& v);
    void encodeDate(const std::string& key, double seconds);
    // Arrays and dictionaries hold values made by the value() helpers below, or plain JSON.
    void encodeArray(const std::string& key, Json::Value array);
    void encodeDictionary(const std::string& key, Json::Value dictionary);

    static Json::Value value(const Archivable& object);
    static Json::Value bytesValue(const std::string& bytes);
    static Json::Value dateValue(double seconds);
    // Members read from another build's archive of the object and kept by it (see
    // KeyedUnarchiver::unreadMembers): each is written back unless the object wrote that key.
    void encodeKept(const Json::Value& members);

    const Json::Value& json() const { return root_; }

    // The archive as compact UTF-8 JSON bytes, or written atomically to a file.
    static std::string archivedData(const Archivable& root);
    static bool archiveToFile(const Archivable& root, const std::string& path);

  private:
    Json::Value root_;
};

// Reads one object's fields. A missing key or a value of another type reads as 0, false or
// empty; nothing here throws.
class KeyedUnarchiver {
  public:
    explicit KeyedUnarchiver(const Json::Value& object) : object_(object) {}

    bool contains(const std::string& key) const;
    std::shared_ptr<Archivable> decodeObject(const std::string& key) const;
    template <typename T>
    std::shared_ptr<T> decodeObject(const std::string& key) const {
        return std::dynamic_pointer_cast<T>(decodeObject(key));
    }
    int32_t decodeInt32(const std::string& key) const;
    int64_t decodeInt64(const std::string& key) const;
    float decodeFloat(const std::string& key) const;
    double decodeDouble(const std::string& key) const;
    bool decodeBool(const std::string& key) const;
    std::string decodeString(const std::string& key) const;
    std::string decodeBytes(const std::string& key) const;
    std::optional<double> decodeDate(const std::string& key) const;
    // Views into the archive, valid while it lives; empty when missing or mistyped.
    const Json::Value& decodeArray(const std::string& key) const;
    const Json::Value& decodeDictionary(const std::string& key) const;
    // The members no decode above asked for: what a later build added to the object. A class
    // that is written back after an edit keeps them, so that the edit loses none of them.
    Json::Value unreadMembers() const;

    // Values inside arrays and dictionaries.
    static std::shared_ptr<Archivable> object(const Json::Value& value);
    static std::optional<std::string> bytes(const Json::Value& value);
    static std::optional<double> date(const Json::Value& value);

    // Null on any error: unreadable or truncated bytes, an unknown class, a failed init.
    static std::shared_ptr<Archivable> unarchive(std::string_view data);
    // A file larger than `maxBytes` does not read.
    static std::shared_ptr<Archivable> unarchiveFile(const std::string& path,
                                                     uint64_t maxBytes = kArchiveFileLimitBytes);
    template <typename T>
    static std::shared_ptr<T> unarchive(std::string_view data) {
        return std::dynamic_pointer_cast<T>(unarchive(data));
    }
    template <typename T>
    static std::shared_ptr<T> unarchiveFile(const std::string& path,
                                            uint64_t maxBytes = kArchiveFileLimitBytes) {
        return std::dynamic_pointer_cast<T>(unarchiveFile(path, maxBytes));
    }
    // For a reader that names no bound: above any archive the application keeps (a city
    // pack's record, the tips library), far below what would exhaust the phone.
    static constexpr uint64_t kArchiveFileLimitBytes = 64ull << 20;

  private:
    const Json::Value& get(const std::string& key) const;
    const Json::Value& object_;
    mutable std::vector<std::string> asked_;
};

// Values in a fixed order, without keys (the version record): a JSON array.
class OrderedArchiver {
  public:
    void encode(Json::Value v) { values_.append(std::move(v)); }
    void encodeInt64(int64_t v) { values_.append(Json::Value(Json::Int64(v))); }
    const Json::Value& json() const { return values_; }
    std::string data() const;

  private:
    Json::Value values_{Json::arrayValue};
};

class OrderedUnarchiver {
  public:
    // Fails (returns nothing) when the data is not an array.
    static std::optional<OrderedUnarchiver> open(std::string_view data);
    // The next value; null past the end.
    Json::Value next();
    int64_t nextInt64();
    std::string nextString();
    bool atEnd() const { return index_ >= values_.size(); }

  private:
    Json::Value values_;
    Json::ArrayIndex index_ = 0;
};

}  // namespace ns
