#pragma once

#include <json/value.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A JSON document written once and then only read, held as one array of entries in document
// order and one buffer of text. A route reply has thousands of keys: a jsoncpp tree allocates
// for every one of them, this takes a handful of allocations for the whole reply. Keys are the
// writer's string literals, held by address. Reads answer exactly as the tree `toJson` writes
// would: a scalar is handed out as the Json::Value the tree holds.
class FlatDictionary {
  public:
    using Index = uint32_t;
    static constexpr Index kNone = UINT32_MAX;
    static constexpr Index kRoot = 0;

    enum class Kind : uint8_t { Null, Int, Bool, String, Object, Array };

    class Writer;

    bool isNull() const { return kind(kRoot) == Kind::Null; }
    Kind kind(Index i) const { return i < entries_.size() ? entries_[i].kind : Kind::Null; }
    // The member or element, or kNone when there is none; only for objects and arrays.
    Index member(Index object, const char* key, size_t length) const;
    Index element(Index array, Json::ArrayIndex n) const;
    // Members or elements; 0 for anything else.
    Json::ArrayIndex size(Index i) const;
    // A scalar as its own Json::Value; an object or array as an empty one of its type, which
    // answers conversions and type checks as the full one would.
    Json::Value scalar(Index i) const;
    // The whole document as a tree.
    Json::Value toJson() const;
    // The same, written into `root`; `nodes[i]` is where entry i ended up in it.
    void toJson(Json::Value& root, std::vector<const Json::Value*>* nodes) const;

  private:
    struct TextSpan {
        uint32_t offset, length;
    };
    struct Entry {
        const char* key = nullptr;  // a member's key; none for an element or the root
        uint32_t keyLength = 0;
        uint32_t end = 0;    // one past the last entry of this one's subtree
        uint32_t count = 0;  // members or elements
        Kind kind = Kind::Null;
        union {
            int64_t integer = 0;
            bool boolean;
            TextSpan text;
        };
    };

    void fill(Index i, Json::Value& slot, std::vector<const Json::Value*>* nodes) const;

    std::vector<Entry> entries_;
    std::string text_;
};

// Writes in document order: a value is either a member (with its key) of the innermost open
// object or an element (no key) of the innermost open array. Keys are string literals, unique
// within their object.
class FlatDictionary::Writer {
  public:
    Writer();
    void beginObject(const char* key = nullptr) { open(key, Kind::Object); }
    void beginArray(const char* key = nullptr) { open(key, Kind::Array); }
    void end();
    void add(const char* key, int value);
    void add(const char* key, bool value);
    void add(const char* key, const char* text) { add(key, text, std::strlen(text)); }
    void add(const char* key, const std::string& text) { add(key, text.data(), text.size()); }
    // Nothing written reads as null.
    FlatDictionary finish();

  private:
    Entry& push(const char* key, Kind kind);
    void open(const char* key, Kind kind);
    void add(const char* key, const char* text, size_t length);

    FlatDictionary doc_;
    std::vector<Index> open_;
};
