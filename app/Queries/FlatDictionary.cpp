#include "app/Queries/FlatDictionary.h"

#include <algorithm>
#include <memory>

namespace {

// The objects of a reply come in a few shapes (a segment, its feature, its bounds...). An object
// of one shape holding nulls is kept, its keys in the tree's own order, and copied for the next
// object of that shape: a copy makes a node per key, where inserting the keys one by one also
// searches and rebalances the map. Keys are literals, so their addresses name them.
struct Shape {
    std::vector<const char*> keys;  // as written
    Json::Value object;
    std::vector<uint32_t> written;  // the written position of the object's n-th key
};

constexpr size_t kMaxShapes = 64;
constexpr size_t kMaxShapeKeys = 32;

thread_local std::vector<std::unique_ptr<Shape>> tShapes;

// Null when the keys are too many for a shape or a key was written twice.
const Shape* shapeOf(const char* const* keys, size_t count) {
    for (const auto& shape : tShapes)
        if (shape->keys.size() == count && std::equal(keys, keys + count, shape->keys.begin()))
            return shape.get();
    if (tShapes.size() >= kMaxShapes) return nullptr;
    auto shape = std::make_unique<Shape>();
    shape->keys.assign(keys, keys + count);
    shape->object = Json::Value(Json::objectValue);
    for (size_t n = 0; n < count; ++n) shape->object[Json::StaticString(keys[n])];
    if (shape->object.size() != count) return nullptr;
    for (auto it = shape->object.begin(); it != shape->object.end(); ++it) {
        const std::string name = it.name();
        uint32_t n = 0;
        while (n < count && name != keys[n]) ++n;
        shape->written.push_back(n);
    }
    tShapes.push_back(std::move(shape));
    return tShapes.back().get();
}

// A reply of three 30 km routes fills about this many entries; fewer regrowths of the array.
constexpr size_t kTypicalEntries = 4096;

}  // namespace

FlatDictionary::Writer::Writer() {
    doc_.entries_.reserve(kTypicalEntries);
    open_.reserve(16);
}

FlatDictionary::Entry& FlatDictionary::Writer::push(const char* key, Kind kind) {
    if (!open_.empty()) ++doc_.entries_[open_.back()].count;
    Entry& e = doc_.entries_.emplace_back();
    e.key = key;
    e.keyLength = key ? static_cast<uint32_t>(std::strlen(key)) : 0;
    e.kind = kind;
    e.end = static_cast<uint32_t>(doc_.entries_.size());
    return e;
}

void FlatDictionary::Writer::open(const char* key, Kind kind) {
    push(key, kind);
    open_.push_back(static_cast<Index>(doc_.entries_.size() - 1));
}

void FlatDictionary::Writer::end() {
    if (open_.empty()) return;
    doc_.entries_[open_.back()].end = static_cast<uint32_t>(doc_.entries_.size());
    open_.pop_back();
}

void FlatDictionary::Writer::add(const char* key, int value) {
    push(key, Kind::Int).integer = value;
}

void FlatDictionary::Writer::add(const char* key, bool value) {
    push(key, Kind::Bool).boolean = value;
}

void FlatDictionary::Writer::add(const char* key, const char* text, size_t length) {
    Entry& e = push(key, Kind::String);
    e.text = {static_cast<uint32_t>(doc_.text_.size()), static_cast<uint32_t>(length)};
    doc_.text_.append(text, length);
}

FlatDictionary FlatDictionary::Writer::finish() {
    while (!open_.empty()) end();
    FlatDictionary out = std::move(doc_);
    doc_ = FlatDictionary();
    return out;
}

FlatDictionary::Index FlatDictionary::member(Index object, const char* key, size_t length) const {
    if (kind(object) != Kind::Object) return kNone;
    const Entry& o = entries_[object];
    for (Index i = object + 1; i < o.end; i = entries_[i].end) {
        const Entry& m = entries_[i];
        if (m.keyLength == length && std::memcmp(m.key, key, length) == 0) return i;
    }
    return kNone;
}

FlatDictionary::Index FlatDictionary::element(Index array, Json::ArrayIndex n) const {
    if (kind(array) != Kind::Array || n >= entries_[array].count) return kNone;
    Index i = array + 1;
    for (; n > 0; --n) i = entries_[i].end;
    return i;
}

Json::ArrayIndex FlatDictionary::size(Index i) const {
    const Kind k = kind(i);
    return k == Kind::Object || k == Kind::Array ? entries_[i].count : 0;
}

Json::Value FlatDictionary::scalar(Index i) const {
    if (i >= entries_.size()) return Json::Value();
    const Entry& e = entries_[i];
    switch (e.kind) {
        case Kind::Null:
            return Json::Value();
        case Kind::Int:
            return Json::Value(static_cast<Json::Int64>(e.integer));
        case Kind::Bool:
            return Json::Value(e.boolean);
        case Kind::String: {
            const char* text = text_.data() + e.text.offset;
            return Json::Value(text, text + e.text.length);
        }
        case Kind::Object:
            return Json::Value(Json::objectValue);
        case Kind::Array:
            return Json::Value(Json::arrayValue);
    }
    return Json::Value();
}

void FlatDictionary::fill(Index i, Json::Value& slot,
                          std::vector<const Json::Value*>* nodes) const {
    const Entry& e = entries_[i];
    if (nodes) (*nodes)[i] = &slot;
    if (e.kind == Kind::Object && e.count > 0 && e.count <= kMaxShapeKeys) {
        Index members[kMaxShapeKeys];
        const char* keys[kMaxShapeKeys];
        size_t count = 0;
        for (Index c = i + 1; c < e.end; c = entries_[c].end, ++count) {
            members[count] = c;
            keys[count] = entries_[c].key;
        }
        if (const Shape* shape = shapeOf(keys, count)) {
            slot = shape->object;
            auto it = slot.begin();
            for (uint32_t n : shape->written) fill(members[n], *it++, nodes);
            return;
        }
    }
    slot = scalar(i);
    for (Index c = i + 1; c < e.end; c = entries_[c].end) {
        // Filled where it lies, so that every node keeps the address recorded for it.
        Json::Value& child = e.kind == Kind::Object ? slot[Json::StaticString(entries_[c].key)]
                                                    : slot.append(Json::Value());
        fill(c, child, nodes);
    }
}

void FlatDictionary::toJson(Json::Value& root, std::vector<const Json::Value*>* nodes) const {
    if (nodes) nodes->assign(entries_.size(), nullptr);
    root = Json::Value();
    if (!entries_.empty()) fill(kRoot, root, nodes);
}

Json::Value FlatDictionary::toJson() const {
    Json::Value root;
    toJson(root, nullptr);
    return root;
}
