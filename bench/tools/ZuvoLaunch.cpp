#include "bench/tools/ZuvoLaunch.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Queries/DriveNavigationInfo.h"
#include "platform/ns/KeyedArchive.h"

extern char** environ;

namespace bench {

namespace {

// The process's VmHWM in kB; 0 once it has ended (a zombie has no memory to tell).
long highWaterKB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

double seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

}  // namespace

Child run(const std::vector<std::string>& argv, const std::string& home) {
    Child child;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("ZUVO_HOME=", 0) != 0) env.emplace_back(*e);
    env.push_back("ZUVO_HOME=" + home);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return child;
    }
    // Until its output ends (it exits), its high-water mark every few milliseconds and as soon
    // as it writes: a launch's report comes just before it quits.
    char buffer[4096];
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, 5);
        child.peakKB = std::max(child.peakKB, highWaterKB(pid));
        if (ready <= 0) continue;
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        child.out.append(buffer, size_t(n));
    }
    ::close(pipeFds[0]);
    rusage usage{};
    int status = 0;
    ::wait4(pid, &status, 0, &usage);
    child.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    child.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return child;
}

bool prime(const std::string& zuvo, const std::string& home) {
    const std::string script = home + "-prime.txt";
    std::ofstream(script) << "wait 1\n"
                          << "drag 300 240 20 240\nwait 1\n"
                          << "drag 300 240 20 240\nwait 1\n"
                          << "drag 300 240 20 240\nwait 1\n"
                          << "wait 2\n";
    const Child c = run({zuvo, "--headless", "--script", script, "--out", home + "-prime"}, home);
    std::filesystem::remove(script);
    std::filesystem::remove_all(home + "-prime");
    return c.status == 0;
}

std::optional<Launch> launch(const std::string& zuvo, const std::string& home) {
    const Child c = run({zuvo, "--report-launch"}, home);
    static const std::regex after("([0-9.]+) s after the process started");
    std::smatch m;
    if (c.status != 0 || !std::regex_search(c.out, m, after)) return std::nullopt;
    return Launch{std::stod(m[1]), c.cpuSeconds, c.peakKB};
}

double median(std::vector<double> xs) {
    if (xs.empty()) return -1;
    std::sort(xs.begin(), xs.end());
    return xs[xs.size() / 2];
}

ZVFavouritesManager::Favourites savedPlacesAndRoutes(int places, int routes, double x, double y,
                                                     double side, std::mt19937& random) {
    std::uniform_real_distribution<double> across(0, side);
    ZVFavouritesManager::Favourites list;
    list.reserve(size_t(places) + routes);
    for (int i = 0; i < places; ++i) {
        ZVFavouritePoi poi;
        poi.dataId = "place-" + std::to_string(i);
        poi.caption = "收藏地点" + std::to_string(i);
        poi.address = "城南路" + std::to_string(i % 400) + "号";
        poi.city = "样城";
        poi.longitude = x + across(random);
        poi.latitude = y + across(random);
        list.push_back(poi.favourite());
    }
    for (int i = 0; i < routes; ++i) {
        ZVFavouriteNavi navi;
        navi.name = "路线" + std::to_string(i);
        navi.driveNaviInfo = std::make_shared<DriveNavigationInfo>();
        navi.driveNaviInfo->start = "站前";
        navi.driveNaviInfo->end = navi.name;
        navi.driveNaviInfo->routeId = "route-" + std::to_string(i);
        auto f = std::make_shared<ZVFavourite>();
        f->dataId = "route-" + std::to_string(i);
        f->caption = navi.name;
        f->type = ZVFavourite::kDriveRoute;
        f->data = ns::KeyedArchiver::archivedData(navi);
        list.push_back(f);
    }
    return list;
}

}  // namespace bench
