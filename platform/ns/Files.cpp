#include "platform/ns/Files.h"
#include "platform/ns/HeldFile.h"
#include "platform/ns/HomeFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

#include "platform/ns/FileNames.h"
#include "platform/ns/Log.h"

namespace ns {
namespace paths {

namespace {

// The user's own folder: $HOME, or, when that is unset or empty (a service, a cron job, `env -i`),
// the one the password database gives, as other desktop programs find it. Never a shared
// folder such as /tmp, which any user could have made first. Empty when neither names one.
std::string userHome() {
    // A relative one names a folder only by where the program was started.
    if (const char* h = std::getenv("HOME"); h != nullptr && *h == '/') return h;
    const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? size_t(hint) : 4096);
    struct passwd entry;
    struct passwd* found = nullptr;
    int rc;
    // An entry longer than the hint asks for a larger buffer; none is anywhere near a megabyte.
    while ((rc = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found)) ==
               ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0')
        return {};
    return found->pw_dir;
}

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}

// Makes the folders of `path` that are missing below `real` (an existing folder, judged), each
// readable and writable by this user alone whatever the umask: a home another user could enter
// or write into is refused below.
bool makePrivateFolders(const fs::path& real, const fs::path& below) {
    fs::path made = real;
    for (const auto& part : below) {
        if (part.empty() || part == ".") continue;
        made /= part;
        if (::mkdir(made.c_str(), 0700) == 0) {
            ::chmod(made.c_str(), 0700);
        } else if (errno != EEXIST) {
            return false;
        }
    }
    return true;
}

// Why an entry met on the way to the home must not be trusted, or nothing. As the secure shell
// judges the folders of a user's files: each entry (a folder, or a link followed) must be this
// user's or the system's, and each folder writable by nobody else, for another user who could
// rename or re-point one on the way could put one of their own in its place and point the
// stores at any file. A folder others may write into passes only when it is sticky (as /tmp):
// there an entry is moved only by its owner, the folder's or root, and the entries in it on
// the way are this user's or the system's, as each of them must be.
std::optional<std::string> unsafeEntry(const std::string& at, const struct stat& st) {
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return at + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if (S_ISDIR(st.st_mode) && (st.st_mode & 022) != 0 && (st.st_mode & S_ISVTX) == 0)
        return at + " can be written by others (mode " + octal(st.st_mode) + ")";
    return std::nullopt;
}

// Where `given` leads, resolved a component at a time from the root: every folder on the way and
// every link met (with the folder it lies in) judged before it is followed. A link's target
// alone says nothing of who could re-point the link. None when an entry is not safe (`unsafe`
// set) or something on the way is missing or not a folder, `why` saying which.
std::optional<fs::path> judgedRealPath(const std::string& given, std::string* why, bool* unsafe) {
    constexpr int kMostLinks = 40;  // the kernel's own limit on a chain of links
    std::vector<std::string> todo;
    const auto take = [&todo](const fs::path& p) {
        std::vector<std::string> parts;
        for (const auto& part : p.relative_path()) parts.push_back(part.string());
        todo.insert(todo.end(), parts.rbegin(), parts.rend());
    };
    std::error_code ec;
    take(fs::absolute(given, ec));
    fs::path at = "/";
    struct stat st;
    if (::lstat("/", &st) != 0 || unsafeEntry("/", st))
        return *unsafe = true, *why = "/ is not safe", std::nullopt;
    for (int links = 0; !todo.empty();) {
        const std::string name = std::move(todo.back());
        todo.pop_back();
        if (name.empty() || name == ".") continue;
        // `at` holds no link: its parent is the folder it lies in.
        if (name == "..") {
            at = at.parent_path();
            continue;
        }
        const fs::path next = at / name;
        if (::lstat(next.c_str(), &st) != 0)
            return *why = next.string() + ": " + std::strerror(errno), std::nullopt;
        if (auto bad = unsafeEntry(next.string(), st))
            return *unsafe = true, *why = std::move(*bad), std::nullopt;
        if (S_ISLNK(st.st_mode)) {
            std::string link(PATH_MAX, '\0');
            const ssize_t n = ::readlink(next.c_str(), link.data(), link.size());
            if (++links > kMostLinks || n <= 0 || size_t(n) >= link.size())
                return *why = next.string() + ": too many or unreadable links", std::nullopt;
            link.resize(size_t(n));
            if (link.front() == '/') at = "/";
            take(link);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) return *why = next.string() + " is not a folder", std::nullopt;
        at = next;
    }
    return at;
}

// Why the home itself (open as `fd`, named `name`) must not be used, or nothing: it must be
// this user's, and writable by nobody else.
std::optional<std::string> unsafeHome(const std::string& name, int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return std::string(std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) return name + " is not a folder";
    if (st.st_uid != ::geteuid())
        return name + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if ((st.st_mode & 022) != 0)
        return name + " can be written by others (mode " + octal(st.st_mode) + ")";
    return std::nullopt;
}

// The home this process locked: its name, for messages, and the folder judged and opened (the
// lock's descriptor), through which every store reaches it.
struct LockedHome {
    std::mutex mutex;
    std::string folder;
    std::atomic<int> fd{-1};
    // The descriptor number the home is named by for the whole process: a lock taken again (a
    // test's next launch in the same process) holds its folder under the same number, and one
    // released leaves it open, unlocked, so a path named while it was held still names a folder.
    int number = -1;
};

LockedHome& lockedHome() {
    static LockedHome* held = new LockedHome;
    return *held;
}

std::string heldPrefix(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

std::string namedHome() {
    if (const char* h = std::getenv("ZUVO_HOME"); h != nullptr && *h != '\0') return h;
    const std::string user = userHome();
    return user.empty() ? std::string() : user + "/.local/share/zuvo";
}

constexpr const char* kNoHome =
    "no home: HOME is not set and the password database names no folder for this user (set "
    "ZUVO_HOME)";

// Makes the folders of `folder` that are missing, each this user's alone; false with `why` (and
// `unsafe` when a folder on the way is not safe) when it cannot. Nothing is made in a folder that
// is not safe: the folders on the way are judged first.
bool makeJudged(const std::string& folder, std::string* why, bool* unsafe) {
    fs::path there = folder;
    while (!there.empty() && !files::exists(there.string())) there = there.parent_path();
    if (there == fs::path(folder)) return true;
    const auto real = judgedRealPath(there.empty() ? "." : there.string(), why, unsafe);
    if (!real) return false;
    if (makePrivateFolders(*real, fs::path(folder).lexically_relative(there))) return true;
    *why = std::strerror(errno);
    return false;
}

// Makes the home `folder` when it is missing; why not, or none.
std::optional<std::string> makeHome(const std::string& folder) {
    std::string why;
    bool unsafe = false;
    if (makeJudged(folder, &why, &unsafe)) return std::nullopt;
    return "the home " + folder + (unsafe ? " is not safe to use: " : " cannot be made: ") + why;
}

// Why a folder anywhere below the home (`top`) must not be written in, or none: every folder a
// store or a library keeps files in (the tile cache, the engines' folders, the city packs) is
// judged as the home's own are, for one others could write into lets them put a link at the
// name a library makes next. A link in a folder's place is refused as well.
std::optional<std::string> unsafeFolderWithin(const std::string& top) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string at = it->path().string();
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            if (files::isDirectory(at)) return named(at) + " is a link";
            continue;
        }
        if (!S_ISDIR(st.st_mode)) continue;
        if (st.st_uid != ::geteuid())
            return named(at) + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
        if ((st.st_mode & 022) != 0)
            return named(at) + " can be written by others (mode " + octal(st.st_mode) + ")";
    }
    return std::nullopt;
}

}  // namespace

std::string home() {
    // Once locked, the home is the folder judged and opened, whatever its name leads to now
    // (moved aside, re-pointed): the kernel resolves the descriptor's name to that folder, for
    // our own writers and for the libraries that open by name alike.
    if (const int fd = lockedHome().fd.load(); fd >= 0) return heldPrefix(fd);
    return namedHome();
}

std::string named(const std::string& text) {
    LockedHome& held = lockedHome();
    const int fd = held.fd.load();
    if (fd < 0) return text;
    const std::string prefix = heldPrefix(fd);
    std::string folder;
    {
        std::lock_guard<std::mutex> g(held.mutex);
        folder = held.folder;
    }
    std::string out;
    size_t from = 0;
    for (size_t at; (at = text.find(prefix, from)) != std::string::npos;) {
        const size_t after = at + prefix.size();
        out.append(text, from, at - from);
        // "/proc/self/fd/3" is not the start of "/proc/self/fd/31".
        const bool longer =
            after < text.size() && std::isdigit(static_cast<unsigned char>(text[after]));
        out.append(longer ? prefix : folder);
        from = after;
    }
    out.append(text, from);
    return out;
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
    openHome(nullptr);
}

bool openHome(std::string* error) {
    const auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        else
            Log::error(why);
        return false;
    };
    const std::string top = home();
    if (top.empty()) return fail(kNoHome);
    if (lockedHome().fd.load() < 0)
        if (const auto bad = makeHome(top)) return fail(*bad);
    const std::string name = "the home " + named(top);
    for (const auto& p : {documents(), caches(), preferences(), tmp()}) files::makeDirectories(p);
    for (const auto& p : {library(), documents(), caches(), preferences(), tmp()}) {
        if (!files::isDirectory(p))
            return fail(name + " cannot be used: " + named(p) + " is not a folder");
        if (const auto why = unsafeFolder(p)) return fail(name + " is not safe to use: " + *why);
    }
    if (const auto why = unsafeFolderWithin(top))
        return fail(name + " is not safe to use: " + *why);
    return true;
}

std::optional<std::string> unsafeFolder(const std::string& folder) {
    const std::string top = home();
    if (top.empty() || folder.compare(0, top.size(), top) != 0 ||
        (folder.size() > top.size() && folder[top.size()] != '/'))
        return std::nullopt;
    // From the folder up to the home: none a link, each this user's and writable by nobody else.
    for (fs::path at = folder; at.string().size() > top.size(); at = at.parent_path()) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0) return named(at.string()) + ": " + std::strerror(errno);
        if (S_ISLNK(st.st_mode)) return named(at.string()) + " is a link";
        if (!S_ISDIR(st.st_mode)) return named(at.string()) + " is not a folder";
        if (st.st_uid != ::geteuid())
            return named(at.string()) + " belongs to another user (uid " +
                   std::to_string(st.st_uid) + ")";
        if ((st.st_mode & 022) != 0)
            return named(at.string()) + " can be written by others (mode " + octal(st.st_mode) +
                   ")";
    }
    return std::nullopt;
}

std::unique_ptr<HeldFolder> HeldFolder::open(const std::string& folder, std::string* why) {
    const std::string top = home();
    std::string opened = folder;
    if (!top.empty() && folder.size() > top.size() && folder.compare(0, top.size(), top) == 0 &&
        folder[top.size()] == '/') {
        makePrivateFolders(top, folder.substr(top.size() + 1));
        if (auto bad = unsafeFolder(folder)) return *why = std::move(*bad), nullptr;
    } else {
        bool unsafe = false;
        std::string bad;
        std::optional<fs::path> real;
        if (!makeJudged(folder, &bad, &unsafe) || !(real = judgedRealPath(folder, &bad, &unsafe)))
            return *why = folder + (unsafe ? " is not safe to use: " : ": ") + bad, nullptr;
        opened = real->string();
    }
    // Judged up to here: nobody else can change what the name leads to before it is opened.
    const int fd = ::open(opened.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return *why = named(folder) + ": " + std::strerror(errno), nullptr;
    if (auto bad = unsafeHome(named(folder), fd)) {
        ::close(fd);
        return *why = std::move(*bad), nullptr;
    }
    return std::unique_ptr<HeldFolder>(new HeldFolder(fd));
}

HeldFolder::HeldFolder(int fd) : fd_(fd), path_(heldPrefix(fd)) {}

HeldFolder::~HeldFolder() {
    ::close(fd_);
}

std::unique_ptr<HomeLock> HomeLock::take(std::string* error) {
    const std::string folder = namedHome();
    const auto fail = [&](const std::string& why) -> std::unique_ptr<HomeLock> {
        if (error) *error = why;
        return nullptr;
    };
    if (folder.empty()) return fail(kNoHome);
    if (const auto bad = makeHome(folder)) return fail(*bad);
    std::string why;
    bool unsafe = false;
    const auto real = judgedRealPath(folder, &why, &unsafe);
    if (!real)
        return fail("the home " + folder +
                    (unsafe ? " is not safe to use: " : " cannot be opened: ") + why);
    // Every entry on the way is judged: nobody else can change what the name leads to before it
    // is opened, and from here on it is reached through the descriptor alone.
    const int fd = ::open(real->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail("the home " + folder + " cannot be opened: " + std::strerror(errno));
    if (const auto bad = unsafeHome(real->string(), fd)) {
        ::close(fd);
        return fail("the home " + folder + " is not safe to use: " + *bad);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return fail("the home " + folder +
                        " is in use by another process (only one may run on a home)");
        return fail("the home " + folder + " cannot be locked: " + std::strerror(err));
    }
    // Without /proc the descriptor cannot be named: the home would be reached by its name again.
    struct stat opened, named;
    if (::fstat(fd, &opened) != 0 || ::stat(heldPrefix(fd).c_str(), &named) != 0 ||
        opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
        ::close(fd);
        return fail("the home " + folder + " cannot be held: /proc/self/fd does not name it");
    }
    LockedHome& held = lockedHome();
    int number = fd;
    {
        std::lock_guard<std::mutex> g(held.mutex);
        held.folder = folder;
        if (held.number < 0) {
            held.number = fd;
        } else if (::dup3(fd, held.number, O_CLOEXEC) >= 0) {
            // The lock belongs to the open folder, which the reserved number now holds too.
            ::close(fd);
            number = held.number;
        }
    }
    held.fd.store(number);
    std::unique_ptr<HomeLock> lock(new HomeLock(number));
    // The folders are made and judged through the folder locked, never by the name again.
    if (!openHome(error)) return nullptr;
    return lock;
}

HomeLock::~HomeLock() {
    LockedHome& held = lockedHome();
    int mine = fd_;
    held.fd.compare_exchange_strong(mine, -1);
    std::lock_guard<std::mutex> g(held.mutex);
    if (fd_ == held.number) {
        ::flock(fd_, LOCK_UN);
    } else {
        ::close(fd_);
    }
}

std::optional<std::string> HomeLock::unsafeNow() {
    LockedHome& held = lockedHome();
    const int fd = held.fd.load();
    if (fd < 0) return std::nullopt;
    std::string folder;
    {
        std::lock_guard<std::mutex> g(held.mutex);
        folder = held.folder;
    }
    // The folders above no longer matter: the home is reached through its descriptor. Only its
    // user (or root) could have changed it since.
    if (const auto why = unsafeHome(folder, fd))
        return "the home " + folder + " is no longer safe to use: " + *why;
    return std::nullopt;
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
    const std::string top = paths::home();
    if (!top.empty() && path.size() > top.size() && path.compare(0, top.size(), top) == 0 &&
        path[top.size()] == '/') {
        paths::makePrivateFolders(top, path.substr(top.size() + 1));
        return isDirectory(path);
    }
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

// The random part of a temporary's name: 62^12 names, none to be told in advance.
constexpr size_t kRandomChars = 12;

std::string randomPart() {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kRandomChars];
    if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
        std::random_device device;
        for (auto& b : bytes) b = static_cast<unsigned char>(device());
    }
    std::string part;
    for (const unsigned char b : bytes) part += kAlphabet[b % (sizeof kAlphabet - 1)];
    return part;
}

// The writer's process id when `name` is one of openNewTemporary's names, "NAME.tmpPID.RANDOM";
// `base` gets NAME.
std::optional<pid_t> temporaryOwner(const std::string& name, std::string* base = nullptr) {
    const size_t at = name.rfind(".tmp");
    if (at == std::string::npos || at == 0) return std::nullopt;
    const std::string_view rest = std::string_view(name).substr(at + 4);
    const size_t dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot > 9 ||
        rest.substr(0, dot).find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const std::string_view random = rest.substr(dot + 1);
    if (random.size() != kRandomChars || std::any_of(random.begin(), random.end(), [](char c) {
            return !std::isalnum(static_cast<unsigned char>(c));
        }))
        return std::nullopt;
    if (base) *base = name.substr(0, at);
    return static_cast<pid_t>(std::stol(std::string(rest.substr(0, dot))));
}

bool running(pid_t pid) {
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM;
}

// Removes, in the folder open as `folder` (and its folders when `recursive`), the temporaries of
// saves killed mid-write whose NAME `wanted` takes. Only what a save of this user's left: a
// regular file of this user's with no other name. Reached by descriptor, a folder never through
// a link, so nothing another user puts at a name on the way is followed.
size_t sweepIn(int folder, bool recursive, const std::function<bool(const std::string&)>& wanted) {
    std::vector<std::string> names;
    if (DIR* dir = ::fdopendir(::dup(folder))) {
        // The copy shares its place in the folder with `folder`, which an earlier reading moved.
        ::rewinddir(dir);
        while (const struct dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    size_t removed = 0;
    for (const auto& name : names) {
        struct stat st;
        if (name == "." || name == ".." ||
            ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            const int below = recursive ? ::openat(folder, name.c_str(),
                                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                        : -1;
            if (below >= 0) removed += sweepIn(below, true, wanted), ::close(below);
            continue;
        }
        std::string base;
        const auto owner = temporaryOwner(name, &base);
        if (!owner || !wanted(base) || running(*owner) || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || st.st_nlink != 1)
            continue;
        removed += ::unlinkat(folder, name.c_str(), 0) == 0;
    }
    return removed;
}

}  // namespace

size_t sweepStaleTemporaries(const std::string& folder, bool recursive) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    const size_t removed = sweepIn(fd, recursive, [](const std::string&) { return true; });
    ::close(fd);
    return removed;
}

size_t sweepStaleTemporariesOf(const std::string& path) {
    const fs::path at(path);
    const std::string folder = at.has_parent_path() ? at.parent_path().string() : ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    const std::string name = at.filename().string();
    const size_t removed =
        sweepIn(fd, false, [&name](const std::string& base) { return base == name; });
    ::close(fd);
    return removed;
}

namespace {

// Where a write to `path` lands: `path` itself, or the file its chain of symbolic links ends at.
// None when something other than a regular file (or nothing) stands there.
std::optional<std::string> writeTarget(const std::string& path, std::string* why) {
    constexpr int kMostLinks = 40;  // the kernel's own limit on a chain of links
    std::string at = path;
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno == ENOENT) return at;
            *why = std::strerror(errno);
            return std::nullopt;
        }
        if (S_ISREG(st.st_mode)) return at;
        if (!S_ISLNK(st.st_mode)) {
            *why = S_ISDIR(st.st_mode) ? "a folder stands there" : "not a regular file";
            return std::nullopt;
        }
        if (hops == kMostLinks) {
            *why = "too many symbolic links";
            return std::nullopt;
        }
        // Whoever could re-point the link could send the bytes anywhere its owner can write.
        if (auto bad = paths::unsafeEntry(at, st)) {
            *why = std::move(*bad);
            return std::nullopt;
        }
        bool unsafe = false;
        const std::string folder = fs::path(at).parent_path().string();
        if (!folder.empty() && !paths::judgedRealPath(folder, why, &unsafe) && unsafe)
            return std::nullopt;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n < 0 || size_t(n) >= link.size()) {
            *why = "an unreadable symbolic link";
            return std::nullopt;
        }
        link.resize(size_t(n));
        at = link.front() == '/' ? link : (fs::path(at).parent_path() / link).string();
    }
}

// Flushes a folder's entries, so that a rename in it outlives a power cut.
bool syncFolder(const std::string& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // Some file systems keep no folder state to flush and say so; nothing is lost there.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    ::close(fd);
    return ok;
}

}  // namespace

namespace {

// A process out of descriptors fails every open until one is closed, a launch some hundreds of
// them: the first failure of such a spell is said with what it means, the others only at debug
// level, until an open goes through again.
std::atomic<bool> outOfDescriptors{false};

void openedOne() {
    if (outOfDescriptors.load(std::memory_order_relaxed))
        outOfDescriptors.store(false, std::memory_order_relaxed);
}

void sayFailure(bool descriptors, const std::string& line) {
    if (!descriptors) return Log::error(line);
    if (outOfDescriptors.exchange(true)) return Log::debug(line);
    Log::error(line +
               " (the process is out of file descriptors: the files that cannot be opened for "
               "want of them are named again once one opens)");
}

bool wantOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE;
}

}  // namespace

namespace {

// Why a write to `path`, landing at `target` (the file its links name), must not be made, or
// none: a folder of the home is judged as the home is, and a folder a link leads out to as the
// folders on the way to the home are.
std::optional<std::string> unsafeTarget(const std::string& path, const std::string& target) {
    const fs::path folder = fs::path(target).parent_path();
    if (auto why = paths::unsafeFolder(folder.string())) return why;
    if (target == path || folder.empty()) return std::nullopt;
    std::string why;
    bool unsafe = false;
    if (!paths::judgedRealPath(folder.string(), &why, &unsafe) && unsafe) return why;
    return std::nullopt;
}

}  // namespace

namespace {

// openNewTemporary() for `name` in the folder open as `folder` (AT_FDCWD: `name` a path).
int openNewTemporaryAt(int folder, const std::string& name, unsigned mode, std::string* temp) {
    // A name is taken only by someone who made it first by chance, one time in 62^12.
    constexpr int kMostTries = 100;
    for (int tries = 0; tries < kMostTries; ++tries) {
        *temp = name + ".tmp" + std::to_string(::getpid()) + "." + randomPart();
        const int fd = ::openat(folder, temp->c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool writeWhole(int fd, std::string_view bytes, int* error) {
    for (const char* p = bytes.data(); p < bytes.data() + bytes.size();) {
        const ssize_t n = ::write(fd, p, size_t(bytes.data() + bytes.size() - p));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return *error = n < 0 ? errno : ENOSPC, false;
        p += n;
    }
    return true;
}

// Writes `bytes` to a new temporary in the folder open as `folder`, flushes it and renames it
// over `name` there, then flushes the folder. `label` names the file in the log.
bool replaceIn(int folder, const std::string& name, std::string_view bytes, unsigned mode,
               const std::string& label) {
    // A full disk or a folder that cannot be written: the file stays as it was, and the log
    // says which file was not saved and why (the callers know only that it failed).
    const auto fail = [&label](int error) {
        sayFailure(wantOfDescriptors(error),
                   "not saved (" + std::string(std::strerror(error)) + "): " + label);
        errno = error;
        return false;
    };
    std::string temp;
    const int fd = openNewTemporaryAt(folder, name, mode, &temp);
    if (fd < 0) return fail(errno);
    openedOne();
    // The umask must not loosen or tighten what the caller asked for (the keychain is 0600).
    ::fchmod(fd, mode);
    int error = 0;
    bool ok = writeWhole(fd, bytes, &error);
    if (ok && ::fsync(fd) != 0) ok = false, error = errno;
    if (::close(fd) != 0 && ok) ok = false, error = errno;
    if (ok && ::renameat(folder, temp.c_str(), folder, name.c_str()) == 0) {
        // Some file systems keep no folder state to flush and say so; nothing is lost there.
        return ::fsync(folder) == 0 || errno == EINVAL || errno == EROFS;
    }
    if (ok) error = errno;
    ::unlinkat(folder, temp.c_str(), 0);
    return fail(error);
}

// What stands at `name` in the folder open as `folder` when it is not a regular file or nothing.
std::optional<std::string> notReplaceable(int folder, const std::string& name) {
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::nullopt : std::optional<std::string>(std::strerror(errno));
    if (S_ISREG(st.st_mode)) return std::nullopt;
    return S_ISDIR(st.st_mode)   ? "a folder stands there"
           : S_ISLNK(st.st_mode) ? "a link stands there"
                                 : "not a regular file";
}

}  // namespace

int openNewTemporary(const std::string& target, unsigned mode, std::string* temp) {
    return openNewTemporaryAt(AT_FDCWD, target, mode, temp);
}

bool writeAtomically(const std::string& path, std::string_view bytes, unsigned mode) {
    std::string why;
    const auto resolved = writeTarget(path, &why);
    if (!resolved) {
        Log::error("not replaced (" + why + "): " + path);
        errno = EEXIST;
        return false;
    }
    const fs::path target(*resolved);
    if (target.has_parent_path()) makeDirectories(target.parent_path().string());
    if (const auto unsafe = unsafeTarget(path, *resolved)) {
        Log::error("not saved (" + *unsafe + "): " + path);
        errno = EACCES;
        return false;
    }
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        sayFailure(wantOfDescriptors(error),
                   "not saved (" + std::string(std::strerror(error)) + "): " + path);
        errno = error;
        return false;
    }
    const bool saved = replaceIn(fd, target.filename().string(), bytes, mode, path);
    const int error = errno;
    ::close(fd);
    errno = error;
    return saved;
}

bool append(const std::string& path, std::string_view bytes, std::string* why) {
    const auto fail = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    if (const auto unsafe = paths::unsafeFolder(fs::path(path).parent_path().string()))
        return fail(*unsafe);
    // Without O_NONBLOCK, opening a FIFO waits for a reader that may never come.
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        // A FIFO without a reader, or a socket.
        if (errno == ENXIO) return fail("not a regular file");
        if (errno == EISDIR) return fail("a folder stands there");
        return fail(std::strerror(errno));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail("not a regular file");
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string reason = n < 0 ? std::strerror(errno) : "nothing written";
            // Written whole or not at all: what a full disk took of these bytes is taken back, so
            // that the next append does not run on from a cut line.
            if (left < bytes.size() && ::ftruncate(fd, st.st_size) != 0)
                return fail(reason + ", and a part of the bytes was left");
            return fail(reason);
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

namespace {

// `path` read in the folder open as `folder` (AT_FDCWD: by its name), with `flags` added to the
// open's own.
ReadResult readUpTo(int folder, const std::string& path, uint64_t maxBytes, bool leading,
                    int flags = 0) {
    ReadResult r;
    const auto fail = [&r](ReadStatus status, std::string reason) {
        r.status = status;
        r.reason = std::move(reason);
        r.bytes.clear();
        return std::move(r);
    };
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd =
        ::openat(folder, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return fail(ReadStatus::kMissing, "missing");
        if (errno == ELOOP && (flags & O_NOFOLLOW) != 0)
            return fail(ReadStatus::kNotRegular, "a link stands there");
        // A socket cannot be opened at all.
        if (errno == ENXIO) return fail(ReadStatus::kNotRegular, "not a regular file");
        r.wantOfDescriptors = wantOfDescriptors(errno);
        return fail(ReadStatus::kFailed, std::strerror(errno));
    }
    openedOne();
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0) return fail(ReadStatus::kFailed, std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return fail(ReadStatus::kNotRegular,
                    S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file");
    const auto tooLarge = [&] {
        if (leading) {
            r.bytes.resize(size_t(maxBytes));
            r.status = ReadStatus::kRead;
            r.cut = true;
            return std::move(r);
        }
        return fail(ReadStatus::kTooLarge, "larger than " + std::to_string(maxBytes) + " bytes");
    };
    if (uint64_t(st.st_size) > maxBytes && !leading) return tooLarge();
    // A byte past the size the file has now: the read that finds its end needs no room made
    // for it, which for a long file would fill and copy its bytes again.
    r.bytes.resize(size_t(std::min<uint64_t>(uint64_t(st.st_size) + 1, maxBytes + 1)));
    size_t have = 0;
    for (;;) {
        // One byte past the bound tells a file that grew beyond it from one that ended there.
        if (have == r.bytes.size()) {
            if (have > maxBytes) return tooLarge();
            r.bytes.resize(std::min<uint64_t>(maxBytes + 1, std::max<uint64_t>(have * 2, 4096)));
        }
        const ssize_t n = ::read(fd, r.bytes.data() + have, r.bytes.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(ReadStatus::kFailed, std::strerror(errno));
        if (n == 0) break;
        have += size_t(n);
    }
    if (have > maxBytes) return tooLarge();
    r.bytes.resize(have);
    r.status = ReadStatus::kRead;
    return r;
}

}  // namespace

ReadResult read(const std::string& path, uint64_t maxBytes) {
    return readUpTo(AT_FDCWD, path, maxBytes, false);
}

ReadResult readLeading(const std::string& path, uint64_t maxBytes) {
    return readUpTo(AT_FDCWD, path, maxBytes, true);
}

std::optional<std::string> readAll(const std::string& path, uint64_t maxBytes) {
    ReadResult r = read(path, maxBytes);
    if (r) return std::move(r.bytes);
    if (r.status != ReadStatus::kMissing)
        sayFailure(r.wantOfDescriptors, "cannot read " + path + ": " + r.reason);
    return std::nullopt;
}

std::optional<std::vector<std::string>> readLines(const std::string& path, uint64_t maxBytes) {
    auto all = readAll(path, maxBytes);
    if (!all) return std::nullopt;
    std::vector<std::string> lines;
    std::istringstream in(*all);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

std::optional<std::string> setAside(const std::string& path, const std::string& suffix) {
    for (int n = 0; n < 1000; ++n) {
        const std::string aside = path + suffix + (n == 0 ? "" : "." + std::to_string(n));
        // Never over an earlier one, even one that appears between a look and the move.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            syncFolder(fs::path(path).parent_path().string());
            return aside;
        }
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return std::nullopt;
        // A file system without the no-replace rename.
        if (exists(aside)) continue;
        if (::rename(path.c_str(), aside.c_str()) != 0) return std::nullopt;
        syncFolder(fs::path(path).parent_path().string());
        return aside;
    }
    return std::nullopt;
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

namespace {

// The folder of `path` made where missing (the new ones this user's alone) below a folder judged,
// then judged and opened, `real` its path; -1 with `why` (and `unsafe`) when it is not safe or
// cannot be reached.
int judgedFolderOf(const fs::path& path, std::string* real, std::string* why, bool* unsafe) {
    const fs::path folder = path.parent_path();
    fs::path there = folder;
    while (there != there.root_path() && !exists(there.string())) there = there.parent_path();
    if (there != folder) {
        const auto made = paths::judgedRealPath(there.string(), why, unsafe);
        if (!made) return -1;
        if (!paths::makePrivateFolders(*made, folder.lexically_relative(there)))
            return *why = folder.string() + " cannot be made", -1;
    }
    const auto judged = paths::judgedRealPath(folder.string(), why, unsafe);
    if (!judged) return -1;
    *real = judged->string();
    // Every entry on the way was judged: nobody else can change where the name leads now.
    const int fd = ::open(real->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) *why = *real + ": " + std::strerror(errno);
    return fd;
}

}  // namespace

std::unique_ptr<HeldFile> HeldFile::hold(const std::string& given, std::string* error,
                                         bool* unsafe) {
    constexpr int kMostLinks = 40;  // the kernel's own limit on a chain of links
    std::error_code ec;
    fs::path path = fs::absolute(given, ec);
    *unsafe = false;
    for (int links = 0;; ++links) {
        const std::string name = path.filename().string();
        if (name.empty() || name == "." || name == "..")
            return *error = path.string() + " names no file", nullptr;
        std::string folderPath;
        const int folder = judgedFolderOf(path, &folderPath, error, unsafe);
        if (folder < 0) return nullptr;
        const std::string at = (fs::path(folderPath) / name).string();
        struct stat st;
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) return std::unique_ptr<HeldFile>(new HeldFile(folder, name, at));
            *error = at + ": " + std::strerror(errno);
            return ::close(folder), nullptr;
        }
        if (auto bad = paths::unsafeEntry(at, st)) {
            *unsafe = true, *error = std::move(*bad);
            return ::close(folder), nullptr;
        }
        if (!S_ISLNK(st.st_mode)) return std::unique_ptr<HeldFile>(new HeldFile(folder, name, at));
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(folder, name.c_str(), link.data(), link.size());
        ::close(folder);
        if (links == kMostLinks || n <= 0 || size_t(n) >= link.size())
            return *error = at + ": too many or unreadable links", nullptr;
        link.resize(size_t(n));
        path = fs::path(folderPath) / link;
    }
}

HeldFile::~HeldFile() {
    ::close(folder_);
}

bool HeldFile::fileOrNothing() const {
    struct stat st;
    if (::fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

ReadResult HeldFile::read(uint64_t maxBytes) const {
    return readUpTo(folder_, name_, maxBytes, false, O_NOFOLLOW);
}

bool HeldFile::write(std::string_view bytes, unsigned mode) const {
    if (const auto why = notReplaceable(folder_, name_)) {
        Log::error("not replaced (" + *why + "): " + path_);
        errno = EEXIST;
        return false;
    }
    return replaceIn(folder_, name_, bytes, mode, path_);
}

int HeldFile::openBeside(const std::string& suffix, int flags, unsigned mode) const {
    return ::openat(folder_, (name_ + suffix).c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

size_t HeldFile::sweepStaleTemporaries() const {
    return sweepStaleTemporariesOf(paths::heldPrefix(folder_) + "/" + name_);
}

}  // namespace files
}  // namespace ns
