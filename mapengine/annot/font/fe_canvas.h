#pragma once

#include <cstdint>

// The glyph canvas: a tiny C-style module that turns one 16-bit character into a premultiplied
// 32-bit glyph image through FreeType. Every function answers 0 for success. Misuse (null
// arguments, an engine without a face, an empty text) is reported with a log line and a
// non-zero status instead of stopping the process: a broken font must cost labels, not the map.

enum { FE_OK = 0, FE_FAIL = 1, FE_BAD_ARGUMENT = -2 };

// Allocation with size checks; a size of 0 or less gives null.
void* fe_malloc(long size);
void* fe_calloc(long size);
void fe_free(void* p);

// Pixel formats of the registry, in order.
enum { FE_BGRA_8888 = 0, FE_BGRA_4444 = 1, FE_BGR_565 = 2, FE_FORMAT_COUNT = 3 };

struct fe_pixel_ops {
    void* (*create)(int width, int height);
    void (*destroy)(void* pixels);
    void (*xfer)(const uint8_t* src, void* dst, int mode);
    void (*set_argb)(void* pixel, int a, int r, int g, int b);
    void (*set_a)(void* pixel, int v);
    void (*set_r)(void* pixel, int v);
    void (*set_g)(void* pixel, int v);
    void (*set_b)(void* pixel, int v);
    void (*set_color)(void* pixel, uint32_t color);
    int (*get_a)(const void* pixel);
    int (*get_r)(const void* pixel);
    int (*get_g)(const void* pixel);
    int (*get_b)(const void* pixel);
    uint32_t (*get_color)(const void* pixel);
    int (*get_depth_bits)();
    int (*get_depth_bytes)();
    int (*get_config)();
};

// Indexed by format number, ended by a null entry.
extern const fe_pixel_ops* const fe_pixel_ops_registry[FE_FORMAT_COUNT + 1];

struct fe_canvas {
    int width;
    int height;
    int format;
    int owns_pixels;
    void* pixels;
    const fe_pixel_ops* ops;
};

// Null for an unknown format or a size that is not positive.
fe_canvas* fe_canvas_create(int format, int width, int height);
void fe_canvas_destroy(fe_canvas* canvas);
int fe_canvas_get_width(const fe_canvas* canvas, int* out);
int fe_canvas_get_height(const fe_canvas* canvas, int* out);
int fe_canvas_get_pixels(const fe_canvas* canvas, void** out);

struct fe_engine_tag;

int fe_create(fe_engine_tag** out);
void fe_destroy(fe_engine_tag* engine);
// 1 when the old face cannot be closed or the file's face 0 cannot be opened.
int fe_create_file_face(fe_engine_tag* engine, const char* path);
int fe_has_face(const fe_engine_tag* engine);
// Size in pixels (72 dpi).
int fe_set_char_size(fe_engine_tag* engine, int size);
int fe_set_outline_width(fe_engine_tag* engine, double width);
int fe_get_line_height(fe_engine_tag* engine, int* out_line_height);
int fe_get_base_line(fe_engine_tag* engine, int* out_base_line);
int fe_measure_horizontal_text(fe_engine_tag* engine, const uint16_t* text, int text_len,
                               int* out_width, int* out_height, int* out_bearing_x,
                               int* out_bearing_y);
int fe_measure_max_horizontal_text(fe_engine_tag* engine, const uint16_t* text, int text_len,
                                   int* out_width, int* out_height);
// Draws text[0] into a new bgra_8888 canvas. `fill` and `outline` are 4 bytes R, G, B, A, not
// premultiplied; outline may be null. No canvas when the face lacks the character.
int fe_draw_one_text(fe_engine_tag* engine, const uint16_t* text, int text_len, const uint8_t* fill,
                     const uint8_t* outline, fe_canvas** out_canvas, int x, int y, int min_height,
                     int* out_width, int* out_height, int bold);
