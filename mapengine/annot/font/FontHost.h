#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "mapengine/utility/core/AutoRelease.h"

namespace VodizIva {
class Stream;
}

namespace vodiziva::engine::annotation {

class FontHost;
struct FamilyRec;

// Style bits of a typeface: 1 bold, 2 italic.
enum TypefaceStyle { kNormal = 0, kBold = 1, kItalic = 2, kBoldItalic = 3 };

// A face of a font family, known by a process-unique id.
class FamilyTypeface : public zedor::core::AutoRelease {
  public:
    ~FamilyTypeface() override;
    // A stream over the font file (caller owns), or null when the file is empty or gone.
    virtual VodizIva::Stream* openStream() const = 0;
    virtual std::string getUniqueString() const = 0;
    virtual const std::string& getFilePath() const = 0;

    int style() const { return style_; }
    uint32_t uniqueID() const { return id_; }
    bool isFixedWidth() const { return false; }
    bool isSystemFont() const { return system_; }

  protected:
    // Joins the family of `familyMember` in the slot of its style, or starts a new family.
    FamilyTypeface(FontHost& host, int style, bool system, const FamilyTypeface* familyMember);

  private:
    friend class FontHost;
    FontHost& host_;
    int style_;
    uint32_t id_;
    bool system_;
    FamilyRec* family_ = nullptr;
};

class FileTypeface : public FamilyTypeface {
  public:
    FileTypeface(FontHost& host, int style, bool system, const FamilyTypeface* familyMember,
                 std::string path);
    VodizIva::Stream* openStream() const override;
    // The part of the path after its last '/'.
    std::string getUniqueString() const override;
    const std::string& getFilePath() const override { return path_; }

  private:
    std::string path_;
};

// Looks up typefaces for text the drawing code renders itself: a fixed list of font files
// searched in a fixed list of folders, each file a family of its own, family names matched
// case-insensitively. When none of the listed files exists (a desktop system), the CJK face
// the system's font configuration offers becomes the default family, so text still draws.
class FontHost {
  public:
    struct ListedFont {
        const char* file;
        std::vector<std::string> names;
    };

    static FontHost& instance();
    // `fallbackFile` is used only when no listed file loads; empty for none.
    FontHost(std::vector<std::string> searchPaths, std::string fallbackFile);
    ~FontHost();
    FontHost(const FontHost&) = delete;
    FontHost& operator=(const FontHost&) = delete;

    static const std::vector<ListedFont>& systemFonts();
    static const std::vector<std::string>& defaultSearchPaths();

    // The best face for the family of `familyFace`, else the family named `name`, else the
    // default family; one reference added for the caller. Null only when no font loaded at all.
    FamilyTypeface* CreateTypeface(const FamilyTypeface* familyFace, const char* name, int style);
    VodizIva::Stream* OpenStream(uint32_t fontID);
    // Length of the typeface's file path (0 for an unknown id); copies at most `length` bytes
    // of it to `path` without a terminator.
    size_t GetFileName(uint32_t fontID, char* path, size_t length, int32_t* index);
    uint32_t NextLogicalFont(uint32_t, uint32_t) { return 0; }
    void GetGammaTables(const uint8_t* tables[2]) { tables[0] = tables[1] = nullptr; }

    // The full path of a listed file: the first search folder where it exists and is not
    // empty; `out` is left as it was when none has it.
    void GetFullPathForSysFonts(std::string& out, const char* file) const;

  private:
    friend class FamilyTypeface;
    void loadSystemFonts();
    FileTypeface* loadFile(const std::string& path);
    FamilyRec* findFamily(const std::string& name) const;
    static FamilyTypeface* bestFace(const FamilyRec* family, int style);
    void attach(FamilyTypeface* face, const FamilyTypeface* familyMember);
    void detach(FamilyTypeface* face);
    FamilyTypeface* findById(uint32_t id) const;

    std::vector<std::string> searchPaths_;
    std::string fallbackFile_;
    std::recursive_mutex mutex_;
    FamilyRec* families_ = nullptr;
    std::vector<std::pair<std::string, FamilyRec*>> names_;  // lower case, sorted
    FamilyRec* defaultFamily_ = nullptr;
    FamilyTypeface* defaultTypeface_ = nullptr;
    bool loaded_ = false;
    std::vector<FamilyTypeface*> listed_;  // kept for the life of the host
    std::vector<uint32_t> fallbackIds_;
    std::atomic<uint32_t> nextId_{1};
};

}  // namespace vodiziva::engine::annotation
