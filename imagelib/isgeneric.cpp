/*
 * Loads a picture of many formats through one call and returns a bitmap handle. A reader is picked
 * from the file type guess, or failing that from the name's extension, and a first look at the
 * header settles the depth and whether the picture can be decoded straight into a bitmap.
 * Otherwise the reader delivers a packed DIB, which is converted and freed. The source is rewound
 * between these stages, since each may move its position. Error codes travel through the thread's
 * last error: nested calls leave theirs there, and it is copied into the context, which is what
 * gets recorded at the end.
 */
#include "imagelib/isgeneric.h"

#include <strings.h>

#include "imagelib/imagelib.h"
#include "imagelib/isdib.h"
#include "imagelib/isjpeg.h"
#include "imagelib/ismetafile.h"
#include "imagelib/istiff.h"
#include "platform/gdi.h"
#include "platform/user.h"

namespace ImgSource {

namespace {

// One extension, dot included and in lower case, with the reader it selects.
struct Extension {
    const char* text;
    ISGenericReader reader;
};
// Tried in this order, case-insensitively.
constexpr Extension kExtensions[] = {
    {".bmp", ISGenericReader::BMP},  {".wbmp", ISGenericReader::WBMP}, {".wbm", ISGenericReader::WBMP},
    {".pcd", ISGenericReader::PCD},  {".gif", ISGenericReader::GIF},   {".tga", ISGenericReader::TGA},
    {".jpeg", ISGenericReader::JPEG}, {".jpg", ISGenericReader::JPEG}, {".tif", ISGenericReader::TIFF},
    {".tiff", ISGenericReader::TIFF}, {".pcx", ISGenericReader::PCX},  {".psd", ISGenericReader::PSD},
    {".tla", ISGenericReader::TLA},  {".png", ISGenericReader::PNG},   {".wmf", ISGenericReader::Metafile},
    {".emf", ISGenericReader::Metafile}, {".pbm", ISGenericReader::PBM}, {".pgm", ISGenericReader::PGM},
    {".ppm", ISGenericReader::PPM},
};

// The depth a PNG is read at, from its header.
std::uint32_t png_depth(CISIO* source)
{
    // Falls back to 24 bits when the header cannot be read; the full read that follows then
    // reports the error itself.
    std::uint32_t w = 0, h = 0, bit_depth = 0, colour_type = 0, interlace = 0;
    std::int32_t unused = 0, red = 0, green = 0, blue = 0, grey = 0;
    if (!IS40_GetPNGDims(source, &w, &h, &bit_depth, &colour_type, &interlace, &unused, &red, &green, &blue, &grey,
                         nullptr, 0))
        return 24;
    // Colour type 3 is a palette picture. Its depth is rounded up to one a DIB can have: 1 stays
    // 1, 2 and 4 give 4, and 8 stays 8.
    if (colour_type == 3)
        return bit_depth == 1 ? 1 : bit_depth <= 4 ? 4 : 8;
    // Of the pictures with an alpha channel, just those with 8-bit samples are read at 32; RGBA
    // with 16-bit samples falls through to 24.
    if (bit_depth == 8 && colour_type == 6)
        return 32;
    // One bit without a palette is black-and-white grey, which needs no more than a 1-bit DIB.
    if (bit_depth == 1)
        return 1;
    return 24;
}

// Maps the bit count from the header to the depth asked of IS40_ReadTIFF: 1 stays 1, 2 to 8 become
// 8, 32 stays 32, and the rest, for instance 16, become 24. An unreadable header also gives 24.
std::uint32_t tiff_depth(CISIO* source)
{
    std::uint32_t w = 0, h = 0, bits = 0;
    if (!IS40_GetTIFFDims(source, 0, &w, &h, &bits, nullptr, 0))
        return 24;
    if (bits == 1)
        return 1;
    if (bits >= 2 && bits <= 8)
        return 8;
    if (bits == 32)
        return 32;
    return 24;
}

// The device the picture will be drawn on (the screen when none is named):
// no metafile is played into a bitmap larger than it.
ISMetafileBound drawn_at(HDC dc)
{
    // The screen's context is fetched just when the caller gave none, and is kept in its own
    // variable so that the release below never touches the caller's context.
    HDC screen = dc ? nullptr : GetDC(nullptr);
    HDC device = dc ? dc : screen;
    ISMetafileBound bound;
    // Without any device the bound keeps the values it was constructed with.
    if (device) {
        bound.width = GetDeviceCaps(device, HORZRES);
        bound.height = GetDeviceCaps(device, VERTRES);
    }
    if (screen)
        ReleaseDC(nullptr, screen);
    return bound;
}

}  // namespace

ISGenericReader ISGenericReaderOfType(std::int32_t type)
{
    switch (type) {
    case IS40_TYPE_BMP: return ISGenericReader::BMP;
    case IS40_TYPE_GIF: return ISGenericReader::GIF;
    case IS40_TYPE_JPEG: return ISGenericReader::JPEG;
    case IS40_TYPE_PNG: return ISGenericReader::PNG;
    case IS40_TYPE_PCX: return ISGenericReader::PCX;
    case IS40_TYPE_TIFF: return ISGenericReader::TIFF;
    // Both metafile types share one reader.
    case IS40_TYPE_WMF:
    case IS40_TYPE_EMF: return ISGenericReader::Metafile;
    case IS40_TYPE_PSD: return ISGenericReader::PSD;
    case IS40_TYPE_TLA_PROTECTED: return ISGenericReader::TLAProtected;
    case IS40_TYPE_TLA: return ISGenericReader::TLA;
    case IS40_TYPE_WBMP: return ISGenericReader::WBMP;
    case IS40_TYPE_TGA: return ISGenericReader::TGA;
    case IS40_TYPE_PCD: return ISGenericReader::PCD;
    case IS40_TYPE_PBM: return ISGenericReader::PBM;
    case IS40_TYPE_PGM: return ISGenericReader::PGM;
    case IS40_TYPE_PPM: return ISGenericReader::PPM;
    // Unknown is not yet a failure: IS40_ReadImage then tries the file name.
    default: return ISGenericReader::Unknown;
    }
}

ISGenericReader ISGenericReaderOfName(const std::string& path)
{
    // "scan.old.TIFF" gives ".TIFF" and matches ".tiff". A dot in a directory name counts too:
    // "a.b/pic" gives ".b/pic", which matches nothing. A name without a dot ends as Unknown.
    const std::size_t dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
    for (const Extension& e : kExtensions)
        if (strcasecmp(ext.c_str(), e.text) == 0)
            return e.reader;
    return ISGenericReader::Unknown;
}

}  // namespace ImgSource

using namespace ImgSource;

HBITMAP IS40_ReadImage(CISIO* source, std::uint32_t /*reserved1*/, HDC dc, std::uint32_t /*reserved3*/)
{
    // The last error is cleared first, and ctx.code is recorded after the body. Each path that
    // fails must therefore put its code into ctx.code, or the 0 there would overwrite what a
    // nested reader recorded.
    return ISEntry<HBITMAP>("IS40_ReadImage", nullptr, true, [&](ISThreadState& state, ISCallContext& ctx) -> HBITMAP {
        // Must stand before the first read and live to the end of the body. With the user
        // callbacks parked, the DIBs below are global blocks, which is what makes GlobalFree the
        // right way to release them.
        CISGenericReadBase base;
        if (!ISSourceReady(ctx, source))
            return nullptr;

        // Choose the reader and the depth it reads at.
        source->seek(0, 0);
        ISGenericReader reader = ISGenericReaderOfType(IS40_GuessFileType(source));
        // The bytes win over the name: a JPEG called "x.bmp" still goes to the JPEG reader,
        // because the extension is consulted for unrecognised bytes alone.
        if (reader == ISGenericReader::Unknown)
            reader = ISGenericReaderOfName(source->path());
        source->seek(0, 0);
        std::uint32_t depth = 24;
        std::uint32_t w = 0, h = 0, v = 0;
        // A colour JPEG or a plain RGB TIFF is decoded straight into the
        // bitmap, without a DIB in between.
        bool straight = false;
        // This pass steers the read for JPEG, PNG, TIFF and PSD and turns away unsupported types.
        // For the other formats looked at here, neither the depth nor the path depends on what the
        // header says.
        switch (reader) {
        case ISGenericReader::BMP: IS40_GetBMPDims(source, &w, &h, &v, nullptr, 0); break;
        case ISGenericReader::JPEG: {
            std::uint32_t space = 0, flags = 0;
            IS40_GetJPGDims(source, &w, &h, &v, &space, &flags, nullptr, 0);
            straight = v == 24 && (space == 2 || space == 3);  // RGB, YCbCr
            break;
        }
        case ISGenericReader::PNG: depth = png_depth(source); break;
        case ISGenericReader::PCX: IS40_GetPCXDims(source, &w, &h, &v, nullptr, 0); break;
        case ISGenericReader::TIFF:
            depth = tiff_depth(source);
            // tiff_depth also answers 24 for an unreadable header, so the direct path is tried in
            // that case as well.
            straight = depth == 24;
            break;
        case ISGenericReader::PSD:
            // A value of 4 passes, 5 ends the read with code 47. If the header itself cannot be
            // read, the read goes on and IS40_ReadPSD supplies the code.
            if (IS40_GetPSDDims(source, &w, &h, &v, nullptr, 0) && v > 4) {
                ctx.code = 47;
                return nullptr;
            }
            break;
        // Comes from the type guess alone, as no extension maps to it, and is refused with the
        // same code 5 as an unknown format.
        case ISGenericReader::TLAProtected:
            ISTrace("Unknown format in generic read\n");
            ctx.code = 5;
            return nullptr;
        case ISGenericReader::TLA: IS40_GetTLADims_(source, &w, &h, &v, "", 0); break;
        case ISGenericReader::WBMP: IS40_GetWBMPDims(source, &w, &h, 0); break;
        case ISGenericReader::TGA: IS40_GetTGADims(source, &w, &h, &v, 0); break;
        case ISGenericReader::PBM:
        case ISGenericReader::PGM:
        case ISGenericReader::PPM: {
            std::uint32_t format = 0;
            IS40_GetPNMDims(source, &w, &h, &v, &format, 0);
            break;
        }
        case ISGenericReader::Unknown:
            ISTrace("Unknown format in generic read\n");
            ctx.code = 5;
            return nullptr;
        // GIF, metafile and PCD need nothing from the header before they are read.
        default: break;
        }
        source->seek(0, 0);

        if (straight) {
            bool through_dib = false;
            HBITMAP bitmap = nullptr;
            if (reader == ISGenericReader::JPEG) {
                ISTrace("Reading generic as JPG\n");
                bitmap = ISReadJPGBitmap(source, through_dib);
            } else {
                ISTrace("Reading generic as TIFF\n");
                bitmap = ISReadTIFFBitmap(source, through_dib);
            }
            // With through_dib unset the direct result is final, even when it is null, and its
            // code is taken over. With it set, the picture is read again from the start by the DIB
            // route below.
            if (!through_dib) {
                ctx.code = ISGetLastErrorCode();
                base.code = ctx.code;
                return bitmap;
            }
            source->seek(0, 0);
        }

        // Read a packed DIB.
        void* dib = nullptr;
        bool metafile_refused = false;
        // The flag 2 passed to these readers asks for a packed DIB, as kDIB does in the GIF
        // reader; ISDIBToBitmap depends on that layout.
        switch (reader) {
        case ISGenericReader::JPEG:
            // After a direct attempt the trace line has already been written, so it is not
            // repeated.
            if (!straight)
                ISTrace("Reading generic as JPG\n");
            dib = IS40_ReadJPG(source, &w, &h, 24, 2);
            break;
        case ISGenericReader::BMP:
            ISTrace("Reading generic as BMP\n");
            dib = IS40_ReadBMP(source, &w, &h, 24, nullptr, 2);
            break;
        case ISGenericReader::PCX:
            ISTrace("Reading generic as PCX\n");
            dib = IS40_ReadPCX(source, &w, &h, 24, nullptr, 2);
            break;
        case ISGenericReader::PNG:
            ISTrace("Reading generic as PNG\n");
            dib = IS40_ReadPNG(source, &w, &h, depth, nullptr, 2);
            break;
        case ISGenericReader::TIFF:
            if (!straight)
                ISTrace("Reading generic as TIFF\n");
            dib = IS40_ReadTIFF(source, &w, &h, depth, nullptr, 0, 2);
            break;
        case ISGenericReader::GIF: {
            ISTrace("Reading generic as GIF\n");
            std::int32_t transparent = 0;
            // The palette may be null because a DIB carries its own colours. The transparent index
            // is received but plays no part in the bitmap.
            dib = IS40_ReadGIF(source, &w, &h, &transparent, nullptr, 2);
            break;
        }
        case ISGenericReader::TGA:
            ISTrace("Reading generic as TGA\n");
            dib = IS40_ReadTGA(source, &w, &h, 24, nullptr, 2);
            break;
        case ISGenericReader::Metafile:
            ISTrace("Reading generic as WMF\n");
            // The metafile reader takes a file name: only a file source has one.
            if (source->open_mode() == CISIO::kFileRead) {
                // The local string keeps the characters alive while the reader uses the pointer.
                const std::string path = source->path();
                dib = ISReadMetafileWithin(path.c_str(), &w, &h, state.metafile_arg1, state.metafile_arg2,
                                           static_cast<std::uint32_t>(state.metafile_arg3), 2, drawn_at(dc));
            } else {
                // No reader ran, so the last error says nothing about this refusal; the flag makes
                // the code 5 below.
                metafile_refused = true;
            }
            break;
        case ISGenericReader::PSD:
            ISTrace("Reading generic as PSD");
            dib = IS40_ReadPSD(source, &w, &h, 24, nullptr, 2);
            break;
        case ISGenericReader::WBMP:
            ISTrace("Reading generic as WBMP");
            dib = IS40_ReadWBMP(source, &w, &h, nullptr, 1, 2);
            break;
        case ISGenericReader::TLA:
            ISTrace("Reading generic as TLA");
            dib = IS40_ReadTLA(source, &w, &h, "", 3, nullptr, 2);
            break;
        case ISGenericReader::PCD:
            ISTrace("Reading generic as PCD");
            dib = IS40_ReadPCD(source, &w, &h, 3, 2);
            break;
        case ISGenericReader::PBM:
            ISTrace("Reading generic as PBM");
            dib = IS40_ReadPNM(source, &w, &h, 1, 2);
            break;
        case ISGenericReader::PGM:
            ISTrace("Reading generic as PGM");
            dib = IS40_ReadPNM(source, &w, &h, 8, 2);
            break;
        case ISGenericReader::PPM:
            ISTrace("Reading generic as PPM");
            dib = IS40_ReadPNM(source, &w, &h, 24, 2);
            break;
        default: break;
        }
        const std::int32_t read_code = metafile_refused ? 5 : ISGetLastErrorCode();
        // A reader that ran out of data (or met damage) stops there with
        // its code: the rows it never read are not made into a picture.
        if (dib && read_code != 0) {
            // A DIB and an error can arrive together: for a GIF cut off halfway, IS40_ReadGIF
            // returns its buffer and records code 3. Such a block is freed here and the caller
            // gets null with that code.
            GlobalFree(static_cast<HGLOBAL>(dib));
            dib = nullptr;
        }
        if (!dib) {
            ctx.code = read_code;
            return nullptr;
        }
        // The conversion reports through ctx directly. The DIB is released whether or not a bitmap
        // came out, since the bitmap does not depend on it.
        HBITMAP bitmap = ISDIBToBitmap(ctx, dib, nullptr, nullptr);
        GlobalFree(static_cast<HGLOBAL>(dib));
        base.code = ctx.code;
        return bitmap;
    });
}
