#include "mapengine/utility/core/String.h"

#include <cctype>
#include <ostream>

namespace zedor::core {

bool String::equals(const Object& other) const {
    const String* text = dynamic_cast<const String*>(&other);
    return text != nullptr && static_cast<const std::string&>(*this) == *text;
}

String String::toString() const {
    return *this;
}

int String::length() const {
    return static_cast<int>(size());
}

bool String::isEmpty() const {
    return empty();
}

const char& String::charAt(int i) const {
    return at(static_cast<size_t>(i));
}

char& String::charAt(int i) {
    return at(static_cast<size_t>(i));
}

bool String::startsWith(const String& s) const {
    return size() >= s.size() && compare(0, s.size(), s) == 0;
}

bool String::endsWith(const String& s) const {
    return size() >= s.size() && compare(size() - s.size(), s.size(), s) == 0;
}

collection::Array<String> String::split(const String& separator) const {
    collection::Array<String> pieces;
    int start = 0;
    int hit = indexOf(separator, 0, 0);
    while (hit != -1) {
        pieces.add(substring(start, hit));
        start = hit + separator.length();
        hit = indexOf(separator, start, 0);
    }
    pieces.add(substring(start, -1));
    return pieces;
}

int String::indexOf(const String& chars, int from, int skip) const {
    if (from < 0) from = 0;
    for (;;) {
        size_t hit = find_first_of(chars, static_cast<size_t>(from));
        if (hit == npos) return -1;
        if (skip <= 0) return static_cast<int>(hit);
        --skip;
        from = static_cast<int>(hit) + 1;
    }
}

int String::lastIndexOf(const String& chars, int from, int skip) const {
    size_t pos = from < 0 ? npos : static_cast<size_t>(from);
    for (;;) {
        size_t hit = find_last_of(chars, pos);
        if (hit == npos) return -1;
        if (skip <= 0) return static_cast<int>(hit);
        if (hit == 0) return -1;
        --skip;
        pos = hit - 1;
    }
}

String String::substring(int begin, int end) const {
    if (end < 0 || end < begin) return String(substr(static_cast<size_t>(begin)));
    return String(substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

String String::replace(const String& from, const String& to) const {
    String result(*this);
    if (from.empty()) return result;
    size_t position = 0;
    for (;;) {
        size_t hit = result.find(from, position);
        if (hit == npos) return result;
        result.std::string::replace(hit, from.size(), to);
        position = hit + to.size();
    }
}

String String::toLowerCase() const {
    String result(*this);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

String String::toUpperCase() const {
    String result(*this);
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

String String::trim() const {
    std::string copy(*this);
    return String(VodizIva::trim(copy));
}

std::ostream& operator<<(std::ostream& out, const String& text) {
    return out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace zedor::core

namespace VodizIva {

std::string& trim(std::string& text) {
    size_t begin = 0;
    while (begin < text.size() && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
    size_t end = text.size();
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
    text.erase(end);
    text.erase(0, begin);
    return text;
}

}  // namespace VodizIva
