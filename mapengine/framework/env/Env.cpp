#include "mapengine/framework/env/Env.h"

#include <strings.h>

#include <mutex>

namespace VodizIva {

namespace {

std::mutex& envMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<Env>& envSlot() {
    static std::shared_ptr<Env> env;
    return env;
}

}  // namespace

bool HeaderNameLess::operator()(const std::string& a, const std::string& b) const {
    return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::shared_ptr<Env> Env::installed() {
    std::lock_guard<std::mutex> g(envMutex());
    return envSlot();
}

void Env::install(std::shared_ptr<Env> env) {
    std::lock_guard<std::mutex> g(envMutex());
    envSlot() = std::move(env);
}

}  // namespace VodizIva
