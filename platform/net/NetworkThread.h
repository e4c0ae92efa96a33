#pragma once

// The one thread that runs curl. Every transfer of the process (requests, streaming
// connections) is an easy handle on its single multi handle; nothing else calls into curl
// while a transfer is active. Owners hear from their transfer on this thread and hop to the
// thread they serve themselves.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/ns/Error.h"

namespace net::detail {

struct Transfer;

// The error of `transfer`, ended with `curlCode`, in the network error domain.
ns::Error transferError(int curlCode, const Transfer& transfer);
ns::Error makeError(int code, std::string description);

struct Transfer {
    Transfer();
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // CURL*, configured by the owner before add(); it opens only http and https addresses,
    // first hand and after redirects, whatever the owner sets.
    void* easy = nullptr;
    // Network-thread callbacks. Returning false from onData aborts the transfer. onDone gets
    // the CURLcode; returning true runs the same handle again (a retry after a time-out).
    std::function<void(const char* line, size_t size)> onHeader;
    std::function<bool(const char* data, size_t size)> onData;
    std::function<bool(int code)> onDone;
    // When a reset drops the transfer before it ended (network thread).
    std::function<void()> onAbandoned;
    uint64_t generation = 0;  // set by add()
    // Set by watchExcess(): the library stops reading at the declared length and calls that
    // success, so whether the server sent more is learned from its trace and from the bytes
    // left waiting on the connection; `excess` is known by the time onDone runs.
    void watchExcess();
    bool watchingExcess = false;
    bool excess = false;
    // Why the last socket the transfer asked for could not be had (errno), 0 when it was:
    // the library only says it could not connect.
    int socketError = 0;
};

class NetworkThread {
  public:
    // Started on first use; lives for the process.
    static NetworkThread& shared();

    void add(std::shared_ptr<Transfer> transfer);
    // Drops the transfer without calling onDone; a no-op once it has finished.
    void remove(const std::shared_ptr<Transfer>& transfer);
    // Drops every transfer (the sandbox's reset between tests) and starts a new generation:
    // owners that began in an older one stay silent if an answer was already on its way.
    void removeAll();
    static uint64_t generation();
    // Transfers added and not yet over (finished, removed or dropped), retries included.
    size_t inFlight() const { return inFlight_.load(); }

  private:
    NetworkThread();
    ~NetworkThread();
    void loop();
    void applyChanges();
    void finish(void* easy, int code);

    std::mutex mutex_;
    std::vector<std::shared_ptr<Transfer>> toAdd_;
    std::vector<std::shared_ptr<Transfer>> toRemove_;
    bool removeAll_ = false;
    bool stopping_ = false;
    std::atomic<size_t> inFlight_{0};

    // Network-thread state.
    void* multi_ = nullptr;
    std::unordered_map<void*, std::shared_ptr<Transfer>> active_;  // by easy handle
    std::thread thread_;
};

}  // namespace net::detail
