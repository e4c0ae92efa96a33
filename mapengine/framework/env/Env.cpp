#include "mapengine/framework/env/Env.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

std::unique_ptr<OwnFolder> Env::ownFolder(const std::string& folder, std::string* why) {
    ::mkdir(folder.c_str(), 0700);
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0) {
        *why = folder + ": " + std::strerror(errno);
    } else if (!S_ISDIR(st.st_mode)) {
        *why = folder + (S_ISLNK(st.st_mode) ? " is a link" : " is not a folder");
    } else if (st.st_uid != ::geteuid()) {
        *why = folder + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    } else if ((st.st_mode & 022) != 0) {
        *why = folder + " can be written by others";
    } else {
        auto own = std::make_unique<OwnFolder>();
        own->path = folder;
        return own;
    }
    return nullptr;
}

}  // namespace VodizIva
