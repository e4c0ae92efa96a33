#include "platform/ui/LoadingModel.h"

#include <algorithm>

#include "platform/ns/Clock.h"

namespace ui {

template <typename Fn>
void LoadingModel::tell(Fn fn) {
    // A delegate may add or remove delegates while told.
    auto list = delegates_;
    for (auto& weak : list) {
        if (auto d = weak.lock()) fn(*d);
    }
    std::erase_if(delegates_, [](const auto& w) { return w.expired(); });
}

void LoadingModel::load(CachePolicy, bool more) {
    didStartLoad(more);
    didFinishLoad();
}

void LoadingModel::cancel() {
    if (isLoading()) didCancelLoad();
}

void LoadingModel::invalidate() {
    state_ = State::kIdle;
    error_.reset();
    loadedTime_ = 0;
}

void LoadingModel::addDelegate(std::weak_ptr<LoadingModelDelegate> d) {
    delegates_.push_back(std::move(d));
}

void LoadingModel::removeDelegate(const LoadingModelDelegate* d) {
    std::erase_if(delegates_, [d](const auto& w) {
        auto s = w.lock();
        return !s || s.get() == d;
    });
}

void LoadingModel::didStartLoad(bool more) {
    state_ = State::kLoading;
    more_ = more;
    error_.reset();
    tell([this](LoadingModelDelegate& d) { d.modelDidStartLoad(*this); });
}

void LoadingModel::didFinishLoad() {
    state_ = State::kLoaded;
    more_ = false;
    loadedTime_ = ns::Clock::now();
    tell([this](LoadingModelDelegate& d) { d.modelDidFinishLoad(*this); });
}

void LoadingModel::didFailLoad(const ns::Error& error) {
    state_ = State::kFailed;
    more_ = false;
    error_ = error;
    tell([this, &error](LoadingModelDelegate& d) { d.modelDidFailLoad(*this, error); });
}

void LoadingModel::didCancelLoad() {
    state_ = State::kIdle;
    more_ = false;
    tell([this](LoadingModelDelegate& d) { d.modelDidCancelLoad(*this); });
}

void LoadingModel::didChange() {
    tell([this](LoadingModelDelegate& d) { d.modelDidChange(*this); });
}

}  // namespace ui
