#include "mapengine/utility/core/Object.h"

#include <ostream>
#include <string>

#include "mapengine/utility/core/String.h"

namespace zedor::core {

int Object::hashCode() const {
    return 0;
}

bool Object::equals(const Object& other) const {
    return &other == this;
}

bool Object::operator==(const Object& other) const {
    return equals(other);
}

String Object::toString() const {
    return String("Object_" + std::to_string(hashCode()));
}

std::ostream& operator<<(std::ostream& out, const Object& object) {
    String text = object.toString();
    return out << text.c_str();
}

}  // namespace zedor::core
