#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ns/Error.h"

namespace ui {

class LoadingModel;

class LoadingModelDelegate {
  public:
    virtual ~LoadingModelDelegate() = default;
    virtual void modelDidStartLoad(LoadingModel&) {}
    virtual void modelDidFinishLoad(LoadingModel&) {}
    virtual void modelDidFailLoad(LoadingModel&, const ns::Error&) {}
    virtual void modelDidCancelLoad(LoadingModel&) {}
    virtual void modelDidChange(LoadingModel&) {}
};

// Data a screen loads and shows: a subclass starts its work in load() and reports how it ends
// through the did-… calls, which keep the state and tell every delegate.
//   idle → loading             didStartLoad
//   loading → loaded           didFinishLoad
//   loading → failed           didFailLoad (the error is kept)
//   loading → idle             didCancelLoad (after cancel())
//   any → idle                 invalidate()
class LoadingModel {
  public:
    enum class State { kIdle, kLoading, kLoaded, kFailed };
    enum class CachePolicy { kDefault, kNetwork, kCache };

    virtual ~LoadingModel() = default;

    State state() const { return state_; }
    bool isLoaded() const { return state_ == State::kLoaded; }
    bool isLoading() const { return state_ == State::kLoading; }
    bool isLoadingMore() const { return isLoading() && more_; }
    const std::optional<ns::Error>& error() const { return error_; }
    // Wall seconds of the last finished load, 0 before one.
    double loadedTime() const { return loadedTime_; }
    virtual bool isOutdated() const { return false; }

    // Starts loading (more: the next page after what is loaded); the default finishes at once.
    virtual void load(CachePolicy policy, bool more);
    // Stops a load under way: the delegates hear it was cancelled.
    virtual void cancel();
    // Forgets what was loaded, so the next look loads again.
    void invalidate();

    void addDelegate(std::weak_ptr<LoadingModelDelegate> d);
    void removeDelegate(const LoadingModelDelegate* d);

  protected:
    void didStartLoad(bool more = false);
    void didFinishLoad();
    void didFailLoad(const ns::Error& error);
    void didCancelLoad();
    void didChange();

  private:
    template <typename Fn>
    void tell(Fn fn);

    State state_ = State::kIdle;
    bool more_ = false;
    std::optional<ns::Error> error_;
    double loadedTime_ = 0;
    std::vector<std::weak_ptr<LoadingModelDelegate>> delegates_;
};

}  // namespace ui
