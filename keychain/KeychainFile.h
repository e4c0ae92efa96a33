#pragma once

// The keychain file ($ZUVO_HOME/keychain.json) as its one reader, the platform's keychain, takes
// it: what reads as the file and what an item holds. The guidance engine reads no keychain: its
// host hands it the application's device id.

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keychain {

// A handful of ids: a file larger than this is not one the application wrote.
inline constexpr uint64_t kFileLimitBytes = 64u << 10;
// The item that keeps the install-stable device id.
inline constexpr const char* kDeviceIdItem = "KeyChainUDID";

// The file's items when `text` is one: a single JSON object in UTF-8 text. A NUL or a broken
// UTF-8 sequence anywhere is damage, even inside a string the JSON reader would pass; so is
// anything but an object, or nesting deep enough to stop the reader.
std::optional<Json::Value> parseFile(std::string_view text);

// An item's bytes, kept in Base64 as the platform's keychain writes them. An id that earlier
// engine builds wrote as plain text (letters, digits and hyphens) reads as itself. Anything else,
// or no such item, gives none.
std::optional<std::string> item(const Json::Value& items, const std::string& name);
// The device id the file keeps: its item's bytes when they are an id (40 lower-case hexadecimal
// digits, or the UUID text earlier engine builds wrote), else the item's own text when that is
// one (an id an earlier engine build wrote plainly, which may also read as Base64); none
// otherwise. An item of another form (any other length, any other character) is that item's
// damage: its reader makes a new id in its place.
std::optional<std::string> deviceId(const Json::Value& items);
// Why the device id item is damage, for the one line its reader writes as it makes a new id;
// none when there is an id, or no item (or an empty one, which asks for an id as none does).
std::optional<std::string> misfitDeviceId(const Json::Value& items);
// The text an item keeps for `bytes`.
std::string encodeItem(std::string_view bytes);

// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool isUtf8(std::string_view bytes);

}  // namespace keychain
