#pragma once

// Runs one of our command-line tools as a user would, for the tools' bad-input tables: what it
// printed, how it ended, and optionally under a file-size limit (a write past it fails, as on a
// full disk, once the tool ignores the SIGXFSZ it would otherwise die of) or with SIGINT already
// waiting when it starts (an interrupt that lands at its first checkpoint, with no timing
// involved).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tool_test {

struct Outcome {
    int exitCode = -1;  // -1 when a signal ended it
    int signal = 0;
    std::string output;  // stdout and stderr together
};

struct Limits {
    long maxFileBytes = -1;  // RLIMIT_FSIZE; -1 for none
    bool interrupted = false;
    std::string folder;  // the working folder; empty for the test's own
};

inline Outcome runTool(const std::string& program, const std::vector<std::string>& args,
                       const Limits& limits = {}) {
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::close(out[1]);
        if (!limits.folder.empty() && ::chdir(limits.folder.c_str()) != 0) ::_exit(127);
        if (limits.maxFileBytes >= 0) {
            const rlimit r{rlim_t(limits.maxFileBytes), rlim_t(limits.maxFileBytes)};
            ::setrlimit(RLIMIT_FSIZE, &r);
        }
        if (limits.interrupted) {
            // Held and waiting: it survives exec and the tool finds it at its first check.
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, SIGINT);
            ::sigprocmask(SIG_BLOCK, &set, nullptr);
            ::kill(::getpid(), SIGINT);
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    Outcome outcome;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        outcome.output.append(buffer, size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    return outcome;
}

inline std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file below `folder`, relative to it, with its content: a snapshot to compare.
inline std::vector<std::pair<std::string, std::string>> snapshot(
    const std::filesystem::path& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        files.emplace_back(std::filesystem::relative(it->path(), folder).string(),
                           it->is_regular_file() ? readAll(it->path()) : std::string("<folder>"));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A fresh folder under the system's temporary folder, removed when this goes.
class Scratch {
  public:
    explicit Scratch(const std::string& name) {
        path_ = std::filesystem::temp_directory_path() /
                (name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path path_;
};

}  // namespace tool_test
