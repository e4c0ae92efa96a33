#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ns/Error.h"

namespace ns::text {

inline constexpr const char* kErrorDomain = "ns.text";
enum TextError : int64_t { kUnknownCharset = 1, kBrokenEncoding = 2, kBadPattern = 3 };

// iconv between charsets ("UTF-8", "GBK", "GB18030", ...). An unknown charset or bytes that
// are not valid in `from` give an error; nothing is dropped or replaced silently.
struct Converted {
    std::string bytes;
    std::optional<Error> error;
    bool ok() const { return !error.has_value(); }
};
Converted convert(std::string_view bytes, const std::string& from, const std::string& to);

// Percent-escapes UTF-8 text as the bytes of `charset`: letters, digits and "-._~" stay;
// a blank becomes "%20" (or "+" with plusForSpace); everything else is %XX in upper case.
Converted percentEscape(std::string_view utf8, const std::string& charset,
                        bool plusForSpace = false);
// Undoes percentEscape ("+" as a blank), decoding from `charset` into UTF-8.
Converted percentUnescape(std::string_view escaped, const std::string& charset);

// Lengths and ranges as the application counts them, in UTF-16 code units.
size_t utf16Length(std::string_view utf8);
// Replaces the UTF-16 range [location, location + length); nothing when it does not fit.
std::optional<std::string> utf16Replace(std::string_view utf8, size_t location, size_t length,
                                        std::string_view replacement);
// Trims blanks, tabs, line breaks and the ideographic space at both ends.
std::string trim(std::string_view utf8);
// Trims the given ASCII characters (e.g. " \t") at both ends.
std::string trim(std::string_view text, std::string_view blanks);
// True when the bytes are well-formed UTF-8: no stray or missing continuation byte, no
// overlong form, no surrogate, nothing beyond U+10FFFF.
bool isUtf8(std::string_view bytes);
// Appends one code point as UTF-8; a value beyond U+10FFFF appends nothing.
void appendUtf8(std::string& out, char32_t codePoint);
// Reads a number at the start (after blanks), as a scanner would: the value when one is there.
std::optional<double> scanDouble(std::string_view text);
std::optional<int64_t> scanInteger(std::string_view text);
// True when the whole text matches the ECMAScript pattern; an invalid pattern matches nothing.
bool fullMatch(std::string_view text, const std::string& pattern);
// True when the text holds an emoji (pictographs, symbols, flags, keycaps, variation selector).
bool containsEmoji(std::string_view utf8);

}  // namespace ns::text
