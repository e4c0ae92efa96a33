#pragma once

#include <vector>

namespace VodizIva {

// Deletes every element, then empties the vector (its capacity stays).
template <class T>
void freeVector(std::vector<T*>& items) {
    for (T*& item : items) {
        delete item;
        item = nullptr;
    }
    items.clear();
}

}  // namespace VodizIva
