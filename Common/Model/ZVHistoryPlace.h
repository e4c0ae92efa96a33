#pragma once

#include <string>

#include "platform/ns/KeyedArchive.h"

// A place the search history can keep: it answers its name, address and data id and can be
// archived. The search screens' place value and the other place classes adopt it.
class ZVHistoryPlace : public ns::Archivable {
  public:
    virtual const std::string& name() const = 0;
    virtual const std::string& address() const = 0;
    virtual const std::string& dataID() const = 0;
    virtual void setDataID(const std::string& dataID) = 0;
    // Equality as the place class defines it; by default the same data id.
    virtual bool isEqualToPlace(const ZVHistoryPlace& other) const {
        return dataID() == other.dataID();
    }
};
