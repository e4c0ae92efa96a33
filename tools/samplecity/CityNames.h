#pragma once

// Chinese names for the sample city: street, place and shop names built from word lists the
// way a real city's are (a word and a suffix), each handed out once.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace tools {

// A small deterministic generator: the same numbers on every machine and library, which the
// standard distributions do not promise.
class CityRandom {
  public:
    explicit CityRandom(uint64_t seed) : state_(seed) {}
    uint64_t next();
    // Uniform in [lo, hi).
    double uniform(double lo, double hi);
    // Uniform in [0, n).
    int below(int n);
    bool chance(double p) { return uniform(0, 1) < p; }

  private:
    uint64_t state_;
};

class CityNames {
  public:
    explicit CityNames(CityRandom& random) : random_(random) {}
    // A word and `suffix` ("路", "街", "巷") not yet used together.
    std::string street(const std::string& suffix);
    // The next unused word, for a street's parts that share it ("中山北路", "中山南路").
    std::string word();
    // A place of `kind` ("shop", "restaurant", "hotel", ...): a word and a kind suffix, once.
    std::string place(const std::string& kind);
    static const std::vector<std::string>& words();

  private:
    std::string unique(const std::string& base);
    CityRandom& random_;
    std::set<std::string> used_;
    size_t nextWord_ = 0;
};

}  // namespace tools
