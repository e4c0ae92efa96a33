#pragma once

// Included (once per program) by a target whose inputs are JSON replies or files. Byte
// mutations almost never turn a sound reply into one whose "response" is a text, a list or a
// number, which is what ends a reader that takes a member without looking at the type: this
// mutator parses the input and gives one value, picked over the whole tree, another type
// (object, list, text, number, boolean or null), puts a copy of another value in its place, or
// drops or adds a member; a quarter of the turns, and every input that does not parse, get
// libFuzzer's own byte mutations. Text around the document (a callback's "_(...)") is kept.
//
// In the normal build LLVMFuzzerMutate is absent (weak) and this is only compiled.

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ns/Json.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize)
    __attribute__((weak));

namespace fuzz::shapes {

inline void collect(Json::Value& v, std::vector<Json::Value*>& out,
                    std::vector<std::string>& keys) {
    if (out.size() >= 4096) return;
    out.push_back(&v);
    if (v.isObject()) {
        for (const auto& name : v.getMemberNames()) {
            keys.push_back(name);
            collect(v[name], out, keys);
        }
    } else if (v.isArray()) {
        for (Json::ArrayIndex i = 0; i < v.size(); ++i) collect(v[i], out, keys);
    }
}

// A value of another type than `old`, made from it where it can be.
inline Json::Value reshaped(const Json::Value& old, std::minstd_rand& rng) {
    static const char* const kTexts[] = {"", "x", "0", "-1", "1e300", "true", "{}", "[]", "null"};
    static const double kNumbers[] = {0, -1, 1, 0.5, 1e300, -1e300, 4294967296.0, 9.3e18};
    for (;;) {
        Json::Value made;
        switch (rng() % 8) {
            case 0:
                made = Json::Value(Json::objectValue);
                if (rng() % 2) made["k"] = old;
                break;
            case 1:
                made = Json::Value(Json::arrayValue);
                if (rng() % 2) made.append(old);
                break;
            case 2:
                made = kTexts[rng() % (sizeof kTexts / sizeof *kTexts)];
                break;
            case 3:
                made = ns::json::compact(old);  // the value written out as a text
                break;
            case 4:
                made = kNumbers[rng() % (sizeof kNumbers / sizeof *kNumbers)];
                break;
            case 5:
                made = Json::Int64(int64_t(rng()) - 100);
                break;
            case 6:
                made = bool(rng() % 2);
                break;
            default:
                made = Json::Value();
                break;
        }
        if (made.type() != old.type() || rng() % 8 == 0) return made;
    }
}

// One change of shape to the document; false when it does not parse.
inline bool mutate(std::string& text, std::minstd_rand& rng) {
    const size_t open = text.find_first_of("{[");
    const size_t close = text.find_last_of("}]");
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    auto doc = ns::json::parse(std::string_view(text).substr(open, close - open + 1));
    if (!doc) return false;
    std::vector<Json::Value*> nodes;
    std::vector<std::string> keys;
    collect(*doc, nodes, keys);
    Json::Value& target = *nodes[rng() % nodes.size()];
    switch (rng() % 4) {
        case 0:
        case 1:
            target = reshaped(target, rng);
            break;
        case 2: {
            const Json::Value copy = *nodes[rng() % nodes.size()];
            target = copy;
            break;
        }
        default:
            if (target.isObject() && !target.empty() && rng() % 2) {
                const auto names = target.getMemberNames();
                target.removeMember(names[rng() % names.size()]);
            } else if (target.isObject() && !keys.empty()) {
                target[keys[rng() % keys.size()]] = reshaped(Json::Value(), rng);
            } else {
                target = reshaped(target, rng);
            }
            break;
    }
    text = text.substr(0, open) + ns::json::compact(*doc) + text.substr(close + 1);
    return true;
}

}  // namespace fuzz::shapes

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
    std::minstd_rand rng(seed);
    if (rng() % 4 != 0) {
        std::string text(reinterpret_cast<const char*>(data), size);
        if (fuzz::shapes::mutate(text, rng) && text.size() <= maxSize) {
            std::memcpy(data, text.data(), text.size());
            return text.size();
        }
    }
    return LLVMFuzzerMutate ? LLVMFuzzerMutate(data, size, maxSize) : size;
}
