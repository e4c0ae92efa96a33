#include "mapengine/annot/font/FontHost.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "mapengine/framework/io/Stream.h"
#include "mapengine/utility/utils/Logger.h"
#include "platform/gfx/FontRegistry.h"

namespace vodiziva::engine::annotation {

struct FamilyRec {
    FamilyRec* next = nullptr;
    FamilyTypeface* faces[4] = {nullptr, nullptr, nullptr, nullptr};
};

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

long fileLength(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? long(st.st_size) : 0;
}

// Family name and style bits of face 0 of a font file, through FreeType.
bool readFace(const std::string& path, std::string& family, int& style) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    FT_Face face = nullptr;
    bool ok = FT_New_Face(library, path.c_str(), 0, &face) == 0;
    if (ok) {
        family = face->family_name != nullptr ? face->family_name : "";
        style = ((face->style_flags & FT_STYLE_FLAG_BOLD) ? kBold : 0) |
                ((face->style_flags & FT_STYLE_FLAG_ITALIC) ? kItalic : 0);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return ok;
}

}  // namespace

FamilyTypeface::FamilyTypeface(FontHost& host, int style, bool system,
                               const FamilyTypeface* familyMember)
    : host_(host), style_(style & 3), id_(host.nextId_.fetch_add(1)), system_(system) {
    host.attach(this, familyMember);
}

FamilyTypeface::~FamilyTypeface() {
    host_.detach(this);
}

FileTypeface::FileTypeface(FontHost& host, int style, bool system,
                           const FamilyTypeface* familyMember, std::string path)
    : FamilyTypeface(host, style, system, familyMember), path_(std::move(path)) {}

VodizIva::Stream* FileTypeface::openStream() const {
    if (fileLength(path_) == 0) return nullptr;
    auto* stream = new VodizIva::FileStream();
    if (!stream->openFile(path_, true) || stream->size() == 0) {
        delete stream;
        return nullptr;
    }
    return stream;
}

std::string FileTypeface::getUniqueString() const {
    size_t slash = path_.rfind('/');
    return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

const std::vector<FontHost::ListedFont>& FontHost::systemFonts() {
    static const std::vector<std::string> sans = {"sans-serif", "arial", "helvetica", "tahoma",
                                                  "verdana"};
    static const std::vector<std::string> serif = {
        "serif",       "times", "times new roman", "palatino", "georgia",
        "baskerville", "goudy", "fantasy",         "cursive",  "ITC Stone Serif"};
    static const std::vector<ListedFont> list = {{"DroidSansFallback.ttf", sans},
                                                 {"FreeMono.ttf", sans},
                                                 {"Arial.ttf", sans},
                                                 {"Times.ttf", serif},
                                                 {"samplefont.ttf", sans}};
    return list;
}

const std::vector<std::string>& FontHost::defaultSearchPaths() {
    static const std::vector<std::string> paths = {"./",
                                                   "./fonts/",
                                                   "/system/fonts/",
                                                   "/System/Library/Fonts/Cache/",
                                                   "/usr/share/fonts/truetype/freefont/",
                                                   "/Library/Fonts/"};
    return paths;
}

FontHost& FontHost::instance() {
    static FontHost* host =
        new FontHost(defaultSearchPaths(), gfx::FontRegistry::sharedInstance().defaultFontFile());
    return *host;
}

FontHost::FontHost(std::vector<std::string> searchPaths, std::string fallbackFile)
    : searchPaths_(std::move(searchPaths)), fallbackFile_(std::move(fallbackFile)) {}

FontHost::~FontHost() {
    for (FamilyTypeface* face : listed_) {
        zedor::core::AutoRelease* dead = face->releaseReference();
        delete dead;
    }
}

void FontHost::GetFullPathForSysFonts(std::string& out, const char* file) const {
    for (const std::string& dir : searchPaths_) {
        std::string path = dir + file;
        if (fileLength(path) > 0) {
            out = path;
            return;
        }
    }
}

FileTypeface* FontHost::loadFile(const std::string& path) {
    std::string family;
    int style = 0;
    if (path.empty() || fileLength(path) == 0 || !readFace(path, family, style)) {
        zedor::utils::logger::debug("---- failed to open <" + path + "> as a font\n");
        return nullptr;
    }
    auto* face = new FileTypeface(*this, style, true, nullptr, path);
    face->aquireReference();
    listed_.push_back(face);
    return face;
}

void FontHost::loadSystemFonts() {
    if (loaded_) return;
    loaded_ = true;
    const auto& list = systemFonts();
    for (size_t i = 0; i < list.size(); ++i) {
        std::string path;
        GetFullPathForSysFonts(path, list[i].file);
        FileTypeface* face = loadFile(path);
        if (face == nullptr) continue;
        if (defaultFamily_ == nullptr && i != 3) defaultFamily_ = face->family_;
        for (const std::string& name : list[i].names) {
            std::string key = lower(name);
            auto at = std::lower_bound(
                names_.begin(), names_.end(), key,
                [](const auto& entry, const std::string& k) { return entry.first < k; });
            if (at == names_.end() || at->first != key) names_.insert(at, {key, face->family_});
        }
    }
    if (defaultFamily_ == nullptr && !fallbackFile_.empty()) {
        // None of the listed files is on this machine: the configured CJK face stands in.
        if (FileTypeface* face = loadFile(fallbackFile_)) defaultFamily_ = face->family_;
    }
    if (defaultFamily_ == nullptr) {
        zedor::utils::logger::error(
            "FontHost", "no font could be loaded: text drawn by the map renderer stays empty");
        return;
    }
    defaultTypeface_ = bestFace(defaultFamily_, kNormal);
}

FamilyRec* FontHost::findFamily(const std::string& name) const {
    std::string key = lower(name);
    auto at =
        std::lower_bound(names_.begin(), names_.end(), key,
                         [](const auto& entry, const std::string& k) { return entry.first < k; });
    return at != names_.end() && at->first == key ? at->second : nullptr;
}

FamilyTypeface* FontHost::bestFace(const FamilyRec* family, int style) {
    if (family == nullptr) return nullptr;
    if (family->faces[style] != nullptr) return family->faces[style];
    if (family->faces[style ^ kItalic] != nullptr) return family->faces[style ^ kItalic];
    for (FamilyTypeface* face : family->faces)
        if (face != nullptr) return face;
    return nullptr;
}

FamilyTypeface* FontHost::CreateTypeface(const FamilyTypeface* familyFace, const char* name,
                                         int style) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    loadSystemFonts();
    style &= 3;
    const FamilyRec* family = nullptr;
    if (familyFace != nullptr) {
        family = familyFace->family_;
    } else if (name != nullptr) {
        family = findFamily(name);
    }
    if (family == nullptr) family = defaultFamily_;
    FamilyTypeface* face = bestFace(family, style);
    if (face == nullptr) face = bestFace(defaultFamily_, style);
    if (face != nullptr) face->aquireReference();
    return face;
}

FamilyTypeface* FontHost::findById(uint32_t id) const {
    for (const FamilyRec* f = families_; f != nullptr; f = f->next)
        for (FamilyTypeface* face : f->faces)
            if (face != nullptr && face->uniqueID() == id) return face;
    return nullptr;
}

VodizIva::Stream* FontHost::OpenStream(uint32_t fontID) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    FamilyTypeface* face = findById(fontID);
    return face != nullptr ? face->openStream() : nullptr;
}

size_t FontHost::GetFileName(uint32_t fontID, char* path, size_t length, int32_t* index) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    FamilyTypeface* face = findById(fontID);
    if (face == nullptr) return 0;
    const std::string& file = face->getFilePath();
    if (path != nullptr) std::memcpy(path, file.data(), std::min(length, file.size()));
    if (index != nullptr) *index = 0;
    return file.size();
}

void FontHost::attach(FamilyTypeface* face, const FamilyTypeface* familyMember) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    FamilyRec* family = familyMember != nullptr ? familyMember->family_ : nullptr;
    if (family == nullptr) {
        family = new FamilyRec();
        family->next = families_;
        families_ = family;
    }
    family->faces[face->style()] = face;
    face->family_ = family;
}

void FontHost::detach(FamilyTypeface* face) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    FamilyRec* family = face->family_;
    if (family == nullptr) return;
    if (family->faces[face->style()] == face) family->faces[face->style()] = nullptr;
    if (std::any_of(std::begin(family->faces), std::end(family->faces),
                    [](auto* f) { return f != nullptr; }))
        return;
    for (FamilyRec** link = &families_; *link != nullptr; link = &(*link)->next) {
        if (*link == family) {
            *link = family->next;
            break;
        }
    }
    names_.erase(std::remove_if(names_.begin(), names_.end(),
                                [&](const auto& e) { return e.second == family; }),
                 names_.end());
    if (defaultFamily_ == family) defaultFamily_ = nullptr;
    delete family;
}

}  // namespace vodiziva::engine::annotation
