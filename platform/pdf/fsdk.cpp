#include "platform/pdf/fsdk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include "platform/gdi.h"
#include "platform/paths.h"

struct FSCRT_FileRec {
    std::string path;
};

struct FSPDF_DocRec {
    std::unique_ptr<poppler::document> doc;
    std::unique_ptr<FSCRT_FileRec> file;
};

struct FSPDF_PageRec {
    FSPDF_DocRec* doc = nullptr;
    std::unique_ptr<poppler::page> page;
    double width = 0, height = 0;  // points, as shown
    bool parsed = false;
};

struct FSCRT_BitmapRec {
    int width = 0, height = 0, pitch = 0;
    std::unique_ptr<std::uint8_t[]> own;  // left unset: the caller fills it
    std::uint8_t* data = nullptr;
};

struct FSCRT_RendererRec {
    FSCRT_BitmapRec* bitmap = nullptr;
    HDC dc = nullptr;
};

struct FSPDF_RenderContextRec {
    FSCRT_MATRIX matrix;
    FS_DWORD flags = 0;
};

struct FSCRT_ProgressRec {
    bool render = false;
    FSPDF_PageRec* page = nullptr;
    FSCRT_RendererRec* renderer = nullptr;
    FSPDF_RenderContextRec context;
    bool done = false;
};

namespace {

template <class T>
using Registry = std::unordered_map<const T*, std::unique_ptr<T>>;

struct Library {
    std::recursive_mutex lock;
    Registry<FSCRT_FileRec> files;
    Registry<FSPDF_DocRec> docs;
    Registry<FSPDF_PageRec> pages;
    Registry<FSCRT_ProgressRec> progresses;
    Registry<FSCRT_BitmapRec> bitmaps;
    Registry<FSCRT_RendererRec> renderers;
    Registry<FSPDF_RenderContextRec> contexts;
    bool finalized = false;
    bool quiet = false;
};

Library& lib()
{
    static Library l;
    return l;
}

// poppler reports damaged files on stderr; the caller sees our results.
void silence_poppler()
{
    Library& l = lib();
    if (!l.quiet) {
        poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
        l.quiet = true;
    }
}

template <class T>
T* add(Registry<T>& reg, std::unique_ptr<T> obj)
{
    T* raw = obj.get();
    reg.emplace(raw, std::move(obj));
    return raw;
}

template <class T>
bool alive(const Registry<T>& reg, const T* obj)
{
    return obj && reg.count(obj) != 0;
}

// Releases a handle of one of the registries.
template <class T>
FS_RESULT release(Registry<T> Library::*member, const T* obj)
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    Registry<T>& reg = l.*member;
    if (!alive(reg, obj))
        return FSCRT_ERRCODE_PARAM;
    reg.erase(obj);
    return FSCRT_ERRCODE_SUCCESS;
}

// A PDF begins with "%PDF-" within its first kilobyte; anything else is
// not handed to the parser (which would scan a whole scan file for a
// cross-reference table).
FS_RESULT check_header(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return FSCRT_ERRCODE_FILE;
    char head[1024];
    const std::size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    static const char magic[] = "%PDF-";
    for (std::size_t i = 0; i + 5 <= n; ++i)
        if (std::memcmp(head + i, magic, 5) == 0)
            return FSCRT_ERRCODE_SUCCESS;
    return FSCRT_ERRCODE_FORMAT;
}

// Draws the page part that falls inside target (device pixels) through the
// context's matrix; the rows come to `put` as blue-green-red-alpha bytes.
template <class Put>
FS_RESULT render_into(const FSPDF_PageRec& page, const FSPDF_RenderContextRec& ctx, RECT target, Put put)
{
    const FSCRT_MATRIX& m = ctx.matrix;
    if (m.b != 0 || m.c != 0 || !(m.a > 0) || !(m.d < 0))
        return FSCRT_ERRCODE_PARAM;
    const double sx = m.a, sy = -static_cast<double>(m.d);
    // The page's top-left corner and size on the device.
    const long long left = std::llround(m.e);
    const long long top = std::llround(static_cast<double>(m.f) + m.d * page.height);
    const long long w = std::llround(page.width * sx), h = std::llround(page.height * sy);
    const long long x0 = std::max<long long>(left, target.left), x1 = std::min<long long>(left + w, target.right);
    const long long y0 = std::max<long long>(top, target.top), y1 = std::min<long long>(top + h, target.bottom);
    if (x0 >= x1 || y0 >= y1)
        return FSCRT_ERRCODE_FINISHED;
    if ((x1 - x0) * (y1 - y0) > (1LL << 30))
        return FSCRT_ERRCODE_OUTOFMEMORY;
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_argb32);
    renderer.set_paper_color(0xFFFFFFFFu);
    const bool aa = (ctx.flags & FSPDF_RENDERCONTEXTFLAG_ANTIALIAS) != 0;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, aa);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, aa);
    renderer.set_render_hint(poppler::page_renderer::text_hinting, false);
    poppler::image img;
    try {
        img = renderer.render_page(page.page.get(), sx * 72.0, sy * 72.0, static_cast<int>(x0 - left),
                                   static_cast<int>(y0 - top), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0));
    } catch (const std::bad_alloc&) {
        return FSCRT_ERRCODE_OUTOFMEMORY;
    }
    if (!img.is_valid())
        return FSCRT_ERRCODE_ERROR;
    const int rows = std::min<int>(img.height(), static_cast<int>(y1 - y0));
    const int cols = std::min<int>(img.width(), static_cast<int>(x1 - x0));
    put(static_cast<int>(x0), static_cast<int>(y0), cols, rows, reinterpret_cast<const std::uint8_t*>(img.const_data()),
        img.bytes_per_row());
    return FSCRT_ERRCODE_FINISHED;
}

FS_RESULT render(FSCRT_ProgressRec& p)
{
    Library& l = lib();
    if (!alive(l.pages, p.page) || !alive(l.renderers, p.renderer))
        return FSCRT_ERRCODE_PARAM;
    FSCRT_RendererRec& r = *p.renderer;
    if (r.bitmap) {
        if (!alive(l.bitmaps, r.bitmap))
            return FSCRT_ERRCODE_PARAM;
        FSCRT_BitmapRec& b = *r.bitmap;
        return render_into(*p.page, p.context, RECT{0, 0, b.width, b.height},
                           [&](int x, int y, int cols, int rows, const std::uint8_t* src, int stride) {
                               for (int row = 0; row < rows; ++row) {
                                   std::uint8_t* d = b.data + static_cast<std::size_t>(y + row) * b.pitch + x * 4;
                                   const std::uint8_t* s = src + static_cast<std::size_t>(row) * stride;
                                   std::memcpy(d, s, static_cast<std::size_t>(cols) * 4);
                                   for (int c = 0; c < cols; ++c)
                                       d[c * 4 + 3] = 0;
                               }
                           });
    }
    RECT clip{};
    if (GetClipBox(r.dc, &clip) == 0 /* ERROR */)
        return FSCRT_ERRCODE_PARAM;
    return render_into(*p.page, p.context, clip, [&](int x, int y, int cols, int rows, const std::uint8_t* src, int stride) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = stride / 4;
        info.bmiHeader.biHeight = -rows;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(r.dc, x, y, static_cast<DWORD>(cols), static_cast<DWORD>(rows), 0, 0, 0,
                          static_cast<UINT>(rows), src, &info, DIB_RGB_COLORS);
    });
}

void close_document(Library& l, FSPDF_DocRec* doc)
{
    for (auto it = l.pages.begin(); it != l.pages.end();)
        it = it->second->doc == doc ? l.pages.erase(it) : std::next(it);
    l.docs.erase(doc);
}

}  // namespace

// ---- Strings -----------------------------------------------------------------------

FS_RESULT FSCRT_BStr_Init(FSCRT_BSTR* str)
{
    if (!str)
        return FSCRT_ERRCODE_PARAM;
    str->str = nullptr;
    str->len = 0;
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSCRT_BStr_Set(FSCRT_BSTR* str, const char* text, FS_DWORD len)
{
    if (!str || (!text && len))
        return FSCRT_ERRCODE_PARAM;
    char* copy = new (std::nothrow) char[len + 1];
    if (!copy)
        return FSCRT_ERRCODE_OUTOFMEMORY;
    if (len)
        std::memcpy(copy, text, len);
    copy[len] = '\0';
    delete[] str->str;
    str->str = copy;
    str->len = len;
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSCRT_BStr_Clear(FSCRT_BSTR* str)
{
    if (!str)
        return FSCRT_ERRCODE_PARAM;
    delete[] str->str;
    str->str = nullptr;
    str->len = 0;
    return FSCRT_ERRCODE_SUCCESS;
}

// ---- Files and documents -------------------------------------------------------------

FS_RESULT FSCRT_File_CreateFromFileName(const FSCRT_BSTR* path, FS_DWORD mode, FSCRT_FILE* file)
{
    if (file)
        *file = nullptr;
    if (!path || !path->str || !path->len || !file || mode != 1)
        return FSCRT_ERRCODE_PARAM;
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    auto rec = std::make_unique<FSCRT_FileRec>();
    rec->path = resolve_ci(std::string(path->str, path->len));
    *file = add(l.files, std::move(rec));
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSPDF_Doc_StartLoad(FSCRT_FILE file, const FSCRT_BSTR* password, FSCRT_DOCUMENT* document, FS_DWORD)
{
    if (document)
        *document = nullptr;
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.files, file) || !document)
        return FSCRT_ERRCODE_PARAM;
    auto node = l.files.extract(file);
    std::unique_ptr<FSCRT_FileRec> owned = std::move(node.mapped());
    if (l.finalized)
        return FSCRT_ERRCODE_FINALIZED;
    if (FS_RESULT r = check_header(owned->path); r != FSCRT_ERRCODE_SUCCESS)
        return r;
    silence_poppler();
    const std::string pw = password && password->str ? std::string(password->str, password->len) : std::string();
    std::unique_ptr<poppler::document> doc;
    try {
        doc.reset(poppler::document::load_from_file(owned->path, pw, pw));
    } catch (const std::bad_alloc&) {
        return FSCRT_ERRCODE_OUTOFMEMORY;
    }
    if (!doc)
        return FSCRT_ERRCODE_FORMAT;
    if (doc->is_locked())
        return FSCRT_ERRCODE_PASSWORD;
    auto rec = std::make_unique<FSPDF_DocRec>();
    rec->doc = std::move(doc);
    rec->file = std::move(owned);
    *document = add(l.docs, std::move(rec));
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSPDF_Doc_CountPages(FSCRT_DOCUMENT document, FS_INT32* count)
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.docs, document) || !count)
        return FSCRT_ERRCODE_PARAM;
    *count = document->doc->pages();
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSPDF_Doc_GetPage(FSCRT_DOCUMENT document, FS_INT32 index, FSCRT_PAGE* page)
{
    if (page)
        *page = nullptr;
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.docs, document) || !page)
        return FSCRT_ERRCODE_PARAM;
    if (index < 0 || index >= document->doc->pages())
        return FSCRT_ERRCODE_NOTFOUND;
    auto rec = std::make_unique<FSPDF_PageRec>();
    rec->doc = document;
    rec->page.reset(document->doc->create_page(index));
    if (!rec->page)
        return FSCRT_ERRCODE_FORMAT;
    *page = add(l.pages, std::move(rec));
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSPDF_Doc_Close(FSCRT_DOCUMENT document)
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.docs, document))
        return FSCRT_ERRCODE_PARAM;
    close_document(l, document);
    return FSCRT_ERRCODE_SUCCESS;
}

// ---- Pages ---------------------------------------------------------------------------

FS_RESULT FSPDF_Page_StartParse(FSCRT_PAGE page, FS_DWORD, FSCRT_PROGRESS* progress)
{
    if (progress)
        *progress = nullptr;
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.pages, page) || !progress)
        return FSCRT_ERRCODE_PARAM;
    // The crop box as shown: a quarter turn swaps its sides.
    const poppler::rectf box = page->page->page_rect(poppler::crop_box);
    const auto o = page->page->orientation();
    const bool turned = o == poppler::page::landscape || o == poppler::page::seascape;
    page->width = turned ? box.height() : box.width();
    page->height = turned ? box.width() : box.height();
    if (!(page->width > 0) || !(page->height > 0))
        return FSCRT_ERRCODE_FORMAT;
    page->parsed = true;
    return FSCRT_ERRCODE_FINISHED;
}

FS_RESULT FSPDF_Page_GetSize(FSCRT_PAGE page, FS_FLOAT* width, FS_FLOAT* height)
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.pages, page) || !width || !height)
        return FSCRT_ERRCODE_PARAM;
    if (!page->parsed)
        return FSCRT_ERRCODE_NOTPARSED;
    *width = static_cast<FS_FLOAT>(page->width);
    *height = static_cast<FS_FLOAT>(page->height);
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSPDF_Page_GetMatrix(FSCRT_PAGE page, FS_INT32 x, FS_INT32 y, FS_INT32 width, FS_INT32 height,
                               FS_INT32 rotate, FSCRT_MATRIX* matrix)
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.pages, page) || !matrix || rotate != 0 || width <= 0 || height <= 0)
        return FSCRT_ERRCODE_PARAM;
    if (!page->parsed)
        return FSCRT_ERRCODE_NOTPARSED;
    matrix->a = static_cast<FS_FLOAT>(width / page->width);
    matrix->b = 0;
    matrix->c = 0;
    matrix->d = static_cast<FS_FLOAT>(-height / page->height);
    matrix->e = static_cast<FS_FLOAT>(x);
    matrix->f = static_cast<FS_FLOAT>(y + height);
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSPDF_Page_Clear(FSCRT_PAGE page) { return release(&Library::pages, page); }

// ---- Progress -------------------------------------------------------------------------

FS_RESULT FSCRT_Progress_Continue(FSCRT_PROGRESS progress, FSCRT_PAUSEHANDLER* pause)
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.progresses, progress))
        return FSCRT_ERRCODE_PARAM;
    if (progress->done)
        return FSCRT_ERRCODE_FINISHED;
    if (pause && pause->need_to_pause_now && pause->need_to_pause_now(pause))
        return FSCRT_ERRCODE_PAUSED;
    const FS_RESULT r = render(*progress);
    if (r == FSCRT_ERRCODE_FINISHED)
        progress->done = true;
    return r;
}

FS_RESULT FSCRT_Progress_Release(FSCRT_PROGRESS progress) { return release(&Library::progresses, progress); }

// ---- Bitmaps -------------------------------------------------------------------------

FS_RESULT FSCRT_Bitmap_Create(FS_INT32 width, FS_INT32 height, FS_INT32 format, void* buffer, FS_INT32 pitch,
                              FSCRT_BITMAP* bitmap)
{
    if (bitmap)
        *bitmap = nullptr;
    if (!bitmap || width <= 0 || height <= 0 || format != FSCRT_BITMAPFORMAT_32BPP_BGRx)
        return FSCRT_ERRCODE_PARAM;
    if (buffer && pitch < width * 4LL)
        return FSCRT_ERRCODE_PARAM;
    const unsigned long long bytes = 4ULL * static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height);
    if (!buffer && bytes > (1ULL << 32))
        return FSCRT_ERRCODE_OUTOFMEMORY;
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    auto rec = std::make_unique<FSCRT_BitmapRec>();
    rec->width = width;
    rec->height = height;
    if (buffer) {
        rec->pitch = pitch;
        rec->data = static_cast<std::uint8_t*>(buffer);
    } else {
        rec->own.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)]);
        if (!rec->own)
            return FSCRT_ERRCODE_OUTOFMEMORY;
        rec->pitch = width * 4;
        rec->data = rec->own.get();
    }
    *bitmap = add(l.bitmaps, std::move(rec));
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSCRT_Bitmap_FillRect(FSCRT_BITMAP bitmap, FS_ARGB colour, const FSCRT_RECT* rect)
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.bitmaps, bitmap))
        return FSCRT_ERRCODE_PARAM;
    FSCRT_RECT r{0, 0, bitmap->width, bitmap->height};
    if (rect) {
        r.left = std::max(rect->left, 0);
        r.top = std::max(rect->top, 0);
        r.right = std::min(rect->right, bitmap->width);
        r.bottom = std::min(rect->bottom, bitmap->height);
    }
    const std::uint8_t px[4] = {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                                static_cast<std::uint8_t>(colour >> 16), 0};
    for (int y = r.top; y < r.bottom; ++y) {
        std::uint8_t* row = bitmap->data + static_cast<std::size_t>(y) * bitmap->pitch;
        for (int x = r.left; x < r.right; ++x)
            std::memcpy(row + x * 4, px, 4);
    }
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSCRT_Bitmap_GetLineBuffer(FSCRT_BITMAP bitmap, FS_INT32 line, std::uint8_t** buffer)
{
    if (buffer)
        *buffer = nullptr;
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.bitmaps, bitmap) || !buffer || line < 0 || line >= bitmap->height)
        return FSCRT_ERRCODE_PARAM;
    *buffer = bitmap->data + static_cast<std::size_t>(line) * bitmap->pitch;
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSCRT_Bitmap_Release(FSCRT_BITMAP bitmap) { return release(&Library::bitmaps, bitmap); }

// ---- Rendering -----------------------------------------------------------------------

FS_RESULT FSCRT_Renderer_CreateOnBitmap(FSCRT_BITMAP bitmap, FSCRT_RENDERER* renderer)
{
    if (renderer)
        *renderer = nullptr;
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.bitmaps, bitmap) || !renderer)
        return FSCRT_ERRCODE_PARAM;
    auto rec = std::make_unique<FSCRT_RendererRec>();
    rec->bitmap = bitmap;
    *renderer = add(l.renderers, std::move(rec));
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSCRT_Renderer_CreateOnWindowsDC(HDC dc, FSCRT_RENDERER* renderer)
{
    if (renderer)
        *renderer = nullptr;
    if (!dc || !renderer)
        return FSCRT_ERRCODE_PARAM;
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    auto rec = std::make_unique<FSCRT_RendererRec>();
    rec->dc = dc;
    *renderer = add(l.renderers, std::move(rec));
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSCRT_Renderer_Release(FSCRT_RENDERER renderer) { return release(&Library::renderers, renderer); }

FS_RESULT FSPDF_RenderContext_Create(FSPDF_RENDERCONTEXT* context)
{
    if (!context)
        return FSCRT_ERRCODE_PARAM;
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    *context = add(l.contexts, std::make_unique<FSPDF_RenderContextRec>());
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSPDF_RenderContext_SetMatrix(FSPDF_RENDERCONTEXT context, const FSCRT_MATRIX* matrix)
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.contexts, context) || !matrix)
        return FSCRT_ERRCODE_PARAM;
    context->matrix = *matrix;
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSPDF_RenderContext_SetFlags(FSPDF_RENDERCONTEXT context, FS_DWORD flags)
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.contexts, context))
        return FSCRT_ERRCODE_PARAM;
    context->flags = flags;
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSPDF_RenderContext_StartPage(FSPDF_RENDERCONTEXT context, FSCRT_RENDERER renderer, FSCRT_PAGE page,
                                        FS_DWORD, FSCRT_PROGRESS* progress)
{
    if (progress)
        *progress = nullptr;
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.contexts, context) || !alive(l.renderers, renderer) || !alive(l.pages, page) || !progress)
        return FSCRT_ERRCODE_PARAM;
    if (!page->parsed)
        return FSCRT_ERRCODE_NOTPARSED;
    auto rec = std::make_unique<FSCRT_ProgressRec>();
    rec->render = true;
    rec->page = page;
    rec->renderer = renderer;
    rec->context = *context;
    *progress = add(l.progresses, std::move(rec));
    return FSCRT_ERRCODE_TOBECONTINUED;
}

FS_RESULT FSPDF_RenderContext_Release(FSPDF_RENDERCONTEXT context) { return release(&Library::contexts, context); }

// ---- Exit ----------------------------------------------------------------------------

FS_RESULT FSCRT_PDFModule_Finalize()
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    l.progresses.clear();
    l.pages.clear();
    l.docs.clear();
    l.finalized = true;
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSCRT_Library_DestroyMgr()
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    l.progresses.clear();
    l.renderers.clear();
    l.contexts.clear();
    l.bitmaps.clear();
    l.pages.clear();
    l.docs.clear();
    l.files.clear();
    l.finalized = false;
    return FSCRT_ERRCODE_SUCCESS;
}

namespace pdfsdk {
int live_handles()
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    return static_cast<int>(l.files.size() + l.docs.size() + l.pages.size() + l.progresses.size() + l.bitmaps.size() +
                            l.renderers.size() + l.contexts.size());
}
}  // namespace pdfsdk
