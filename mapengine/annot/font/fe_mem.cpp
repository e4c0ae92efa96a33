#include <cstdlib>

#include "mapengine/annot/font/fe_canvas.h"

void* fe_malloc(long size) {
    return size > 0 ? std::malloc(size_t(size)) : nullptr;
}

void* fe_calloc(long size) {
    return size > 0 ? std::calloc(1, size_t(size)) : nullptr;
}

void fe_free(void* p) {
    std::free(p);
}
