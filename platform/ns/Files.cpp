#include "platform/ns/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

#include "platform/ns/FileNames.h"

namespace ns {
namespace paths {

std::string home() {
    if (const char* h = std::getenv("ZUVO_HOME"); h != nullptr && *h != '\0') return h;
    const char* user = std::getenv("HOME");
    return std::string(user != nullptr ? user : "/tmp") + "/.local/share/zuvo";
}

std::string documents() {
    return home() + "/Documents";
}
std::string library() {
    return home() + "/Library";
}
std::string caches() {
    return library() + "/Caches";
}
std::string preferences() {
    return library() + "/Preferences";
}
std::string tmp() {
    return home() + "/tmp";
}

std::string expandTilde(const std::string& path) {
    if (path == "~") return home();
    if (path.rfind("~/", 0) == 0) return home() + path.substr(1);
    return path;
}

void ensureSandbox() {
    for (const auto& p : {documents(), caches(), preferences(), tmp()}) {
        files::makeDirectories(p);
    }
}

}  // namespace paths

namespace files {

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<uint64_t> size(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return uint64_t(st.st_size);
}

std::optional<double> modificationDate(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
}

std::vector<std::string> list(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> walk(const std::string& folder, const std::string& extension) {
    std::vector<std::string> found;
    const std::string suffix = "." + extension;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            !it->is_directory(ec)) {
            found.push_back(it->path().string());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool makeDirectories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return isDirectory(path);
}

bool removeAll(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    return !exists(path);
}

bool move(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

bool copy(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    return !ec;
}

namespace {

// The writer's process id when `name` is one of writeAtomically's temporaries.
std::optional<pid_t> temporaryOwner(const std::string& name) {
    const size_t at = name.rfind(".tmp");
    if (at == std::string::npos || at == 0) return std::nullopt;
    const std::string rest = name.substr(at + 4);
    const size_t dot = rest.find('.');
    const auto digits = [](std::string_view v) {
        return !v.empty() && v.size() <= 18 &&
               v.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (dot == std::string::npos || !digits(std::string_view(rest).substr(0, dot)) ||
        !digits(std::string_view(rest).substr(dot + 1)))
        return std::nullopt;
    return static_cast<pid_t>(std::stoll(rest.substr(0, dot)));
}

bool running(pid_t pid) {
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

size_t sweepStaleTemporaries(const std::string& folder, bool recursive) {
    size_t removed = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
            if (recursive) removed += sweepStaleTemporaries(entry.path().string(), true);
            continue;
        }
        const auto owner = temporaryOwner(name);
        if (owner && !running(*owner) && ::unlink(entry.path().c_str()) == 0) ++removed;
    }
    return removed;
}

bool writeAtomically(const std::string& path, std::string_view bytes, unsigned mode) {
    static std::atomic<unsigned> counter{0};
    const fs::path target(path);
    if (target.has_parent_path()) makeDirectories(target.parent_path().string());
    const std::string temp =
        path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return false;
    // The umask must not loosen or tighten what the caller asked for (the keychain is 0600).
    ::fchmod(fd, mode);
    const char* p = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= size_t(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

bool append(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

std::optional<std::string> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in || isDirectory(path)) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(out).str();
}

std::optional<std::vector<std::string>> readLines(const std::string& path) {
    auto all = readAll(path);
    if (!all) return std::nullopt;
    std::vector<std::string> lines;
    std::istringstream in(*all);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

bool isPlainFileName(std::string_view name, size_t maxBytes) {
    return !name.empty() && name.size() <= maxBytes && name != "." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

bool excludeFromBackup(const std::string& path) {
    const char flag = 1;
    return ::setxattr(path.c_str(), "user.com.zuvo.exclude-from-backup", &flag, 1, 0) == 0;
}

bool changeDirectory(const std::string& path) {
    return ::chdir(path.c_str()) == 0;
}

}  // namespace files
}  // namespace ns
