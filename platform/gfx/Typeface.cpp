#include "platform/gfx/Typeface.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

#include "platform/gfx/FontFile.h"
#include "platform/gfx/TypefaceImpl.h"

namespace gfx {

namespace {
// Sizes in use are few (style sizes); beyond this the cache starts over.
constexpr size_t kMaxCachedSizes = 64;
}  // namespace

Typeface::Impl::~Impl() {
    for (auto& [size, font] : scaled) cairo_scaled_font_destroy(font);
    if (face) cairo_font_face_destroy(face);
}

cairo_scaled_font_t* Typeface::Impl::at(float size) const {
    // A NaN key would poison the ordered cache for every size after it.
    if (!(size > 0) || !std::isfinite(size)) return nullptr;
    std::lock_guard lock(mutex);
    auto it = scaled.find(size);
    if (it != scaled.end()) return it->second;
    if (scaled.size() >= kMaxCachedSizes) {
        for (auto& [s, font] : scaled) cairo_scaled_font_destroy(font);
        scaled.clear();
    }
    cairo_matrix_t fontMatrix, ctm;
    cairo_matrix_init_scale(&fontMatrix, size, size);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* options = cairo_font_options_create();
    // Unhinted outlines and advances: text measures the same at every position and scale.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_scaled_font_t* font = cairo_scaled_font_create(face, &fontMatrix, &ctm, options);
    cairo_font_options_destroy(options);
    if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) {
        cairo_scaled_font_destroy(font);
        return nullptr;
    }
    scaled.emplace(size, font);
    return font;
}

Typeface::Typeface(std::string file, int index, std::unique_ptr<Impl> impl)
    : file_(std::move(file)), index_(index), impl_(std::move(impl)) {}

Typeface::~Typeface() = default;

namespace {

// What a Cairo face drawn from a shared font file holds: FreeType's face on the mapping, its
// library, and the mapping itself, let go together when Cairo lets the face go.
struct SharedFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::shared_ptr<const FontFile> file;
    ~SharedFace() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

const cairo_user_data_key_t kSharedFaceKey{};

}  // namespace

std::shared_ptr<Typeface> Typeface::fromFile(const std::string& path, int index) {
    auto shared = std::make_unique<SharedFace>();
    shared->file = FontFile::open(path);
    if (!shared->file || FT_Init_FreeType(&shared->library) != 0) return nullptr;
    if (FT_New_Memory_Face(shared->library, shared->file->data(), FT_Long(shared->file->size()),
                           index, &shared->face) != 0) {
        shared->face = nullptr;
        return nullptr;
    }
    // As Cairo reads a face it opens itself: outlines only, never the embedded bitmaps.
    auto impl = std::make_unique<Impl>();
    impl->face = cairo_ft_font_face_create_for_ft_face(shared->face, FT_LOAD_NO_BITMAP);
    if (cairo_font_face_status(impl->face) != CAIRO_STATUS_SUCCESS) return nullptr;
    if (cairo_font_face_set_user_data(impl->face, &kSharedFaceKey, shared.get(), [](void* p) {
            delete static_cast<SharedFace*>(p);
        }) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    shared.release();
    return std::shared_ptr<Typeface>(new Typeface(path, index, std::move(impl)));
}

FontMetrics Typeface::metrics(float size) const {
    cairo_scaled_font_t* font = impl_->at(size);
    if (!font) return {};
    cairo_font_extents_t e;
    cairo_scaled_font_extents(font, &e);
    return {float(e.ascent), float(e.descent), float(e.height)};
}

GlyphRun Typeface::layout(std::string_view utf8, float size) const {
    GlyphRun run;
    if (utf8.empty()) return run;
    cairo_scaled_font_t* font = impl_->at(size);
    if (!font) return run;
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8.data(), int(utf8.size()), &glyphs, &count,
                                         nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS) {
        return run;
    }
    run.glyphs.reserve(count);
    for (int i = 0; i < count; ++i) {
        cairo_text_extents_t e;
        cairo_scaled_font_glyph_extents(font, &glyphs[i], 1, &e);
        run.glyphs.push_back(glyphs[i].index);
        run.x.push_back(run.width);
        run.advances.push_back(float(e.x_advance));
        run.width += float(e.x_advance);
    }
    cairo_glyph_free(glyphs);
    return run;
}

Rect Typeface::inkBounds(std::string_view utf8, float size) const {
    cairo_scaled_font_t* font = impl_->at(size);
    if (!font) return {};
    cairo_text_extents_t e{};
    cairo_scaled_font_text_extents(font, std::string(utf8).c_str(), &e);
    return Rect::xywh(float(e.x_bearing), float(e.y_bearing), float(e.width), float(e.height));
}

bool Typeface::hasGlyph(char32_t codePoint) const {
    cairo_scaled_font_t* font = impl_->at(16);
    if (!font) return false;
    FT_Face face = cairo_ft_scaled_font_lock_face(font);
    if (!face) return false;
    const bool has = FT_Get_Char_Index(face, FT_ULong(codePoint)) != 0;
    cairo_ft_scaled_font_unlock_face(font);
    return has;
}

}  // namespace gfx
