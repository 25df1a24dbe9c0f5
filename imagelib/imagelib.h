#pragma once
// The image library's entry points: the only way the rest of the program
// reaches it. Every IS40_ function runs on the calling thread's own state:
// on failure it returns 0 or null and the reason is the thread's last error
// code (ISGetLastErrorCode). Result buffers are global blocks (GMEM_FIXED,
// so the returned pointer is the handle) that the caller frees with
// GlobalFree, or with its own free callback when it set one.
#include <cstdint>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/win32.h"

namespace ImgSource {
class CISIO;
}
using ImgSource::CISIO;

inline constexpr const char* IS40_VERSION_TEXT = "IS 4.0.25.2";

// Called by the outermost routine after each finished row; 0 asks it to
// stop (the call then fails with 14).
using ISProgressCallback = BOOL (*)(std::uint32_t row, std::uint32_t rows, std::uint32_t user);
// User allocation of result buffers.
using ISAllocCallback = void* (*)(std::uint32_t size, std::uint32_t user);
using ISReAllocCallback = void* (*)(void* block, std::uint32_t size, std::uint32_t user);
using ISFreeCallback = BOOL (*)(void* block, std::uint32_t user);
// Called after each pass of a progressive JPEG read with progressive
// display; 0 stops the read.
using ISJPGPassCallback = BOOL (*)(const void* buffer, std::uint32_t width, std::uint32_t height,
                                   std::uint32_t bits_per_pixel, std::uint32_t pass, std::uint32_t user);

// ---- Frame -----------------------------------------------------------------------
// The code recorded by the thread's last IS40_ call (0 when it never called).
std::int32_t ISGetLastErrorCode();
// No reader decodes a picture of more pixels than this (15,000 x 10,000):
// a few damaged header bytes must not cost gigabytes and seconds. Such a
// picture is refused, before anything is allocated, with this code.
inline constexpr std::uint64_t IS40_MAX_PIXELS = 150000000ull;
inline constexpr std::int32_t IS40_ERR_TOO_MANY_PIXELS = 80;
// Nothing to release: thread states live until process exit.
void IS40_Shutdown();
// Options of the calling thread (the library runs with the defaults when
// nobody sets them).
BOOL IS40_SetProgressCallback(ISProgressCallback callback, std::uint32_t user);
BOOL IS40_SetUserAllocCallbacks(ISAllocCallback alloc, ISReAllocCallback realloc, ISFreeCallback free,
                                std::uint32_t user);
BOOL IS40_SetJPGPassCallback(ISJPGPassCallback callback, std::uint32_t user);
// libjpeg's output scale (numerator / denominator); 1/1 by default.
BOOL IS40_SetJPGScale(std::uint32_t numerator, std::uint32_t denominator);

// ---- Data sources and type detection ------------------------------------------------
enum IS40_FILE_TYPE : std::int32_t {
    IS40_TYPE_UNKNOWN = 0,
    IS40_TYPE_BMP = 1,
    IS40_TYPE_GIF = 2,
    IS40_TYPE_JPEG = 3,
    IS40_TYPE_PNG = 4,
    IS40_TYPE_PCX = 5,
    IS40_TYPE_TIFF = 6,
    IS40_TYPE_WMF = 7,
    IS40_TYPE_EMF = 8,
    IS40_TYPE_PAX = 9,
    IS40_TYPE_PSD = 10,
    IS40_TYPE_TLA_PROTECTED = 11,
    IS40_TYPE_TLA = 12,
    IS40_TYPE_WBMP = 13,
    IS40_TYPE_TGA = 14,
    IS40_TYPE_PCD_OVERVIEW = 15,
    IS40_TYPE_PCD = 16,
    IS40_TYPE_JP2 = 17,
    IS40_TYPE_JP2_PREFIXED = 18,
    IS40_TYPE_FLASHPIX = 19,
    IS40_TYPE_PBM = 20,
    IS40_TYPE_PGM = 21,
    IS40_TYPE_PPM = 22,
};

CISIO* IS40_OpenFileSource(const char* path);
BOOL IS40_Seek(CISIO* source, std::int32_t offset, std::int32_t origin);
// The source's position before closing; the source is deleted.
std::int32_t IS40_CloseSource(CISIO* source);
std::int32_t IS40_GuessFileType(CISIO* source);

// ---- DIBs ------------------------------------------------------------------------------
BOOL IS40_DIBWidth(const void* dib, std::int32_t* width);
BOOL IS40_DIBHeight(const void* dib, std::int32_t* height);
BOOL IS40_DIBBitCount(const void* dib, std::int32_t* bits);
void* IS40_DIBPixelStart(const void* dib);
void* IS40_GetDIBPalette(const void* dib, std::int32_t* entries);
// Draws RGB rows (top-down, `stride` bytes apart) stretched onto the
// destination rectangle.
BOOL IS40_StretchDrawRGB(HDC dc, const unsigned char* rgb, std::int32_t width, std::int32_t height,
                         std::int32_t stride, std::int32_t x, std::int32_t y, std::int32_t dest_width,
                         std::int32_t dest_height);

// ---- Rotation --------------------------------------------------------------------------
// Sampling modes of IS40_RotateImage (flag bits 0-1).
inline constexpr std::uint32_t IS40_ROTATE_NEAREST = 0;
inline constexpr std::uint32_t IS40_ROTATE_BILINEAR = 1;
inline constexpr std::uint32_t IS40_ROTATE_BICUBIC = 2;

BOOL IS40_GetRotatedPixelSize(double radians, std::uint32_t width, std::uint32_t height,
                              std::uint32_t* rotated_width, std::uint32_t* rotated_height);
// Turns the image by `radians` into `dest` (the rotated size, pre-filled by
// the caller with the background). palette: 256 entries of blue, green,
// red, reserved, for 1 byte per pixel.
BOOL IS40_RotateImage(const unsigned char* src, std::uint32_t width, std::uint32_t height,
                      std::uint32_t bytes_per_pixel, std::uint32_t src_stride, unsigned char* dest,
                      std::uint32_t dest_stride, const RGBQUAD* palette, std::uint32_t palette_count,
                      double radians, std::uint32_t flags);

// ---- JPEG ------------------------------------------------------------------------------
struct IS40_RESOLUTION {
    double x = 0.0;
    double y = 0.0;
    std::uint32_t unit = 0;
};

// Flags of IS40_ReadJPG.
inline constexpr std::uint32_t IS40_JPG_KEEP_CMYK = 1;
inline constexpr std::uint32_t IS40_JPG_DIB = 2;
inline constexpr std::uint32_t IS40_JPG_RAW_YCBCR = 4;
inline constexpr std::uint32_t IS40_JPG_PAD_ROWS = 8;
inline constexpr std::uint32_t IS40_JPG_SEEK_BACK = 16;
inline constexpr std::uint32_t IS40_JPG_PROGRESSIVE_DISPLAY = 32;

BOOL IS40_GetJPGDims(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t* bits_per_pixel,
                     std::uint32_t* colour_space, std::uint32_t* flags, IS40_RESOLUTION* resolution,
                     std::uint32_t reserved);
// Rows top-down (bottom-up in a packed DIB with IS40_JPG_DIB).
void* IS40_ReadJPG(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t bits_per_pixel,
                   std::uint32_t flags);

// ---- TIFF ------------------------------------------------------------------------------
// Flags of IS40_ReadTIFF.
inline constexpr std::uint32_t IS40_TIFF_IGNORE_ORIENTATION = 0x01;
inline constexpr std::uint32_t IS40_TIFF_DIB = 0x02;
inline constexpr std::uint32_t IS40_TIFF_RGBA_OPTION = 0x04;  // accepted; changes nothing here
inline constexpr std::uint32_t IS40_TIFF_1BIT_BOTTOM_UP = 0x08;
inline constexpr std::uint32_t IS40_TIFF_16BIT_IGNORE_ORIENTATION = 0x10;
inline constexpr std::uint32_t IS40_TIFF_PAD_ROWS = 0x20;
inline constexpr std::uint32_t IS40_TIFF_SWAP_RB = 0x40;

// Size, SamplesPerPixel x BitsPerSample and resolution (as stored: whole
// numbers and the ResolutionUnit value, 0 when missing) of one directory.
BOOL IS40_GetTIFFDims(CISIO* source, std::uint32_t directory, std::uint32_t* width, std::uint32_t* height,
                      std::uint32_t* bits_per_pixel, IS40_RESOLUTION* resolution, std::uint32_t reserved);
// The pixels of one directory. bits 1 and 8 fill `palette` (256 entries)
// unless IS40_TIFF_DIB is set; 16, 48 and 64 give 16-bit samples; 24 and 32
// RGB(A) bytes. Rows top-down as the Orientation tag shows the picture
// (bottom-up in a packed DIB).
void* IS40_ReadTIFF(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t bits,
                    RGBQUAD* palette, std::uint32_t directory, std::uint32_t flags);

// ---- PNM (PBM, PGM, PPM) -------------------------------------------------------------
// Flags of IS40_ReadPNM.
inline constexpr std::uint32_t IS40_PNM_DIB = 0x02;
inline constexpr std::uint32_t IS40_PNM_RAW_SAMPLES = 0x08;
inline constexpr std::uint32_t IS40_PNM_BGR = 0x10;
inline constexpr std::uint32_t IS40_PNM_BOTTOM_UP = 0x20;
inline constexpr std::uint32_t IS40_PNM_PAD_ROWS = 0x80000000u;

// format: the magic number read big-endian ('P' then the digit, 0x5031 to
// 0x5036); maxval 1 for PBM.
BOOL IS40_GetPNMDims(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t* maxval,
                     std::uint32_t* format, std::uint32_t reserved);
// bits: 1 (PBM, 1 = black), 8 or 16 (PGM), 24 or 48 (PPM); samples scaled
// to the full range by maxval unless IS40_PNM_RAW_SAMPLES.
void* IS40_ReadPNM(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t bits,
                   std::uint32_t flags);

// ---- PNG ------------------------------------------------------------------------------
// Flags of IS40_ReadPNG.
inline constexpr std::uint32_t IS40_PNG_GAMMA = 0x01;
inline constexpr std::uint32_t IS40_PNG_DIB = 0x02;
inline constexpr std::uint32_t IS40_PNG_GREY16 = 0x04;
inline constexpr std::uint32_t IS40_PNG_BGR_PAD = 0x08;

// The header's size, bit depth, colour type and interlace method; `unused`
// receives -1; the transparent colour of a tRNS chunk (red, green, blue,
// grey; 0 each for a palette image), or -1 each; the pHYs resolution.
BOOL IS40_GetPNGDims(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t* bit_depth,
                     std::uint32_t* colour_type, std::uint32_t* interlace, std::int32_t* unused,
                     std::int32_t* trans_red, std::int32_t* trans_green, std::int32_t* trans_blue,
                     std::int32_t* trans_grey, IS40_RESOLUTION* resolution, std::uint32_t reserved);
// bits: 1 or 8 (indices and `palette`), 16 (grey and alpha, or 16-bit grey
// with IS40_PNG_GREY16), 24, 32, 48, 64; transparent pixels of 1-24 and 48
// bits are composited on the file's background (or the thread's default).
void* IS40_ReadPNG(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t bits,
                   RGBQUAD* palette, std::uint32_t flags);

// ---- TGA ------------------------------------------------------------------------------
// Flags of IS40_ReadTGA.
inline constexpr std::uint32_t IS40_TGA_DIB = 0x02;
inline constexpr std::uint32_t IS40_TGA_BGR_PAD = 0x08;

BOOL IS40_GetTGADims(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t* depth,
                     std::uint32_t reserved);
// bits 24 (RGB), 32 (RGBA) or 8 (indices or grey levels and `palette`).
void* IS40_ReadTGA(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t bits,
                   RGBQUAD* palette, std::uint32_t flags);

// ---- WBMP ----------------------------------------------------------------------------
// Flags of IS40_ReadWBMP.
inline constexpr std::uint32_t IS40_WBMP_DIB = 0x02;
inline constexpr std::uint32_t IS40_WBMP_PAD_ROWS = 0x08;

BOOL IS40_GetWBMPDims(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t reserved);
// bits 1: the stored rows (1 white); any other bits: one byte 0 or 1 a
// pixel. `palette` gets black and white unless IS40_WBMP_DIB.
void* IS40_ReadWBMP(CISIO* source, std::uint32_t* width, std::uint32_t* height, RGBQUAD* palette,
                    std::uint32_t bits, std::uint32_t flags);

// ---- GIF -------------------------------------------------------------------------------
// Flags of IS40_ReadGIF.
inline constexpr std::uint32_t IS40_GIF_DIB = 0x02;
inline constexpr std::uint32_t IS40_GIF_PAD_ROWS = 0x08;

// The first image of the file: one palette index a byte, rows top-down, and
// `palette` (256 entries; the transparent entry's fourth byte 0, the others
// 255), or an 8-bit packed DIB with IS40_GIF_DIB. `transparent` (may be
// null) receives the transparent index, or -1.
void* IS40_ReadGIF(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::int32_t* transparent,
                   RGBQUAD* palette, std::uint32_t flags);

// ---- BMP -------------------------------------------------------------------------------
// Flags of IS40_ReadBMP.
inline constexpr std::uint32_t IS40_BMP_DIB = 0x02;
inline constexpr std::uint32_t IS40_BMP_PAD_ROWS = 0x08;  // also keeps 24/32-bit files' blue-green-red order

// Width and height as stored (negative for top-down rows), bit count, and
// the pixels per metre of a 40-byte header (unit 2).
BOOL IS40_GetBMPDims(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t* bits,
                     IS40_RESOLUTION* resolution, std::uint32_t reserved);
// IS40_BMP_DIB: a packed DIB with the pixels as stored; otherwise bits 24
// or 32 (RGB(A) rows top-down) or 1 or 8 (rows of indices and `palette`).
void* IS40_ReadBMP(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t bits,
                   RGBQUAD* palette, std::uint32_t flags);

// ---- PCX -------------------------------------------------------------------------------
// Flags of IS40_ReadPCX.
inline constexpr std::uint32_t IS40_PCX_DIB = 0x02;
inline constexpr std::uint32_t IS40_PCX_PAD_ROWS = 0x08;  // also gives 24-bit rows blue, green, red

// Size, planes x bits per plane and the header's resolution (unit 0).
BOOL IS40_GetPCXDims(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t* bits,
                     IS40_RESOLUTION* resolution, std::uint32_t reserved);
// bits 1 (rows as stored), 8 (indices and `palette`) or 24 (RGB), or a
// packed DIB with IS40_PCX_DIB.
void* IS40_ReadPCX(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t bits,
                   RGBQUAD* palette, std::uint32_t flags);

// ---- PSD -------------------------------------------------------------------------------
// Flags of IS40_ReadPSD.
inline constexpr std::uint32_t IS40_PSD_DIB = 0x02;
inline constexpr std::uint32_t IS40_PSD_KEEP_CMYK = 0x04;
inline constexpr std::uint32_t IS40_PSD_16BIT = 0x08;

// Columns, rows and colour mode (0 bitmap, 1 grey, 2 indexed, 3 RGB, 4
// CMYK, 8 duotone) of the header; with `resolution` the resolution
// resource (1005) of the image resources.
BOOL IS40_GetPSDDims(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t* mode,
                     IS40_RESOLUTION* resolution, std::uint32_t reserved);
// The composite image: bits 8 (indices or grey levels and `palette`), 24 or
// 32 (RGB; CMYK bytes with IS40_PSD_KEEP_CMYK, 16-bit samples with
// IS40_PSD_16BIT), or a packed DIB with IS40_PSD_DIB. Rows top-down.
void* IS40_ReadPSD(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t bits,
                   RGBQUAD* palette, std::uint32_t flags);

// ---- Photo CD --------------------------------------------------------------------------
// Flags of IS40_ReadPCD.
inline constexpr std::uint32_t IS40_PCD_DIB = 0x02;

// One image pack at resolution 1 (192 x 128) to 6 (6144 x 4096), upright:
// RGB rows top-down or a 24-bit packed DIB.
void* IS40_ReadPCD(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t resolution,
                   std::uint32_t flags);

// ---- TLA -------------------------------------------------------------------------------
// Flags of IS40_ReadTLA.
inline constexpr std::uint32_t IS40_TLA_DIB = 0x02;
inline constexpr std::uint32_t IS40_TLA_PAD_ROWS = 0x08;

// Size and bits per pixel (8 x bytes per pixel).
BOOL IS40_GetTLADims_(CISIO* source, std::uint32_t* width, std::uint32_t* height, std::uint32_t* bits,
                      const char* password, std::uint32_t reserved);
// format: bytes per output pixel, 1 (indices and `palette`), 2 (5-5-5 with
// an alpha bit), 3 (RGB) or 4 (RGBA); or a packed DIB with IS40_TLA_DIB.
void* IS40_ReadTLA(CISIO* source, std::uint32_t* width, std::uint32_t* height, const char* password,
                   std::uint32_t format, RGBQUAD* palette, std::uint32_t flags);

// ---- Generic read ---------------------------------------------------------------------
// Any picture one of the readers knows, guessed from its bytes and then
// its name, as a device-dependent bitmap; the other arguments are not used.
HBITMAP IS40_ReadImage(CISIO* source, std::uint32_t reserved1, HDC reserved2, std::uint32_t reserved3);
