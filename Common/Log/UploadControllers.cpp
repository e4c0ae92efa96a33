#include "Common/Log/UploadControllers.h"

#include <cstdio>

#include "Common/Log/WebLoggerConfig.h"
#include "platform/dispatch/Queue.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Json.h"
#include "platform/ns/Sandbox.h"

namespace {

int32_t clampCount(int64_t n) {
    return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

}  // namespace

// ---- BaseUploaderController

void BaseUploaderController::setupNetworkStatus() {
    auto& monitor = net::Reachability::internet();
    const int status = monitor.status();
    if (status == net::kReachableViaWWAN)
        networkStatus_ = 1;
    else if (status == net::kReachableViaWiFi)
        networkStatus_ = 2;
    else
        networkStatus_ = 0;
}

void BaseUploaderController::onApplicationWillEnterForeground() {
    working_ = true;
    setupNetworkStatus();
}

void BaseUploaderController::onApplicationDidFinishLaunching() {
    working_ = true;
    setupNetworkStatus();
}

// ---- StoreUploadController

StoreUploadController::StoreUploadController(WebLogDAO& store,
                                             std::unique_ptr<LogUploader> uploader)
    : store_(store), uploader_(std::move(uploader)) {}

void StoreUploadController::storeRecord(const Json::Value& record) {
    LogItem item;
    item.data = ns::json::compact(record);
    store_.addLogItem(item);
}

int32_t StoreUploadController::storeCount() {
    const int64_t n = store_.rowCount();
    return n < 0 ? 0 : clampCount(n);
}

void StoreUploadController::send(const WebLogDAO::Batch& batch, int64_t remain,
                                 std::weak_ptr<LogUploaderDelegate> self) {
    uploader_->setUploadDelegate(proxy_.expired() ? std::move(self) : proxy_);
    const FormFields fields =
        WebLogFormatter().packedHttpParamsFromDatas(batch.datas, remain, true);
    isUploading_ = true;
    uploader_->uploadLogWithParams(fields, batch.range);
}

void StoreUploadController::resetState() {
    uploader_->clearRequest();
    uploader_->setIsUploading(false);
    uploader_->reset();
    isUploading_ = false;
    nextTaskType_ = 0;
    networkStatus_ = 0;
    working_ = false;
}

// ---- UploaderController

const std::shared_ptr<UploaderController>& UploaderController::sharedInstance() {
    static auto* c =
        new std::shared_ptr<UploaderController>(std::make_shared<UploaderController>());
    return *c;
}

UploaderController::UploaderController()
    : StoreUploadController(WebLogDAO::sharedInstance(), std::make_unique<CachedUploader>()) {}

void UploaderController::uploadLogWithParams(const Json::Value& record) {
    storeRecord(record);
}

void UploaderController::updateNextTaskWithLogCount(int32_t n) {
    const auto& c = WebLoggerConfig::sharedInstance();
    const uint32_t net = networkStatus_;
    if (n < c.alertSize()) {
        nextTaskType_ = n < c.minReactSize() ? 0 : (net == 2 ? 2 : 0);
    } else if (net == 1) {
        nextTaskType_ = n >= c.localCacheSize() ? 1 : 0;
    } else {
        nextTaskType_ = net == 2 ? 3 : 0;
    }
    if (!isUploading_) startNextTask();
}

void UploaderController::startNextTask() {
    const auto& c = WebLoggerConfig::sharedInstance();
    int32_t n = 0;
    switch (nextTaskType_) {
        case 1:
            n = c.minPostCount();
            break;
        case 2:
            n = c.normalPostCount();
            break;
        case 3:
            n = c.maxPostCount();
            break;
        default:
            nextTaskType_ = 0;
            return;
    }
    const WebLogDAO::Batch batch = store_.firstBatch(n);
    nextTaskType_ = 0;
    if (batch.datas.empty()) return;
    const int64_t remain = store_.rowCount() - static_cast<int64_t>(batch.datas.size());
    send(batch, remain < 0 ? 0 : remain, weak_from_this());
}

void UploaderController::didUploadLogsWithRowRange(RowRange range) {
    store_.deleteLogItemsByRange(range);
    isUploading_ = false;
    updateNextTaskWithLogCount(storeCount());
}

void UploaderController::didFailUploadLogsWithRowRange(RowRange) {
    isUploading_ = false;
}

void UploaderController::decideIfWorking() {
    if (working_) updateNextTaskWithLogCount(storeCount());
}

void UploaderController::onLogCountChangedTo(int64_t) {
    decideIfWorking();
}

void UploaderController::onNetworkChangedToWWan() {
    BaseUploaderController::onNetworkChangedToWWan();
    decideIfWorking();
}

void UploaderController::onNetworkChangedToWifi() {
    BaseUploaderController::onNetworkChangedToWifi();
    decideIfWorking();
}

void UploaderController::onNetworkDisconnected() {
    BaseUploaderController::onNetworkDisconnected();
    decideIfWorking();
}

void UploaderController::onApplicationWillEnterForeground() {
    BaseUploaderController::onApplicationWillEnterForeground();
    updateNextTaskWithLogCount(storeCount());
}

void UploaderController::onApplicationDidFinishLaunching() {
    BaseUploaderController::onApplicationDidFinishLaunching();
    updateNextTaskWithLogCount(storeCount());
}

// ---- InstantUploaderController

const std::shared_ptr<InstantUploaderController>& InstantUploaderController::sharedInstance() {
    static auto* c = new std::shared_ptr<InstantUploaderController>(
        std::make_shared<InstantUploaderController>());
    return *c;
}

InstantUploaderController::InstantUploaderController()
    : StoreUploadController(InstantWebLogDAO::sharedInstance(),
                            std::make_unique<InstantUploader>()) {}

void InstantUploaderController::uploadLogWithParams(const Json::Value& record) {
    storeRecord(record);
    if (working_) updateNextTaskWithLogCount(storeCount());
}

void InstantUploaderController::updateNextTaskWithLogCount(int32_t n) {
    clearNextTask();
    if (n >= 1 && networkStatus_ != 0) nextTaskType_ = 1;
    if (!isUploading_) startNextTask();
}

void InstantUploaderController::startNextTask() {
    if (nextTaskType_ == 1) {
        const WebLogDAO::Batch batch = store_.firstBatch(1);
        if (!batch.datas.empty()) send(batch, -1, weak_from_this());
    }
    clearNextTask();
}

void InstantUploaderController::didUploadLogsWithRowRange(RowRange range) {
    if (range.length == 0) {
        isUploading_ = false;
        return;
    }
    store_.deleteLogItemsByRange(range);
    isUploading_ = false;
    updateNextTaskWithLogCount(storeCount());
}

void InstantUploaderController::didFailUploadLogsWithRowRange(RowRange) {
    isUploading_ = false;
    if (networkStatus_ != 0) scheduleRetryTask();
}

void InstantUploaderController::scheduleRetryTask() {
    dispatch::Queue* q = queue_;
    if (!q || retryScheduled_.exchange(true)) return;
    const uint64_t generation = generation_;
    q->after(retryAfterInterval_, [self = shared_from_this(), generation] {
        if (self->generation_ != generation) return;  // from before a reset
        self->doRetry();
    });
}

void InstantUploaderController::doRetry() {
    retryScheduled_ = false;
    if (working_) updateNextTaskWithLogCount(storeCount());
}

void InstantUploaderController::onNetworkChangedToWWan() {
    BaseUploaderController::onNetworkChangedToWWan();
    if (working_) updateNextTaskWithLogCount(storeCount());
}

void InstantUploaderController::onNetworkChangedToWifi() {
    BaseUploaderController::onNetworkChangedToWifi();
    if (working_) updateNextTaskWithLogCount(storeCount());
}

void InstantUploaderController::onNetworkDisconnected() {
    BaseUploaderController::onNetworkDisconnected();
    if (working_) updateNextTaskWithLogCount(storeCount());
}

void InstantUploaderController::onApplicationDidEnterBackground() {
    BaseUploaderController::onApplicationDidEnterBackground();
    clearNextTask();
}

void InstantUploaderController::onApplicationWillEnterForeground() {
    BaseUploaderController::onApplicationWillEnterForeground();
    updateNextTaskWithLogCount(storeCount());
}

void InstantUploaderController::onApplicationDidFinishLaunching() {
    BaseUploaderController::onApplicationDidFinishLaunching();
    updateNextTaskWithLogCount(storeCount());
}

void InstantUploaderController::resetState() {
    StoreUploadController::resetState();
    ++generation_;
    retryScheduled_ = false;
    retryAfterInterval_ = 300.0;
}

// ---- UploadControllerProxy

UploadControllerProxy::UploadControllerProxy() = default;
UploadControllerProxy::~UploadControllerProxy() = default;

void UploadControllerProxy::setUploadController(std::shared_ptr<BaseUploaderController> controller,
                                                const std::string& className) {
    std::lock_guard lock(mutex_);
    controller_ = std::move(controller);
    queue_.reset();
    if (!controller_) return;
    char label[96];
    std::snprintf(label, sizeof label, "WebLogger.<%s: %p>", className.c_str(),
                  static_cast<const void*>(controller_.get()));
    queue_ = std::make_shared<dispatch::SerialQueue>(label);
    if (auto* store = dynamic_cast<StoreUploadController*>(controller_.get()))
        store->setQueue(queue_.get());
}

std::shared_ptr<BaseUploaderController> UploadControllerProxy::uploadController() const {
    std::lock_guard lock(mutex_);
    return controller_;
}

dispatch::SerialQueue* UploadControllerProxy::queue() const {
    std::lock_guard lock(mutex_);
    return queue_.get();
}

template <typename Fn>
void UploadControllerProxy::forward(Fn fn) {
    std::shared_ptr<dispatch::SerialQueue> queue;
    {
        std::lock_guard lock(mutex_);
        if (!controller_) return;
        queue = queue_;
    }
    queue->async([self = shared_from_this(), fn = std::move(fn)] {
        if (auto c = self->uploadController()) fn(*c);
    });
}

void UploadControllerProxy::uploadLogWithParams(const Json::Value& record) {
    forward([record](BaseUploaderController& c) { c.uploadLogWithParams(record); });
}
void UploadControllerProxy::onLogCountChangedTo(int64_t n) {
    forward([n](BaseUploaderController& c) { c.onLogCountChangedTo(n); });
}
void UploadControllerProxy::onInstantLogCountChangedTo(int64_t n) {
    forward([n](BaseUploaderController& c) { c.onInstantLogCountChangedTo(n); });
}
void UploadControllerProxy::onNetworkChangedToWWan() {
    forward([](BaseUploaderController& c) { c.onNetworkChangedToWWan(); });
}
void UploadControllerProxy::onNetworkChangedToWifi() {
    forward([](BaseUploaderController& c) { c.onNetworkChangedToWifi(); });
}
void UploadControllerProxy::onNetworkDisconnected() {
    forward([](BaseUploaderController& c) { c.onNetworkDisconnected(); });
}
void UploadControllerProxy::onApplicationDidEnterBackground() {
    forward([](BaseUploaderController& c) { c.onApplicationDidEnterBackground(); });
}
void UploadControllerProxy::onApplicationWillEnterForeground() {
    forward([](BaseUploaderController& c) { c.onApplicationWillEnterForeground(); });
}
void UploadControllerProxy::onApplicationDidFinishLaunching() {
    forward([](BaseUploaderController& c) { c.onApplicationDidFinishLaunching(); });
}
void UploadControllerProxy::didUploadLogsWithRowRange(RowRange r) {
    forward([r](BaseUploaderController& c) { c.didUploadLogsWithRowRange(r); });
}
void UploadControllerProxy::didFailUploadLogsWithRowRange(RowRange r) {
    forward([r](BaseUploaderController& c) { c.didFailUploadLogsWithRowRange(r); });
}

// ---- UploadControllerProxyFactory

UploadControllerProxyFactory& UploadControllerProxyFactory::sharedInstance() {
    static auto* factory = [] {
        auto* f = new UploadControllerProxyFactory;  // lives as long as the process
        platform::test::Sandbox::registerReset("upload controllers", [f] { f->reset(); });
        return f;
    }();
    return *factory;
}

std::shared_ptr<UploadControllerProxy>
UploadControllerProxyFactory::uploadControllerProxyForCachedLogs() {
    std::lock_guard lock(mutex_);
    if (!cached_) {
        cached_ = std::make_shared<UploadControllerProxy>();
        const auto& controller = UploaderController::sharedInstance();
        cached_->setUploadController(controller, "UploaderController");
        controller->setProxyUploadDelegate(cached_);
    }
    return cached_;
}

std::shared_ptr<UploadControllerProxy>
UploadControllerProxyFactory::uploadControllerProxyForInstantLogs() {
    std::lock_guard lock(mutex_);
    if (!instant_) {
        instant_ = std::make_shared<UploadControllerProxy>();
        const auto& controller = InstantUploaderController::sharedInstance();
        instant_->setUploadController(controller, "InstantUploaderController");
        controller->setProxyUploadDelegate(instant_);
    }
    return instant_;
}

void UploadControllerProxyFactory::reset() {
    std::lock_guard lock(mutex_);
    // Work already queued finishes first; then each controller starts over.
    for (const auto& proxy : {cached_, instant_}) {
        if (!proxy) continue;
        auto controller =
            std::dynamic_pointer_cast<StoreUploadController>(proxy->uploadController());
        if (auto* q = proxy->queue(); q && controller)
            q->sync([controller] { controller->resetState(); });
    }
}
