#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "mapengine/annot/font/fe_canvas.h"
#include "mapengine/utility/utils/Logger.h"
#include "platform/gfx/FontFile.h"

struct fe_engine_tag {
    FT_Library library;
    FT_Face face;
    double ow;
    // The font file the face reads, mapped once for the process (the interface's text reads
    // the same pages); held while the face is open.
    std::shared_ptr<const gfx::FontFile>* file;
};

namespace {

const char* kTag = "fe_raster";

// Checks that would otherwise stop the process: report the failed expression and refuse.
bool check(bool ok, const char* function, const char* expression) {
    if (!ok) zedor::utils::logger::error(kTag, std::string(function) + ": " + expression);
    return ok;
}

bool hasFace(const fe_engine_tag* me) {
    return me != nullptr && me->face != nullptr;
}

// The one raster record the span callback writes through. Drawing is serialised by its mutex,
// so a second thread drawing glyphs waits instead of scribbling into the first one's canvas.
struct RasterParam {
    fe_canvas* canvas = nullptr;
    int width = 0;
    int height = 0;
    const uint8_t* fill = nullptr;
    const uint8_t* outline = nullptr;
    int x = 0;
    int y = 0;
    int outlinePass = 0;
    uint32_t outlineTable[256] = {};
    uint32_t fillTable[256] = {};
};

RasterParam g_param;
std::mutex g_paramMutex;

// Premultiplied colours by coverage, in the colour's byte order with the scaled alpha last.
void calcColorTable(RasterParam& p) {
    const uint8_t* color = p.outlinePass ? p.outline : p.fill;
    uint32_t* table = p.outlinePass ? p.outlineTable : p.fillTable;
    for (int c = 0; c < 256; ++c) {
        int a = (color[3] * c) >> 8;
        uint8_t entry[4] = {uint8_t((color[0] * a) >> 8), uint8_t((color[1] * a) >> 8),
                            uint8_t((color[2] * a) >> 8), uint8_t(a)};
        std::memcpy(&table[c], entry, 4);
    }
}

void rasterCallback(int y, int count, const FT_Span* spans, void* user) {
    auto* p = static_cast<RasterParam*>(user);
    int row = p->y - y - 1;
    if (row < 0 || row >= p->height) return;
    auto* pixels = static_cast<uint32_t*>(p->canvas->pixels) + size_t(row) * p->width;
    const uint32_t* table = p->outlinePass ? p->outlineTable : p->fillTable;
    for (int i = 0; i < count; ++i) {
        int first = p->x + spans[i].x;
        int last = first + spans[i].len;
        first = std::max(first, 0);
        last = std::min(last, p->width);
        uint32_t value = table[spans[i].coverage];
        for (int x = first; x < last; ++x) pixels[x] = value;
    }
}

void renderSpans(FT_Library library, FT_Outline* outline, RasterParam* p) {
    FT_Raster_Params params;
    std::memset(&params, 0, sizeof(params));
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
    params.gray_spans = rasterCallback;
    params.user = p;
    FT_Outline_Render(library, outline, &params);
}

}  // namespace

int fe_create(fe_engine_tag** out) {
    if (!check(out != nullptr, "fe_create", "((void*)0) != out")) return FE_BAD_ARGUMENT;
    auto* me = static_cast<fe_engine_tag*>(fe_calloc(sizeof(fe_engine_tag)));
    if (me == nullptr || FT_Init_FreeType(&me->library) != 0) {
        fe_free(me);
        *out = nullptr;
        return -1;
    }
    *out = me;
    return FE_OK;
}

void fe_destroy(fe_engine_tag* me) {
    if (me == nullptr) return;
    if (me->face != nullptr) FT_Done_Face(me->face);
    delete me->file;
    FT_Done_FreeType(me->library);
    fe_free(me);
}

int fe_create_file_face(fe_engine_tag* me, const char* path) {
    if (!check(me != nullptr && path != nullptr, "fe_create_file_face",
               "((void*)0) != me && ((void*)0) != path"))
        return FE_BAD_ARGUMENT;
    if (me->face != nullptr) {
        FT_Error error = FT_Done_Face(me->face);
        me->face = nullptr;
        if (error != 0) return FE_FAIL;
    }
    delete me->file;
    me->file = nullptr;
    std::shared_ptr<const gfx::FontFile> file = gfx::FontFile::open(path);
    if (file == nullptr ||
        FT_New_Memory_Face(me->library, file->data(), FT_Long(file->size()), 0, &me->face) != 0) {
        me->face = nullptr;
        return FE_FAIL;
    }
    me->file = new std::shared_ptr<const gfx::FontFile>(std::move(file));
    return FE_OK;
}

int fe_has_face(const fe_engine_tag* me) {
    return hasFace(me) ? 1 : 0;
}

int fe_set_char_size(fe_engine_tag* me, int size) {
    if (!check(hasFace(me), "fe_set_char_size", "((void*)0) != me && ((void*)0) != me->face") ||
        !check(size > 0, "fe_set_char_size", "0 < size"))
        return FE_BAD_ARGUMENT;
    return FT_Set_Char_Size(me->face, FT_F26Dot6(size) * 64, FT_F26Dot6(size) * 64, 72, 72);
}

int fe_set_outline_width(fe_engine_tag* me, double width) {
    if (!check(me != nullptr, "fe_set_outline_width", "((void*)0) != me")) return FE_BAD_ARGUMENT;
    me->ow = width;
    return FE_OK;
}

int fe_get_line_height(fe_engine_tag* me, int* out) {
    if (!check(hasFace(me) && out != nullptr, "fe_get_line_height",
               "((void*)0) != me && ((void*)0) != me->face"))
        return FE_BAD_ARGUMENT;
    *out = int(double(me->face->size->metrics.height >> 6) + 2 * me->ow);
    return FE_OK;
}

int fe_get_base_line(fe_engine_tag* me, int* out) {
    if (!check(hasFace(me) && out != nullptr, "fe_get_base_line",
               "((void*)0) != me && ((void*)0) != me->face"))
        return FE_BAD_ARGUMENT;
    const FT_Size_Metrics& m = me->face->size->metrics;
    *out = int(me->ow + double((m.height - m.ascender) >> 6));
    return FE_OK;
}

int fe_measure_horizontal_text(fe_engine_tag* me, const uint16_t* text, int text_len,
                               int* out_width, int* out_height, int* out_bearing_x,
                               int* out_bearing_y) {
    if (!check(
            hasFace(me) && text != nullptr && text_len > 0 && out_width != nullptr &&
                out_height != nullptr && out_bearing_x != nullptr && out_bearing_y != nullptr,
            "fe_measure_horizontal_text",
            "((void*)0) != me && ((void*)0) != me->face && ((void*)0) != text && 0 < text_len && "
            "((void*)0) != out_width"))
        return FE_BAD_ARGUMENT;
    int width = 0;
    long height = 0, bearingX = 0, bearingY = 0;
    for (int i = 0; i < text_len; ++i) {
        FT_UInt index = FT_Get_Char_Index(me->face, text[i]);
        if (FT_Load_Glyph(me->face, index,
                          FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM) != 0)
            return FE_FAIL;
        const FT_GlyphSlot slot = me->face->glyph;
        width = int(width + 2 * me->ow + double(slot->advance.x >> 6));
        height = std::max(height, long(slot->metrics.height >> 6));
        bearingX = std::max(bearingX, long(slot->metrics.horiBearingX >> 6));
        bearingY = std::max(bearingY, long(slot->metrics.horiBearingY >> 6));
    }
    *out_width = width;
    *out_height = int(2 * me->ow + double(height));
    *out_bearing_x = int(bearingX);
    *out_bearing_y = int(bearingY);
    return FE_OK;
}

int fe_measure_max_horizontal_text(fe_engine_tag* me, const uint16_t* text, int text_len,
                                   int* out_width, int* out_height) {
    if (!check(hasFace(me) && text != nullptr && text_len > 0 && out_width != nullptr &&
                   out_height != nullptr,
               "fe_measure_max_horizontal_text",
               "((void*)0) != me && ((void*)0) != me->face && ((void*)0) != text && 0 < text_len"))
        return FE_BAD_ARGUMENT;
    const FT_Size_Metrics& m = me->face->size->metrics;
    *out_width = int(text_len * (m.max_advance >> 6));
    *out_height = int(2 * me->ow + double(m.height >> 6));
    return FE_OK;
}

int fe_draw_one_text(fe_engine_tag* me, const uint16_t* text, int text_len, const uint8_t* fill,
                     const uint8_t* outline, fe_canvas** out_canvas, int x, int y, int min_height,
                     int* out_width, int* out_height, int bold) {
    if (!check(hasFace(me) && text != nullptr && text_len > 0 && out_canvas != nullptr &&
                   out_width != nullptr && out_height != nullptr,
               "fe_draw_one_text",
               "((void*)0) != me && ((void*)0) != me->face && ((void*)0) != text && 0 < text_len"))
        return FE_BAD_ARGUMENT;
    FT_UInt index = FT_Get_Char_Index(me->face, text[0]);
    if (index == 0) return FE_FAIL;
    FT_Error error = FT_Load_Glyph(me->face, index, FT_LOAD_NO_BITMAP);
    if (error != 0) return error;
    FT_GlyphSlot slot = me->face->glyph;
    const double ow = me->ow;
    int width = int(2 * ow + double(slot->advance.x >> 6));
    long gh = slot->metrics.height >> 6;
    if (gh < 0) gh = 0;
    int height = std::max(int(2 * ow + double(gh)), min_height);
    *out_width = width;
    *out_height = height;
    if (width < 1 || height < 1) return error;
    fe_canvas* canvas = fe_canvas_create(FE_BGRA_8888, width, height);
    if (canvas == nullptr) return FE_FAIL;
    *out_canvas = canvas;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return error;

    std::lock_guard<std::mutex> lock(g_paramMutex);
    g_param.canvas = canvas;
    g_param.width = width;
    g_param.height = height;
    g_param.fill = fill;
    g_param.outline = outline;
    if (2 * ow > 0 && outline != nullptr) {
        FT_Glyph glyph = nullptr;
        error = FT_Get_Glyph(slot, &glyph);
        if (error == 0) {
            g_param.x = int(int(x + ow) - 2 * ow);
            g_param.y = int(2 * ow + int(y + ow));
            g_param.outlinePass = 1;
            calcColorTable(g_param);
            if (glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                FT_Outline* o = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
                error = FT_Outline_Embolden(o, FT_Pos(2 * ow * (bold ? 140 : 128)));
                renderSpans(me->library, o, &g_param);
            }
            FT_Done_Glyph(glyph);
        }
    }
    if (fill != nullptr) {
        g_param.x = int(x + ow);
        g_param.y = int(y + ow);
        g_param.outlinePass = 0;
        calcColorTable(g_param);
        if (bold) FT_GlyphSlot_Embolden(slot);
        renderSpans(me->library, &slot->outline, &g_param);
    }
    g_param.canvas = nullptr;
    return error;
}
