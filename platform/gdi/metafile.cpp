// Enhanced metafiles, our own: a metafile DC records every GDI call made on
// it (with copies of the objects, strings and source pixels it uses) and
// PlayEnhMetaFile replays them on another DC. Only our recorder and player
// need to agree; reading foreign .EMF/.WMF files belongs to the image library.
#include <algorithm>

#include "platform/gdi/internal.h"

namespace gdi {
namespace {
thread_local std::vector<HGDIOBJ>* g_playback_objects = nullptr;
}

void note_playback_object(void* temp)
{
    if (g_playback_objects)
        g_playback_objects->push_back(static_cast<HGDIOBJ>(temp));
}

}  // namespace gdi

using namespace gdi;

HDC CreateEnhMetaFileA(HDC reference, LPCSTR file, const RECT* frame, LPCSTR)
{
    if (file) {
        SetLastError(50);  // ERROR_NOT_SUPPORTED: metafiles live in memory only
        return nullptr;
    }
    auto dc = std::make_unique<Dc>();
    dc->kind = DcKind::Metafile;
    if (reference) {
        Dc* ref = find_dc(reference);
        if (!ref)
            return nullptr;
        dc->caps = ref->caps;
    } else {
        dc->caps = screen_caps();
    }
    dc->recording = std::make_shared<EnhMetaFile>();
    dc->recording->caps = dc->caps;
    if (frame) {
        // The frame is given in hundredths of a millimetre.
        auto px = [](LONG v, int dpi) { return static_cast<LONG>((static_cast<long long>(v) * dpi + 1270) / 2540); };
        dc->recording->frame = RECT{px(frame->left, dc->caps.logpixelsx), px(frame->top, dc->caps.logpixelsy),
                                    px(frame->right, dc->caps.logpixelsx), px(frame->bottom, dc->caps.logpixelsy)};
    } else {
        dc->recording->frame = RECT{0, 0, dc->caps.horzres, dc->caps.vertres};
    }
    return new_dc(std::move(dc));
}

HENHMETAFILE CloseEnhMetaFile(HDC hdc)
{
    Dc* dc = find_dc(hdc);
    if (!dc || !dc->recording)
        return nullptr;
    auto metafile = dc->recording;
    delete_dc(hdc);
    return static_cast<HENHMETAFILE>(register_object(metafile));
}

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE handle, const RECT* rect)
{
    Dc* dc = find_dc(hdc);
    auto metafile = find<EnhMetaFile>(handle);
    if (!dc || !metafile)
        return FALSE;
    // The picture's frame is placed at the rectangle's top-left corner.
    POINT shift{0, 0};
    if (rect)
        shift = POINT{rect->left - metafile->frame.left, rect->top - metafile->frame.top};
    std::vector<HGDIOBJ> temps;
    auto* outer = g_playback_objects;
    g_playback_objects = &temps;
    int level = SaveDC(hdc);
    // The records start from a fresh DC's state, as they were recorded.
    DcState fresh = default_state();
    fresh.bitmap = dc->state.bitmap;
    fresh.palette = dc->state.palette;
    dc->state = fresh;
    POINT origin = dc->origin;
    dc->origin.x += shift.x;
    dc->origin.y += shift.y;
    for (const auto& record : metafile->records)
        record(hdc);
    if (Dc* again = find_dc(hdc)) {
        again->origin = origin;
        // Drop levels the metafile saved and did not restore, then ours.
        RestoreDC(hdc, level);
    }
    g_playback_objects = outer;
    for (HGDIOBJ h : temps)
        DeleteObject(h);
    return TRUE;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE handle)
{
    if (!find<EnhMetaFile>(handle))
        return FALSE;
    unregister_object(handle);
    return TRUE;
}

UINT GetEnhMetaFileHeader(HENHMETAFILE handle, UINT size, ENHMETAHEADER* header)
{
    auto metafile = find<EnhMetaFile>(handle);
    if (!metafile)
        return 0;
    if (!header)
        return sizeof(ENHMETAHEADER);
    if (size < sizeof(ENHMETAHEADER))
        return 0;
    const DeviceCaps& c = metafile->caps;
    auto himetric = [](LONG v, int dpi) { return static_cast<LONG>((static_cast<long long>(v) * 2540 + dpi / 2) / dpi); };
    ENHMETAHEADER h{};
    h.iType = 1;  // EMR_HEADER
    h.nSize = sizeof(ENHMETAHEADER);
    const RECT& f = metafile->frame;
    h.rclBounds = RECTL{f.left, f.top, f.right - 1, f.bottom - 1};
    h.rclFrame = RECTL{himetric(f.left, c.logpixelsx), himetric(f.top, c.logpixelsy), himetric(f.right, c.logpixelsx),
                       himetric(f.bottom, c.logpixelsy)};
    h.dSignature = 0x464D4520;  // " EMF"
    h.nVersion = 0x10000;
    h.nRecords = static_cast<DWORD>(metafile->records.size() + 2);
    h.szlDevice = SIZEL{c.horzres, c.vertres};
    h.szlMillimeters = SIZEL{(c.horzres * 254 + c.logpixelsx * 5) / (c.logpixelsx * 10),
                             (c.vertres * 254 + c.logpixelsy * 5) / (c.logpixelsy * 10)};
    *header = h;
    return sizeof(ENHMETAHEADER);
}
