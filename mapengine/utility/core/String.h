#pragma once

#include <iosfwd>
#include <string>

#include "mapengine/utility/collection/Array.h"
#include "mapengine/utility/core/AutoRelease.h"
#include "mapengine/utility/core/Object.h"

namespace zedor::core {

// The engine's text: a byte string (UTF-8 in practice) used as a value, never held by AutoPtr.
class String : public std::string, public Object, public AutoRelease {
  public:
    String() = default;
    String(const char* text) : std::string(text != nullptr ? text : "") {}
    String(const std::string& text) : std::string(text) {}
    String(std::string&& text) : std::string(std::move(text)) {}
    String(const String& other) = default;
    String(String&& other) noexcept : std::string(std::move(other)) {}
    String& operator=(const String& other) = default;
    String& operator=(String&& other) noexcept {
        std::string::operator=(std::move(other));
        return *this;
    }
    ~String() override = default;

    bool equals(const Object& other) const override;
    String toString() const override;

    virtual int length() const;
    virtual bool isEmpty() const;
    virtual const char& charAt(int i) const;
    virtual bool startsWith(const String& s) const;
    virtual bool endsWith(const String& s) const;
    // Pieces between separators; a hit is any one byte of separator.
    virtual collection::Array<String> split(const String& separator) const;
    // Position of the (skip + 1)-th byte at or after from that is any byte of chars, or -1.
    virtual int indexOf(const String& chars, int from = 0, int skip = 0) const;
    // The mirror of indexOf, searching back from from (-1: the whole text).
    virtual int lastIndexOf(const String& chars, int from = -1, int skip = 0) const;
    // end < 0 or end < begin: to the end of the text.
    virtual String substring(int begin, int end = -1) const;
    virtual char& charAt(int i);
    // Every occurrence of from, left to right; replaced text is not searched again.
    virtual String replace(const String& from, const String& to) const;
    virtual String toLowerCase() const;
    virtual String toUpperCase() const;
    // Without leading and trailing bytes 0x00 to 0x20.
    virtual String trim() const;
};

std::ostream& operator<<(std::ostream& out, const String& text);

}  // namespace zedor::core

namespace VodizIva {
// Trims std::string in place like String::trim; returns it.
std::string& trim(std::string& text);
}  // namespace VodizIva
