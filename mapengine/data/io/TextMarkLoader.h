#pragma once

#include <map>
#include <string>
#include <unordered_map>

namespace VodizIva {

class Stream;
class TextMarkLayer;

// Indexes a ".tmb" text-mark file by record key and builds anchor layers on request.
class TextMarkLoader {
  public:
    static const char* const DEFAULT_LABEL;

    TextMarkLoader() = default;
    TextMarkLoader(const TextMarkLoader&) = delete;
    TextMarkLoader& operator=(const TextMarkLoader&) = delete;
    ~TextMarkLoader() { release(); }

    // Takes the stream. 0 when the first line is not "TMB" or a section does not index whole;
    // the records indexed before a malformed one stay usable.
    int loadBytes(Stream* stream);
    std::unordered_map<int, unsigned>& getOrCreateMap(const std::string& name);
    // New layer (caller owns) or null when no record holds the key.
    TextMarkLayer* getAnchor(const std::string& name, int key, int level);
    // The key is the decimal number after the identifier's last "_".
    TextMarkLayer* getAnnotSimulator(const std::string& identifier, int level);
    void release();

  private:
    std::map<std::string, std::unordered_map<int, unsigned>> maps_;
    Stream* stream_ = nullptr;
};

}  // namespace VodizIva
