#pragma once

#include <iosfwd>

namespace zedor::core {

class String;

// Root of the engine's value-like classes: a hash code, an equality test and a text form.
class Object {
  public:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
    virtual ~Object() = default;

    virtual int hashCode() const;
    // Identity unless a subclass says otherwise.
    virtual bool equals(const Object& other) const;
    virtual bool operator==(const Object& other) const;
    // "Object_" followed by hashCode() in decimal.
    virtual String toString() const;
};

// Writes toString() up to its first zero byte.
std::ostream& operator<<(std::ostream& out, const Object& object);

}  // namespace zedor::core
