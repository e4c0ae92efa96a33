#include "app/Search/ZVSearchInputEnvironment.h"

namespace {

ZVSearchInputEnvironment& storage() {
    static auto* environment = new ZVSearchInputEnvironment;
    return *environment;
}

}  // namespace

void ZVSearchInputEnvironment::install(ZVSearchInputEnvironment environment) {
    storage() = std::move(environment);
}

const ZVSearchInputEnvironment& ZVSearchInputEnvironment::current() {
    return storage();
}
