#include "platform/gfx/FontRegistry.h"

#include <fontconfig/fontconfig.h>

#include "platform/gfx/Typeface.h"

namespace gfx {

namespace {

constexpr FcChar32 kCjkProbe = 0x4E2D;  // 中

struct Match {
    std::string file;
    int index = 0;
};

Match fileOf(FcPattern* font) {
    Match m;
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch && file) {
        m.file = reinterpret_cast<const char*>(file);
    }
    FcPatternGetInteger(font, FC_INDEX, 0, &m.index);
    return m;
}

bool hasCjk(FcPattern* font) {
    FcCharSet* cs = nullptr;
    return FcPatternGetCharSet(font, FC_CHARSET, 0, &cs) == FcResultMatch &&
           FcCharSetHasChar(cs, kCjkProbe);
}

FcPattern* prepared(const std::string& family, bool bold, const char* lang) {
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!p) return nullptr;
    if (bold) FcPatternAddInteger(p, FC_WEIGHT, FC_WEIGHT_BOLD);
    if (lang) FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    return p;
}

Match matchFamily(const std::string& family, bool bold) {
    Match m;
    FcPattern* p = prepared(family, bold, nullptr);
    if (!p) return m;
    FcResult result;
    if (FcPattern* font = FcFontMatch(nullptr, p, &result)) {
        m = fileOf(font);
        FcPatternDestroy(font);
    }
    FcPatternDestroy(p);
    return m;
}

// The first sans face that has CJK glyphs; any face at all when none has.
Match chooseDefault() {
    Match chosen;
    FcPattern* p = prepared("sans-serif", false, "zh-cn");
    if (!p) return chosen;
    FcResult result;
    if (FcFontSet* set = FcFontSort(nullptr, p, FcFalse, nullptr, &result)) {
        for (int i = 0; i < set->nfont; ++i) {
            Match m = fileOf(set->fonts[i]);
            if (m.file.empty()) continue;
            if (chosen.file.empty()) chosen = m;
            if (hasCjk(set->fonts[i])) {
                chosen = m;
                break;
            }
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(p);
    return chosen;
}

// The outline face fontconfig ranks first for a character, emoji faces before text faces.
// Colour bitmap faces are passed over: the text is drawn from outlines.
Match matchCharacter(char32_t c) {
    Match chosen;
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>("emoji"));
    if (!p) return chosen;
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, FcChar32(c));
    FcPatternAddCharSet(p, FC_CHARSET, wanted);
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    if (FcFontSet* set = FcFontSort(nullptr, p, FcFalse, nullptr, &result)) {
        for (int i = 0; i < set->nfont && chosen.file.empty(); ++i) {
            FcPattern* font = set->fonts[i];
            FcCharSet* cs = nullptr;
            FcBool colour = FcFalse, scalable = FcTrue;
            FcPatternGetBool(font, FC_COLOR, 0, &colour);
            FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
            if (colour || !scalable) continue;
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &cs) == FcResultMatch &&
                FcCharSetHasChar(cs, FcChar32(c)))
                chosen = fileOf(font);
        }
        FcFontSetDestroy(set);
    }
    FcCharSetDestroy(wanted);
    FcPatternDestroy(p);
    return chosen;
}

}  // namespace

FontRegistry& FontRegistry::sharedInstance() {
    static FontRegistry* registry = new FontRegistry();
    return *registry;
}

std::shared_ptr<Typeface> FontRegistry::load(const std::string& file, int index) {
    const std::string key = file + "#" + std::to_string(index);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    auto face = Typeface::fromFile(file, index);
    if (face) faces_.emplace(key, face);
    return face;
}

std::string FontRegistry::defaultFontFile() {
    std::lock_guard lock(mutex_);
    if (!defaultChosen_) {
        FcInit();
        Match m = chooseDefault();
        defaultFile_ = m.file;
        defaultIndex_ = m.index;
        defaultChosen_ = true;
    }
    return defaultFile_;
}

std::shared_ptr<Typeface> FontRegistry::defaultTypeface() {
    const std::string file = defaultFontFile();
    if (file.empty()) return nullptr;
    std::lock_guard lock(mutex_);
    return load(file, defaultIndex_);
}

std::string FontRegistry::fontFileFor(const std::string& family, bool bold) {
    const std::string fallback = defaultFontFile();
    std::lock_guard lock(mutex_);
    Match m = matchFamily(family, bold);
    return m.file.empty() ? fallback : m.file;
}

std::shared_ptr<Typeface> FontRegistry::typeface(const std::string& family, bool bold) {
    auto fallback = defaultTypeface();
    std::lock_guard lock(mutex_);
    Match m = matchFamily(family, bold);
    if (m.file.empty()) return fallback;
    auto face = load(m.file, m.index);
    return face ? face : fallback;
}

const Typeface* FontRegistry::faceForCharacter(char32_t c) {
    defaultFontFile();  // fontconfig is initialised there
    std::lock_guard lock(mutex_);
    auto it = characterFaces_.find(c);
    if (it != characterFaces_.end()) return it->second;
    const Typeface* face = nullptr;
    const Match m = matchCharacter(c);
    if (!m.file.empty()) {
        const auto& loaded = load(m.file, m.index);
        if (loaded && loaded->hasGlyph(c)) face = loaded.get();
    }
    characterFaces_.emplace(c, face);
    return face;
}

}  // namespace gfx

// fontconfig loses a few hundred bytes while it parses its configuration files, and libdbus
// a kilobyte for the session bus SDL opens in the desktop window host; both are the system
// libraries', once per process, and would otherwise fail every leak-checked test that draws
// text or opens a window. The process has one such list, so it holds both.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
