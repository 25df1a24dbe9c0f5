#pragma once
// The plan image read through the image library (JPEG and the other
// library types) or from a PDF page: one RGB picture laid under the plan.
// At most one plan image is loaded at a time: this one or the program's
// own bilevel image (annotations/planrec.h).
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>
#include "planview/bars/imagetypes.h"
#include "platform/gdi.h"
#include "platform/win32.h"

// The allocator of a picture's bytes: a resize leaves the new bytes as
// they are rather than zeroing them, so that a page drawn by another
// process is received straight into memory nobody touched before (the
// page is not held twice while it arrives).
template <class T>
struct PlanPixelAllocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = PlanPixelAllocator<U>;
    };
    PlanPixelAllocator() = default;
    template <class U>
    PlanPixelAllocator(const PlanPixelAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const PlanPixelAllocator<U>&) const noexcept
    {
        return true;
    }
};
using PLAN_PIXELS = std::vector<std::uint8_t, PlanPixelAllocator<std::uint8_t>>;

struct PLANIMG_REC {
    std::int32_t loaded = 0;
    std::int32_t multi_page = 0;
    std::int32_t orientation_normal = 1;
    std::int32_t invert_colors = 0;
    std::int32_t page_choice = 0;
    std::int32_t stretch_mode = 3;
    std::int32_t page = 1;
    std::int32_t width = 0;
    std::int32_t height = 0;
    double x_dpi = 0.0;
    double y_dpi = 0.0;
    double offset_x = 100.0;
    double offset_y = 100.0;
    double scale_factor = 1.0;
    double rotation_angle = 0.0;
    std::string name;
    PLAN_PIXELS pixels;  // RGB, 3 bytes a pixel, rows top-down
};

// ---- The record ----
int image_isloaded();
// 1 and a copy of the record (without its pixels), 0 when none is loaded.
int image_getstate(PLANIMG_REC* out);

// ---- Loading and changing ----
int image_open(HWND parent, const char* path, double scale_factor, int page_choice, int page);
int image_pdf_load(const char* path, double scale_factor, int page);
int pdf_probe(const char* path);
int plan_islibrarytype(const char* path);
int image_rotate(double angle);
int image_setprops(HWND parent, double scale_factor, double rotation, int invert_colors, int page);
int image_rescale(double previous_scale);
int image_setoffsets(double x, double y);
int image_moveby(double dx, double dy);
void image_close();
int planpage_choose(HWND parent, int* page, int guard);

// ---- Extents and drawing ----
int image_getextents(double* xmax, double* ymax, double* xmin, double* ymin);
int image_draw(HDC dc);
int image_draw_unscaled(HDC dc, int x, int y);

// ---- Pictures for logos, previews and quotes (the image-type combos are in
// planview/bars/imagetypes.h) ----
int image_read(const char* path, HDC dc, HBITMAP* out);

// ---- Exit ----
void image_shutdown();
void pdf_shutdown();
