#pragma once

namespace VodizIva {

// A stopwatch for diagnostics: wall-clock microseconds at begin() and end().
class Performance {
  public:
    void begin();
    void end();
    long long beginTime() const { return begin_; }
    long long endTime() const { return end_; }

  private:
    long long begin_ = 0;
    long long end_ = 0;
};

}  // namespace VodizIva
