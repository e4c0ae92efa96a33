#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace gfx {

class Typeface;

// Font files by family through fontconfig, in place of lists of font files shipped with the
// engine. Everything falls back to one face that has CJK glyphs, chosen once.
class FontRegistry {
  public:
    static FontRegistry& sharedInstance();

    // The CJK fallback face; null only when the machine has no usable font at all.
    std::shared_ptr<Typeface> defaultTypeface();
    // The best match for a family; the default face when fontconfig finds nothing usable.
    std::shared_ptr<Typeface> typeface(const std::string& family, bool bold = false);

    // File of the default face, empty when there is none.
    std::string defaultFontFile();
    // File fontconfig matches for the family, or the default face's file.
    std::string fontFileFor(const std::string& family, bool bold = false);
    // A face that draws a character the text faces lack (an emoji, a rare symbol), emoji
    // faces first; null when no installed face has it. Kept for the process, so the pointer
    // stays valid.
    const Typeface* faceForCharacter(char32_t c);

  private:
    FontRegistry() = default;
    std::shared_ptr<Typeface> load(const std::string& file, int index);

    std::mutex mutex_;
    bool defaultChosen_ = false;
    std::string defaultFile_;
    int defaultIndex_ = 0;
    std::unordered_map<std::string, std::shared_ptr<Typeface>> faces_;  // by "file#index"
    std::unordered_map<char32_t, const Typeface*> characterFaces_;      // null: none has it
};

}  // namespace gfx
