#pragma once

namespace framework {

// Logs the duration of the enclosing block when it took more than one second. name is not
// copied: the caller's text must outlive the object.
class TimeCheck {
  public:
    explicit TimeCheck(const char* name);
    virtual ~TimeCheck();
    TimeCheck(const TimeCheck&) = delete;
    TimeCheck& operator=(const TimeCheck&) = delete;

  protected:
    // The elapsed time that ends the block; separate so the threshold can be tested.
    void finish(long long elapsedMs);

  private:
    long long start_;
    const char* name_;
};

}  // namespace framework
