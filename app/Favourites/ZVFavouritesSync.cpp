#include "app/Favourites/ZVFavouritesSync.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "Common/Log/WebLogger.h"
#include "app/Favourites/ZVAccountCenter.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Kit/ZVBaseViewController.h"
#include "app/Kit/ZVToastView.h"
#include "platform/dispatch/Queue.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Log.h"
#include "platform/ns/Notification.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/View.h"

namespace {

constexpr double kToastSeconds = 5;

// Every write-back of every screen, one after the other: two runs never write at once.
dispatch::Queue& writeQueue() {
    static auto* queue = new dispatch::SerialQueue("favourites.sync.write");
    return *queue;
}

void logEvent(int event) {
    WebLogger::ZuvoLogger().sendLogWithEvent(event);
}

// A row whose payload this build cannot read (another build's kind, or none) is not sent: the
// server's copy would become a place at 0,0 without an address, and the answer would write that
// back into the row. The row stays as it is, for a build that reads it.
ZVFavouritesManager::Favourites readable(ZVFavouritesManager::Favourites rows) {
    std::erase_if(rows, [](const std::shared_ptr<ZVFavourite>& f) {
        if (!f || favourite::origin(*f)) return false;
        ns::Log::warning("favourite " + f->dataId + " (" + f->caption +
                         "): its payload does not read; not synchronised");
        return true;
    });
    return rows;
}

}  // namespace

bool ZVFavouritesSync::Pending::any() const {
    return !pois.empty() || !markers.empty() || !myPlaces.empty() || !navis.empty() ||
           !books.empty() || !deletes.empty();
}

ZVFavouritesSync::ZVFavouritesSync(std::weak_ptr<ZVFavouritesSyncHost> host,
                                   ZVFavouritesManager* manager)
    : host_(std::move(host)), manager_(manager) {}

ZVFavouritesSync::~ZVFavouritesSync() {
    cancelRequests();
    if (progressView_) progressView_->setDelegate({});
    if (popView_) popView_->setDelegate({});
}

ZVFavouritesManager& ZVFavouritesSync::manager() const {
    return manager_ ? *manager_ : ZVFavouritesManager::sharedInstance();
}

ZVFavouritesSync::Pending ZVFavouritesSync::readPending() {
    auto& m = manager();
    return {readable(m.updatingPoiFavourites()),     readable(m.updatingMarkerFavourites()),
            readable(m.updatingMyPlaceFavourites()), readable(m.updatingNaviFavourites()),
            readable(m.updatingBookFavourites()),    m.deleteFavourites()};
}

bool ZVFavouritesSync::isRunning() const {
    auto busy = [](const auto& model) {
        return model && (model->isLoading() || model->isParsing());
    };
    return writing_ || runQueued_ || busy(upload_) || busy(download_) || busy(check_);
}

// When to synchronise.

void ZVFavouritesSync::showPendingChanges(bool prompted) {
    if (!ZVAccountCenter::sharedInstance().isLogin()) return;
    if (loginInitiative_) {
        loginInitiative_ = false;
        uploadFavourites();
        return;
    }
    if (!readPending().any()) return;
    if (prompted) {
        showUpdatePrompt();
        logEvent(409);
    }
    if (auto h = host()) h->syncShowBadge(true);
}

void ZVFavouritesSync::localChangeMade() {
    if (!ZVAccountCenter::sharedInstance().isLogin()) return;
    showUpdatePrompt();
    if (auto h = host()) h->syncShowBadge(true);
    logEvent(409);
}

void ZVFavouritesSync::checkUpdateAvailable() {
    if (!ZVAccountCenter::sharedInstance().isLogin()) return;
    if (readPending().any()) return;
    bySynBtnTouched_ = false;
    doCheckUpdateAvailable();
}

void ZVFavouritesSync::switchedToFavourites(bool badgeShown) {
    if (!ZVAccountCenter::sharedInstance().isLogin()) return;
    const bool prompted =
        ns::UserDefaults::standard().boolean(favourite_sync::accountKey(kPromptedSuffix));
    if (prompted && badgeShown) return;
    bySynBtnTouched_ = false;
    doCheckUpdateAvailable();
}

void ZVFavouritesSync::doCheckUpdateAvailable() {
    cancelUpdateCheck();
    check_ = ZVBaseJsonRequestModel::make<ZVFavorSynCheckUpdateRequestModel>();
    check_->addObserver(weak_from_this());
    check_->load();
}

void ZVFavouritesSync::synchronizeFavourites() {
    if (auto h = host()) h->syncLeaveEditMode();
    if (!ZVAccountCenter::sharedInstance().isLogin()) {
        openURL("Zuvo://login", std::nullopt);
        logEvent(406);
        return;
    }
    // The check the screen asks on its own when it opens must not swallow the press: the press
    // asks again, and this time for a run. Only a press's own check, or a run, holds it off.
    if (check_ && !bySynBtnTouched_) cancelUpdateCheck();
    if (isRunning()) return;
    dropPop(true);
    uploadFavourites();
    logEvent(407);
}

void ZVFavouritesSync::uploadFavourites() {
    Pending pending = readPending();
    for (auto* place : {&favorHome_, &favorWork_})
        if (*place) pending.deletes.push_back(std::move(*place)), place->reset();
    if (pending.any()) {
        sending_ = std::move(pending);
        doUploadFavourites();
        return;
    }
    bySynBtnTouched_ = true;
    if (!(upload_ && upload_->isLoading())) doCheckUpdateAvailable();
}

// A run.

void ZVFavouritesSync::doUploadFavourites() {
    if (writing_) return;  // the last run is still writing; the button works again after it
    addresses_ = 0;
    lines_ = 0;
    showedPrompt_ = false;
    progressHistory_.clear();
    cancelUpload();
    upload_ = ZVBaseJsonRequestModel::make<ZVFavorSynUploadRequestModel>();
    upload_->addObserver(weak_from_this());
    upload_->uploadingPois = sending_.pois;
    upload_->uploadingMarkers = sending_.markers;
    upload_->uploadingMyplaces = sending_.myPlaces;
    upload_->uploadingNavis = sending_.navis;
    upload_->uploadingBooks = sending_.books;
    upload_->uploadingDeletes = sending_.deletes;
    sending_ = {};
    if (progressView_) {
        std::weak_ptr<ZVFavouritesSync> weak = weak_from_this();
        cancelProgressShowWithBlock([weak] {
            if (auto self = weak.lock()) self->showProgress();
        });
    } else {
        showProgress();
    }
    if (auto h = host()) h->syncShowBadge(false);
    upload_->load();
}

void ZVFavouritesSync::showProgress() {
    if (net::Reachability::internet().status() == net::kNotReachable) return;
    progressView_ = std::make_shared<ZVProgressView>("正在同步收藏夹内容");
    progressView_->setDelegate(weak_from_this());
    progressView_->showAnimated(true);
    updateProgress(0.25f);
}

void ZVFavouritesSync::downloadFavourites() {
    cancelDownload();
    download_ = ZVBaseJsonRequestModel::make<ZVFavorSynDownloadRequestModel>(manager_);
    download_->addObserver(weak_from_this());
    download_->load();
    updateProgress(0.75f);
}

void ZVFavouritesSync::modelDidFinishLoad(ZVBaseJsonRequestModel& model) {
    if (upload_ && &model == upload_.get()) {
        uploadAnswered(upload_);
    } else if (download_ && &model == download_.get()) {
        downloadAnswered(download_);
    } else if (check_ && &model == check_.get()) {
        checkAnswered();
    }
}

void ZVFavouritesSync::uploadAnswered(std::shared_ptr<ZVFavorSynUploadRequestModel> up) {
    if (up->errCode() == kUserCenterTokenExpired) return tokenExpired();
    if (up->errCode() != 0) {
        runFailed(kFailedToast);
        logEvent(412);
        return;
    }
    if (up->parseCanceled()) {
        // Cancelled while the reply was read: what was read is written, nothing more.
        writeBack(up, nullptr, true, false, true);
        return;
    }
    addresses_ += up->uploadedAddresses();
    lines_ += up->uploadedLines();
    updateProgress(0.5f);
    cancelUpload();
    downloadFavourites();
    writeBack(up, nullptr, false, false, false);
}

void ZVFavouritesSync::downloadAnswered(std::shared_ptr<ZVFavorSynDownloadRequestModel> down) {
    if (down->errCode() == kUserCenterTokenExpired) return tokenExpired();
    if (down->errCode() != 0) {
        runFailed(kFailedToast);
        logEvent(412);
        return;
    }
    updateProgress(0.85f);
    writeBack(nullptr, down, true, true, false);
    logEvent(411);
}

void ZVFavouritesSync::checkAnswered() {
    const bool touched = bySynBtnTouched_;
    bySynBtnTouched_ = false;
    if (check_->errCode() == kUserCenterTokenExpired) return tokenExpired();
    if (check_->errCode() != 0) {
        ZVToastView::showToast(kFailedToast, kToastSeconds, {0, 0});
        return;
    }
    if (check_->available && touched) {
        runQueued_ = true;
        std::weak_ptr<ZVFavouritesSync> weak = weak_from_this();
        dispatch::mainQueue().async([weak] {
            auto self = weak.lock();
            if (!self) return;
            self->runQueued_ = false;
            self->doUploadFavourites();
        });
    } else if (check_->available) {
        if (auto h = host()) h->syncShowBadge(true);
        showUpdatePrompt();
    } else if (touched) {
        auto& p = pop();
        p.setInteraction(false);
        p.setFirst("没有可同步的内容哦");
        p.setSecond("");
        p.popupAnnimated(true);
    }
}

void ZVFavouritesSync::writeBack(std::shared_ptr<ZVFavorSynUploadRequestModel> upload,
                                 std::shared_ptr<ZVFavorSynDownloadRequestModel> download,
                                 bool endRun, bool withProgress, bool countUpload) {
    writing_ = writing_ || endRun;
    std::weak_ptr<ZVFavouritesSync> weak = weak_from_this();
    auto* manager = &this->manager();
    auto self = shared_from_this();
    writeQueue().async([self, weak, manager, upload, download, endRun, withProgress, countUpload] {
        self->caculateUpdatedCount(countUpload ? upload.get() : nullptr, download.get());
        if (upload) favourite_sync::writeUpload(*manager, *upload);
        if (download) favourite_sync::writeDownload(*manager, *download);
        if (!endRun) return;
        dispatch::mainQueue().async([weak, withProgress] {
            auto s = weak.lock();
            if (!s) return;
            s->writing_ = false;
            s->endRun(withProgress);
        });
    });
}

void ZVFavouritesSync::caculateUpdatedCount(const ZVFavorSynUploadRequestModel* upload,
                                            const ZVFavorSynDownloadRequestModel* download) {
    if (upload) {
        addresses_ += upload->uploadedAddresses();
        lines_ += upload->uploadedLines();
    }
    if (!download) return;
    // Types of the stored rows by cloud id, read once.
    std::unordered_map<std::string, int> stored;
    for (const auto& f : manager().favourites())
        if (f->cloudId) stored.emplace(*f->cloudId, f->type);
    auto fresh = [&](const Favourites& list) {
        unsigned n = 0;
        for (const auto& f : list) n += !(f->cloudId && stored.count(*f->cloudId));
        return n;
    };
    addresses_ +=
        fresh(download->poiFavors) + fresh(download->markerFavors) + fresh(download->myPlaceFavors);
    lines_ += fresh(download->naviFavors) + fresh(download->travelBookFavors);
    if (download->lastFrom.empty()) return;
    for (const auto& id : download->deleteFavors) {
        auto f = stored.find(id);
        if (f == stored.end()) continue;
        if (f->second <= ZVFavourite::kHomeOrCompany)
            ++addresses_;
        else
            ++lines_;
    }
}

void ZVFavouritesSync::endRun(bool withProgress) {
    if (withProgress) updateProgress(0.9f);
    if (!showedPrompt_) {
        showedPrompt_ = true;
        showCompletePromot();
    }
    if (auto h = host()) h->syncRefreshFavourites();
    if (withProgress) updateProgress(1.0f);
}

void ZVFavouritesSync::showCompletePromot() {
    dropPop(false);
    auto& p = pop();
    p.setHidden(false);
    p.setInteraction(false);
    p.setFirst("同步完成，本次同步了");
    char line[64];
    std::snprintf(line, sizeof line, "%u个地点,%u条线路", addresses_.load(), lines_.load());
    p.setSecond(line);
    p.popupAnnimated(true);
    addresses_ = 0;
    lines_ = 0;
}

void ZVFavouritesSync::runFailed(const std::string& toast) {
    bySynBtnTouched_ = false;
    cancelProgressShowWithBlock(nullptr);
    ZVToastView::showToast(toast, kToastSeconds, {0, 0});
}

void ZVFavouritesSync::tokenExpired() {
    cancelRequests();
    cancelProgressShowWithBlock(nullptr);
    ZVToastView::showToast("登录已过期，请重新登录", kToastSeconds, {0, 0});
    ZVAccountCenter::sharedInstance().logout();
    ns::NotificationCenter::defaultCenter().post(kNotifyUserLogout, this);
}

void ZVFavouritesSync::modelDidFailLoadWithError(ZVBaseJsonRequestModel&, const ns::Error& error) {
    runFailed(error.code == kServerErrorCode ? "sorry，服务器连接失败，请稍后重试"
                                             : "网络不给力哦");
}

void ZVFavouritesSync::modelDidCancelLoad(ZVBaseJsonRequestModel& model) {
    bySynBtnTouched_ = false;
    if (check_ && &model == check_.get()) return;
    if (upload_ && &model == upload_.get()) writeBack(upload_, nullptr, true, false, true);
    if (download_ && &model == download_.get()) writeBack(nullptr, download_, true, false, false);
}

void ZVFavouritesSync::cancelProgress() {
    if (download_) download_->setFrom(download_->lastFrom);
    for (ZVBaseJsonRequestModel* model : {static_cast<ZVBaseJsonRequestModel*>(upload_.get()),
                                          static_cast<ZVBaseJsonRequestModel*>(download_.get())})
        if (model) model->cancel();
    cancelProgressShowWithBlock(nullptr);
    logEvent(413);
}

void ZVFavouritesSync::cancelUpload() {
    if (!upload_) return;
    upload_->cancel();
    upload_->removeObserver(this);
    upload_.reset();
}

void ZVFavouritesSync::cancelDownload() {
    if (!download_) return;
    download_->cancel();
    download_->removeObserver(this);
    download_.reset();
}

void ZVFavouritesSync::cancelUpdateCheck() {
    if (!check_) return;
    check_->removeObserver(this);
    check_->cancel();
    check_.reset();
}

void ZVFavouritesSync::cancelRequests() {
    cancelUpload();
    cancelDownload();
    cancelUpdateCheck();
}

// Progress dialog.

void ZVFavouritesSync::updateProgress(float progress) {
    if (!progressView_) return;
    progressHistory_.push_back(progress);
    progressView_->setProgress(progress);
    progressView_->setDescription(std::to_string(int(progress * 100)) + "%");
}

void ZVFavouritesSync::progressViewAnimiatedFinishedWithProgress(ZVProgressView&, float progress) {
    if (progress >= 1) cancelProgressShowWithBlock(nullptr);
}

void ZVFavouritesSync::cancelProgressShowWithBlock(std::function<void()> block) {
    if (!progressView_) {
        if (block) block();
        return;
    }
    auto view = progressView_;
    view->setDelegate({});
    std::weak_ptr<ZVFavouritesSync> weak = weak_from_this();
    // The dialog keeps this closure until it has gone: it must not keep the dialog.
    const ZVProgressView* dialog = view.get();
    view->dismissAnimated(true, [weak, dialog, block] {
        if (auto self = weak.lock(); self && self->progressView_.get() == dialog)
            self->progressView_.reset();
        if (block) block();
    });
}

// Pop-up and prompt.

ZVFavorSynPopView& ZVFavouritesSync::pop() {
    if (!popView_) {
        auto h = host();
        ui::View* parent = h ? h->syncHostView() : nullptr;
        const double height = parent ? parent->bounds().height : 0;
        const double toolbar = h ? h->syncToolbarHeight() : 44;
        popView_ = std::make_shared<ZVFavorSynPopView>(ui::Rect{5, height - toolbar - 63, 144, 60});
        popView_->setDelegate(weak_from_this());
        popView_->setHidden(true);
        if (parent) parent->addSubview(popView_);
    }
    return *popView_;
}

void ZVFavouritesSync::dropPop(bool animated) {
    if (!popView_) return;
    popView_->popdownAnnimated(animated);
    popView_->setDelegate({});
    popView_->removeFromSuperview();
    popView_.reset();
}

void ZVFavouritesSync::hideUpdatePrompteAnnimated(bool animated) {
    if (popView_) popView_->popdownAnnimated(animated);
}

void ZVFavouritesSync::showUpdatePrompt() {
    const auto account = ZVAccountCenter::sharedInstance().account();
    if (!ZVAccountCenter::sharedInstance().isLogin() || !account || account->ID.empty()) return;
    if (popView_) popView_->popdownAnnimated(true);
    auto& defaults = ns::UserDefaults::standard();
    const std::string promptedKey = favourite_sync::accountKey(kPromptedSuffix);
    const std::string timeKey = favourite_sync::accountKey(kPromptTimeSuffix);
    const double now = ns::Clock::now();
    if (defaults.boolean(promptedKey)) {
        // A prompt stamped after now (the clock was set back) is of unknown age: long past.
        const double age = now - defaults.date(timeKey).value_or(now);
        if (age >= 0 && std::trunc(age - kPromptPauseSeconds) < 0) return;
        defaults.setBool(promptedKey, false);
        defaults.synchronize();
    }
    auto& p = pop();
    p.setInteraction(true);
    p.setFirst("收藏夹内容有更新哦！");
    p.setSecond("赶紧同步吧");
    p.popupAnnimated(true);
    defaults.setDate(timeKey, now);
    defaults.setBool(promptedKey, true);
    defaults.synchronize();
}

void ZVFavouritesSync::favorSynPopViewTouchedWithSender(ZVFavorSynPopView&, ui::Button&) {
    logEvent(410);
    synchronizeFavourites();
}
