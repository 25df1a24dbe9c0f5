#pragma once
// The PDF library: documents opened, pages measured and rasterised through
// opaque handles, in the calling convention the plan image uses (results
// 0 for success, negative codes for failures, progress statuses 1 to 3).
// Behind it stands poppler: its C++ interface reads documents and pages,
// and its core draws each page in a process of its own, the drawing
// program "vantrel-pdfpage" (see pdfsdk::set_drawing_limits and
// pdfsdk::drawing_program), anti-aliased the way pdftoppm renders.
//
// Handles are plain pointers the library owns: each is released by its own
// call (a document by FSPDF_Doc_Close, which also releases its pages and
// the file object it was loaded from; a page by FSPDF_Page_Clear).
//
// Page space is the page as a viewer shows it (its /Rotate applied): points
// (1/72 inch), origin at the lower-left corner of the crop box, y upwards.
// Device space is pixels, y downwards.
#include <cstdint>
#include <string>

#include "platform/win32.h"

using FS_RESULT = std::int32_t;
using FS_INT32 = std::int32_t;
using FS_DWORD = std::uint32_t;
using FS_FLOAT = float;
using FS_ARGB = std::uint32_t;  // 0xAARRGGBB

// Results.
inline constexpr FS_RESULT FSCRT_ERRCODE_SUCCESS = 0;
inline constexpr FS_RESULT FSCRT_ERRCODE_TOBECONTINUED = 1;  // call FSCRT_Progress_Continue again
inline constexpr FS_RESULT FSCRT_ERRCODE_FINISHED = 2;
inline constexpr FS_RESULT FSCRT_ERRCODE_PAUSED = 3;         // the caller's pause asked to stop for now
inline constexpr FS_RESULT FSCRT_ERRCODE_ERROR = -1;
inline constexpr FS_RESULT FSCRT_ERRCODE_PARAM = -2;
inline constexpr FS_RESULT FSCRT_ERRCODE_FILE = -3;          // missing or unreadable file
inline constexpr FS_RESULT FSCRT_ERRCODE_FORMAT = -4;        // not a PDF, or damaged past repair
inline constexpr FS_RESULT FSCRT_ERRCODE_PASSWORD = -5;      // encrypted, the password does not open it
inline constexpr FS_RESULT FSCRT_ERRCODE_OUTOFMEMORY = -6;
inline constexpr FS_RESULT FSCRT_ERRCODE_NOTFOUND = -7;      // page index outside the document
inline constexpr FS_RESULT FSCRT_ERRCODE_NOTPARSED = -8;     // a page rendered before its parse finished
inline constexpr FS_RESULT FSCRT_ERRCODE_FINALIZED = -9;     // the module was finalised
inline constexpr FS_RESULT FSCRT_ERRCODE_UNDECRYPTABLE = -10; // opened, but its content does not decrypt

// Bitmap formats, rows top-down: 3 is 4 bytes a pixel, blue, green, red,
// unused; 1 is 3 bytes a pixel, red, green, blue (a picture kept as it is
// drawn, without a second copy).
inline constexpr FS_INT32 FSCRT_BITMAPFORMAT_24BPP_RGB = 1;
inline constexpr FS_INT32 FSCRT_BITMAPFORMAT_32BPP_BGRx = 3;

// Render flags: 1 anti-aliases lines, fills and text.
inline constexpr FS_DWORD FSPDF_RENDERCONTEXTFLAG_ANTIALIAS = 1;

struct FSCRT_BSTR {
    char* str = nullptr;
    FS_DWORD len = 0;
};

// device x = a * x + c * y + e; device y = b * x + d * y + f.
struct FSCRT_MATRIX {
    FS_FLOAT a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

struct FSCRT_RECT {
    FS_INT32 left = 0, top = 0, right = 0, bottom = 0;
};

// Asked between the steps of a progressive operation; nonzero pauses it
// (FSCRT_ERRCODE_PAUSED) until Continue is called again.
struct FSCRT_PAUSEHANDLER {
    void* client = nullptr;
    int (*need_to_pause_now)(FSCRT_PAUSEHANDLER* handler) = nullptr;
};

struct FSCRT_FileRec;
struct FSPDF_DocRec;
struct FSPDF_PageRec;
struct FSCRT_ProgressRec;
struct FSCRT_BitmapRec;
struct FSCRT_RendererRec;
struct FSPDF_RenderContextRec;
using FSCRT_FILE = FSCRT_FileRec*;
using FSCRT_DOCUMENT = FSPDF_DocRec*;
using FSCRT_PAGE = FSPDF_PageRec*;
using FSCRT_PROGRESS = FSCRT_ProgressRec*;
using FSCRT_BITMAP = FSCRT_BitmapRec*;
using FSCRT_RENDERER = FSCRT_RendererRec*;
using FSPDF_RENDERCONTEXT = FSPDF_RenderContextRec*;

// ---- Strings ----
FS_RESULT FSCRT_BStr_Init(FSCRT_BSTR* str);
// Copies len bytes of text (a terminating zero is kept after them).
FS_RESULT FSCRT_BStr_Set(FSCRT_BSTR* str, const char* text, FS_DWORD len);
FS_RESULT FSCRT_BStr_Clear(FSCRT_BSTR* str);

// ---- Files and documents ----
// A file object for a path (UTF-8 or the native bytes); mode 1 reads. The
// file is opened only when a document is loaded from it.
FS_RESULT FSCRT_File_CreateFromFileName(const FSCRT_BSTR* path, FS_DWORD mode, FSCRT_FILE* file);
// Loads the whole document. password may be null. The document takes the
// file object over (on failure the file object is released).
FS_RESULT FSPDF_Doc_StartLoad(FSCRT_FILE file, const FSCRT_BSTR* password, FSCRT_DOCUMENT* document,
                              FS_DWORD flags);
FS_RESULT FSPDF_Doc_CountPages(FSCRT_DOCUMENT document, FS_INT32* count);
FS_RESULT FSPDF_Doc_GetPage(FSCRT_DOCUMENT document, FS_INT32 index, FSCRT_PAGE* page);
FS_RESULT FSPDF_Doc_Close(FSCRT_DOCUMENT document);

// ---- Pages ----
// Starts reading the page's content: FSCRT_ERRCODE_FINISHED when done at
// once (*progress null), else a progress to continue.
FS_RESULT FSPDF_Page_StartParse(FSCRT_PAGE page, FS_DWORD flags, FSCRT_PROGRESS* progress);
FS_RESULT FSPDF_Page_GetSize(FSCRT_PAGE page, FS_FLOAT* width, FS_FLOAT* height);
// The matrix from page space into the device rectangle (x, y, width,
// height); rotate 0 (the only one made) keeps the page upright.
FS_RESULT FSPDF_Page_GetMatrix(FSCRT_PAGE page, FS_INT32 x, FS_INT32 y, FS_INT32 width, FS_INT32 height,
                               FS_INT32 rotate, FSCRT_MATRIX* matrix);
FS_RESULT FSPDF_Page_Clear(FSCRT_PAGE page);

// ---- Progress ----
FS_RESULT FSCRT_Progress_Continue(FSCRT_PROGRESS progress, FSCRT_PAUSEHANDLER* pause);
FS_RESULT FSCRT_Progress_Release(FSCRT_PROGRESS progress);

// ---- Bitmaps ----
// A bitmap of format 3; with buffer null the library allocates it (pitch
// width x 4), else it draws into the caller's buffer of `pitch` bytes a row.
FS_RESULT FSCRT_Bitmap_Create(FS_INT32 width, FS_INT32 height, FS_INT32 format, void* buffer, FS_INT32 pitch,
                              FSCRT_BITMAP* bitmap);
// Fills rect (null: the whole bitmap) with colour.
FS_RESULT FSCRT_Bitmap_FillRect(FSCRT_BITMAP bitmap, FS_ARGB colour, const FSCRT_RECT* rect);
// The first byte of a row; the rows follow each other `pitch` bytes apart.
FS_RESULT FSCRT_Bitmap_GetLineBuffer(FSCRT_BITMAP bitmap, FS_INT32 line, std::uint8_t** buffer);
FS_RESULT FSCRT_Bitmap_Release(FSCRT_BITMAP bitmap);

// ---- Rendering ----
FS_RESULT FSCRT_Renderer_CreateOnBitmap(FSCRT_BITMAP bitmap, FSCRT_RENDERER* renderer);
// Renders onto a device context: the page part inside its clip box.
FS_RESULT FSCRT_Renderer_CreateOnWindowsDC(HDC dc, FSCRT_RENDERER* renderer);
FS_RESULT FSCRT_Renderer_Release(FSCRT_RENDERER renderer);
FS_RESULT FSPDF_RenderContext_Create(FSPDF_RENDERCONTEXT* context);
FS_RESULT FSPDF_RenderContext_SetMatrix(FSPDF_RENDERCONTEXT context, const FSCRT_MATRIX* matrix);
FS_RESULT FSPDF_RenderContext_SetFlags(FSPDF_RENDERCONTEXT context, FS_DWORD flags);
// Starts drawing the (parsed) page: FSCRT_ERRCODE_TOBECONTINUED and a
// progress whose Continue draws it. Only scaling matrices (b = c = 0,
// a > 0, d < 0) are drawn.
FS_RESULT FSPDF_RenderContext_StartPage(FSPDF_RENDERCONTEXT context, FSCRT_RENDERER renderer, FSCRT_PAGE page,
                                        FS_DWORD flags, FSCRT_PROGRESS* progress);
FS_RESULT FSPDF_RenderContext_Release(FSPDF_RENDERCONTEXT context);

// ---- Exit ----
// Closes every document still open and ends the PDF module: later loads
// fail with FSCRT_ERRCODE_FINALIZED until the manager is destroyed.
FS_RESULT FSCRT_PDFModule_Finalize();
// Releases every handle still alive; the library starts afresh after it.
FS_RESULT FSCRT_Library_DestroyMgr();

namespace pdfsdk {
// Each page is drawn by a process of its own, which the progress's
// Continue waits for a short while (about 50 ms) at a time; releasing the
// progress ends it at once. A drawing of more than page_pixels device
// pixels is refused (FSCRT_ERRCODE_OUTOFMEMORY), and one whose process
// needs more than memory_bytes of address space beyond its pixels ends
// with that result too. Defaults: 150 million pixels, 1 GB.
void set_drawing_limits(long long page_pixels, long long memory_bytes);

// The drawing program each page is drawn by, "vantrel-pdfpage": the one
// set by set_drawing_program, else the one beside the running program,
// else the one installed, else the one this build made. *found tells
// whether it is there; when it is not, the place it belongs (beside the
// running program). A page cannot be drawn without it: drawing one ends
// with FSCRT_ERRCODE_FILE then.
std::string drawing_program(bool* found = nullptr);
// For tests: the drawing program to use instead of the one looked for
// ("" looks again).
void set_drawing_program(const std::string& path);

// The syntax errors met in the page's content while a page was drawn to
// the end through the progress (0 while it is not, or for a page drawn
// whole): what they stood for is missing from the drawing, in part or all
// of it.
int content_errors(FSCRT_PROGRESS progress);

// Handles alive (files, documents, pages, progresses, bitmaps, renderers,
// render contexts): what the tests look at for leaks.
int live_handles();
}  // namespace pdfsdk
