#include "Common/Log/QMNavigationLogger.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "Common/Log/LogCodec.h"
#include "Common/Log/QMLoggerConfigurator.h"
#include "Common/Log/WebLoggerConfig.h"
#include "Common/Query/ServerHosts.h"
#include "platform/dispatch/Queue.h"
#include "platform/net/Reachability.h"
#include "platform/net/Request.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/Json.h"
#include "platform/ns/Log.h"
#include "platform/ns/Sandbox.h"

namespace {

constexpr const char* kCollectorPath = "/pv.gif?uigs_productid=quilba_navigation_tracker";
constexpr const char* kHeldFolder = "held";

std::shared_ptr<QMNavigationLogger>& slot() {
    static auto* s = new std::shared_ptr<QMNavigationLogger>;  // lives as long as the process
    return *s;
}

std::mutex& slotMutex() {
    static auto* m = new std::mutex;
    return *m;
}

}  // namespace

// Made at first use, also after a purge: a logger reads the network and its configuration
// when it is made, so one made at the purge would keep the state of the home just left.
const std::shared_ptr<QMNavigationLogger>& QMNavigationLogger::sharedInstance() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::test::Sandbox::registerReset("navigation logger", [] { purgeSharedInstance(); });
    });
    std::lock_guard lock(slotMutex());
    if (!slot()) slot() = std::make_shared<QMNavigationLogger>();
    return slot();
}

void QMNavigationLogger::purgeSharedInstance() {
    std::shared_ptr<QMNavigationLogger> old;
    {
        std::lock_guard lock(slotMutex());
        old.swap(slot());
    }
    if (old) old->waitForUploadQueue();
}

QMNavigationLogger::QMNavigationLogger()
    : serialQuque_(std::make_shared<dispatch::SerialQueue>("serialQueue")) {
    prepareConfiguration();
    wifiAvaliable_ = currentNetworkStatus() == net::kReachableViaWiFi;
}

QMNavigationLogger::~QMNavigationLogger() = default;

void QMNavigationLogger::prepareConfiguration() {
    const auto config = QMLoggerConfigurator::sharedInstance().getConfiguration();
    if (!config) return;
    const Json::Value* found =
        ns::json::object(*config, {"response", "dataCollect", "naviCollect"});
    if (!found) return;
    const Json::Value& group = *found;
    // A limit of 0 files records nothing, as the server may mean; a negative one is noise.
    const int64_t files = configurationInteger(group["maxCount"]);
    maxFileNum_ = files < 0 ? 10 : std::min<int64_t>(files, 1000);
    const int64_t retries = configurationInteger(group["uploadRetryCount"]);
    retryCountNum_ = retries < 0 ? 5 : std::min<int64_t>(retries, 20);
}

std::string QMNavigationLogger::url() {
    return ServerHosts::logCollectorHost() + kCollectorPath;
}

std::string QMNavigationLogger::DirectoryPath() {
    return ns::paths::documents() + "/pvq";
}

std::string QMNavigationLogger::HeldDirectoryPath() {
    return DirectoryPath() + "/" + kHeldFolder;
}

bool QMNavigationLogger::isTrackFileName(const std::string& name) {
    if (name.empty() || name.size() > 19) return false;
    for (char c : name)
        if (c < '0' || c > '9') return false;
    return true;
}

std::vector<std::string> QMNavigationLogger::DirectoryContents() {
    std::vector<std::string> tracks;
    for (auto& name : QMFileManager::sharedInstance().directoryContentsAtPath(DirectoryPath()))
        if (isTrackFileName(name)) tracks.push_back(std::move(name));
    return tracks;
}

int QMNavigationLogger::currentNetworkStatus() {
    return net::Reachability::internet().status();
}

std::optional<std::string> QMNavigationLogger::currFilePath() const {
    std::lock_guard lock(fileMutex_);
    return currFilePath_;
}

void QMNavigationLogger::start() {
    if (running_) return;
    running_ = true;
    moving_ = false;
    const std::string name = std::to_string(static_cast<long long>(ns::Clock::now()));
    std::lock_guard lock(fileMutex_);
    currFileName_ = name;
    currFilePath_ = DirectoryPath() + "/" + name;
    storeManager_ = std::make_unique<QMStoreManager>(*currFilePath_);
}

void QMNavigationLogger::addLog(const QMStoringLog& log) {
    if (!running_) return;
    if (!moving_) {
        if (!(log.locationInfo().speed > 0)) return;
        moving_ = true;
    }
    saveLog(log);
}

void QMNavigationLogger::saveLog(const QMStoringLog& log) {
    // Held tracks have their own bound: a collector that refuses them must not stop recording.
    if (static_cast<int64_t>(DirectoryContents().size()) >= maxFileNum_) return;
    if (storeManager_) storeManager_->addLog(log);
}

void QMNavigationLogger::stop() {
    if (!running_) return;
    running_ = false;
    {
        std::lock_guard lock(fileMutex_);
        if (storeManager_) storeManager_->sync();
        storeManager_.reset();
        currFileName_.reset();
        currFilePath_.reset();
    }
    moving_ = false;
    tryToUploadLocalCache();
}

void QMNavigationLogger::tryToUploadLocalCache() {
    if (wifiAvaliable_) upload();
}

void QMNavigationLogger::onNetworkChangedToWifi() {
    wifiAvaliable_ = true;
    upload();
}

void QMNavigationLogger::onApplicationDidEnterBackground() {
    wifiAvaliable_ = currentNetworkStatus() == net::kReachableViaWiFi;
}

void QMNavigationLogger::onApplicationWillEnterForeground() {
    if (!wifiAvaliable_) uploading_ = false;
    if (currentNetworkStatus() == net::kReachableViaWiFi) {
        wifiAvaliable_ = true;
        upload();
    } else {
        wifiAvaliable_ = false;
        uploading_ = false;
    }
}

void QMNavigationLogger::upload() {
    if (uploading_) return;
    std::weak_ptr<QMNavigationLogger> weak = weak_from_this();
    serialQuque_->async([weak] {
        if (auto self = weak.lock()) {
            if (self->uploading_) return;
            self->triedThisPass_.clear();  // a new pass
            self->uploadPass();
        }
    });
}

void QMNavigationLogger::continueUploading() {
    std::weak_ptr<QMNavigationLogger> weak = weak_from_this();
    serialQuque_->async([weak] {
        if (auto self = weak.lock()) self->uploadPass();
    });
}

// The queued tracks oldest first, then those held back by a failed upload; each at most once
// a pass, so that a track the collector refuses never stands in front of the others.
void QMNavigationLogger::uploadPass() {
    if (uploading_ || !wifiAvaliable_) return;
    std::string current;
    {
        std::lock_guard lock(fileMutex_);
        current = currFileName_.value_or("");
    }
    std::vector<std::string> candidates;
    for (auto& name : DirectoryContents())
        if (!(running_ && name == current)) candidates.push_back(std::move(name));
    // Listed directly: the file manager would make the folder it is asked about.
    for (const auto& name : ns::files::list(HeldDirectoryPath()))
        if (isTrackFileName(name)) candidates.push_back(std::string(kHeldFolder) + "/" + name);
    for (const auto& name : candidates) {
        // Held or not, a track is the same track: it goes once a pass.
        if (!triedThisPass_.insert(name.substr(name.find_last_of('/') + 1)).second) continue;
        std::optional<std::string> json = logFromFile(name);
        // The reader sets aside what is no track: there is nothing to send.
        if (!json || !ns::files::exists(DirectoryPath() + "/" + name)) continue;
        uploading_ = true;
        sendFile(name, std::move(*json));
        return;
    }
}

std::optional<std::string> QMNavigationLogger::logFromFile(const std::string& fileName) {
    Json::Value data(Json::arrayValue);
    bool unreadNow = false;
    auto lines = QMFileManager::sharedInstance().readLogsFromFile(DirectoryPath() + "/" + fileName,
                                                                  &unreadNow);
    if (unreadNow) return std::nullopt;
    for (auto& text : lines) data.append(std::move(text));
    QMPostingLog envelope;
    envelope.setData(data);
    return envelope.JSONString();
}

void QMNavigationLogger::sendFile(const std::string& fileName, const std::string& json) {
    const int retries = retryCountNum_ == 0 ? 3 : static_cast<int>(retryCountNum_);
    auto request = net::Request::create(url());
    request->setFormCharset("GBK");
    request->setRetriesOnTimeout(retries);
    request->addPostValue("info", logcodec::packedPayload(json));
    request->addPostValue("pd", pd_);
    request->addPostValue("pv", "1");
    std::weak_ptr<QMNavigationLogger> weak = weak_from_this();
    auto done = [weak, fileName](bool delivered) {
        auto self = weak.lock();
        if (!self) return;
        self->serialQuque_->async(
            [self, fileName, delivered] { self->uploadDidFinished(fileName, delivered); });
    };
    request->setFinished([done](net::Request& r) {
        const bool accepted = r.status() >= 200 && r.status() <= 299;
        if (!accepted) ns::Log::warning("track upload answered " + std::to_string(r.status()));
        done(accepted);
    });
    request->setFailed([done](net::Request& r) {
        if (r.error())
            ns::Log::warning("track upload failed: " + r.error()->localizedDescription());
        done(false);
    });
    request->start();
}

void QMNavigationLogger::uploadDidFinished(const std::string& fileName, bool delivered) {
    const std::string path = DirectoryPath() + "/" + fileName;
    if (delivered) {
        ++delivered_;
        std::string current;
        {
            std::lock_guard lock(fileMutex_);
            current = currFileName_.value_or("");
        }
        if (fileName.find('/') != std::string::npos) {
            // A held track was never the one being written; the folder goes with the last.
            ns::files::removeAll(path);
            if (ns::files::list(HeldDirectoryPath()).empty())
                ns::files::removeAll(HeldDirectoryPath());
        } else if (!(running_ && fileName == current)) {
            QMFileManager::sharedInstance().removeFileAtPath(path);
        }
    } else if (fileName.find('/') == std::string::npos) {
        holdBack(fileName);
    } else {
        // Its second refusal: a collector that keeps refusing a track must not be sent it
        // at every pass for ever.
        ns::Log::warning("track " + fileName + " was not accepted again; deleted");
        ns::files::removeAll(path);
        if (ns::files::list(HeldDirectoryPath()).empty()) ns::files::removeAll(HeldDirectoryPath());
    }
    // The upload ends once its file is where it belongs: whoever sees it ended finds the track
    // removed or held back, not still on its way.
    uploading_ = false;
    continueUploading();
}

void QMNavigationLogger::holdBack(const std::string& fileName) {
    ns::Log::warning("track " + fileName + " was not accepted; held for the next pass");
    const std::string held = HeldDirectoryPath();
    ns::files::makeDirectories(held);
    std::vector<std::string> waiting;
    for (auto& name : ns::files::list(held))
        if (isTrackFileName(name)) waiting.push_back(std::move(name));
    // Oldest first: track names are their start in seconds, of one width for centuries.
    std::sort(waiting.begin(), waiting.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (size_t k = 0; k + kMostHeldTracks <= waiting.size(); ++k) {
        ns::Log::warning("track " + waiting[k] + " gives way to a newer refused one; deleted");
        ns::files::removeAll(held + "/" + waiting[k]);
    }
    if (!ns::files::move(DirectoryPath() + "/" + fileName, held + "/" + fileName))
        ns::Log::error("failed to hold back track " + fileName);
}

void QMNavigationLogger::waitForUploadQueue() {
    serialQuque_->sync([] {});
}
