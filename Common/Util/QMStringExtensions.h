#pragma once

#include <json/value.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The servers' own escaping of query values: ASCII letters and digits stay, UTF-16 units above
// 255 become "%uXXXX" and every other unit "%XX" (lower-case hex, of the unit, not its UTF-8
// bytes).
std::string stringByAddingVodizIvaEscape(std::string_view utf8);
// The inverse; a "%" too close to the end to hold its digits is copied as it is.
std::string stringByReplacingVodizIvaEscape(std::string_view escaped);
// What query builders apply to each parameter value.
inline std::string escape(std::string_view utf8) {
    return stringByAddingVodizIvaEscape(utf8);
}

// Percent-escapes a whole URL's worth of text in UTF-8: every reserved and unsafe character,
// "[" and "]" excepted.
std::string stringByEscapingFullURLUsingEncoding(std::string_view utf8);
// Replaces percent escapes, leaving those that stand for "[" and "]".
std::string stringByUnescapingFullURLUsingEncoding(std::string_view escaped);
// Escapes only what may not stand in a URL at all (blanks, non-ASCII, "%", quotes, braces...),
// keeping the separators ("?", "&", "=", "/", ":", ",").
std::string stringByAddingPercentEscapesUsingEncoding(std::string_view utf8);

// Lower-case hex MD5 of the UTF-8 bytes.
std::string stringByReplacingMD5Hash(std::string_view utf8);
// A JSON object or list; nothing for anything else (fragments are not documents here).
std::optional<Json::Value> JSONObject(std::string_view utf8);
// The whole text is one integer (one number) and nothing else.
bool isPureInt(std::string_view text);
bool isPureFloat(std::string_view text);
// Marks the file as not to be backed up; false when there is no such file.
bool fileDisableMobileBackup(const std::string& path);
std::string pathForApplicationDocumentFolder();
std::string pathForApplicationLibraryFolder();
std::string pathForApplicationCacheFolder();

// Emoji removal by the bundle's list ("emoji.txt": one emoji a line as UTF-8 hex pairs).
std::string stringByEliminateEmoji(std::string_view utf8);
std::string stringByEliminateNewEmoji(std::string_view utf8);
inline std::string stringByEliminateOldEmoji(std::string_view utf8) {
    return std::string(utf8);
}
// Nothing when the bundle has no list file; read again on every call.
std::optional<std::vector<std::string>> emojiDemotionArray();
// Text from hex digit pairs that spell UTF-8 bytes; nothing for an odd count of digits.
std::optional<std::string> decodeUtf8CharString(std::string_view hex);
// The UTF-8 bytes, each written with "%X".
std::string toUtf8CharString(std::string_view utf8);
bool appendToFile(std::string_view utf8, const std::string& path);

// "1.5K", "1.0M", "512.0B", "0".
std::string QMSizeToString(int32_t bytes);

// Text and UTF-16 units, as the server escaping counts characters.
std::u16string QMUtf16(std::string_view utf8);
std::string QMUtf8(std::u16string_view utf16);
