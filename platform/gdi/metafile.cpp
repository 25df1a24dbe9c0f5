// Enhanced metafiles, our own: a metafile DC records every GDI call made on
// it (with copies of the objects, strings and source pixels it uses) and
// PlayEnhMetaFile replays them on another DC. Only our recorder and player
// need to agree; reading foreign .EMF/.WMF files belongs to the image library.
#include <algorithm>
#include <cstdlib>

#include "platform/gdi/internal.h"

namespace gdi {
namespace {
thread_local std::vector<HGDIOBJ>* g_playback_objects = nullptr;
thread_local PlayMap g_play_map;
}

const PlayMap& play_map() { return g_play_map; }

void reset_state(Dc& dc)
{
    DcState fresh = default_state();
    fresh.bitmap = dc.state.bitmap;
    fresh.palette = dc.state.palette;
    dc.state = fresh;
}

int PlayMap::pen_width(int w) const
{
    if (w <= 1)
        return w;
    // Mean of the two scales, w * (rw/fw + rh/fh) / 2.
    long long n = static_cast<long long>(w) * (std::llabs(rect_w) * frame_h + std::llabs(rect_h) * frame_w);
    long long d = 2 * frame_w * frame_h;
    long long v = scaled(n, 1, d);
    return static_cast<int>(std::max<long long>(1, v));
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
    if (!dc || dc->kind != DcKind::Metafile || !dc->recording)
        return nullptr;
    auto metafile = dc->recording;
    delete_dc(hdc);
    return static_cast<HENHMETAFILE>(register_object(metafile));
}

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE handle, const RECT* rect)
{
    auto metafile = find<EnhMetaFile>(handle);
    if (!metafile)
        return FALSE;
    return gdi::play_metafile(hdc, *metafile, rect) ? TRUE : FALSE;
}

bool gdi::play_metafile(HDC hdc, const EnhMetaFile& mf, const RECT* rect)
{
    Dc* dc = find_dc(hdc);
    if (!dc)
        return false;
    if (mf.file)
        return play_metafile_file(hdc, *mf.file, rect);
    const EnhMetaFile* metafile = &mf;
    // The picture's frame is mapped onto the rectangle (scaled when the
    // sizes differ, mirrored when the rectangle is).
    const RECT& f = metafile->frame;
    PlayMap map;
    map.frame_x = f.left;
    map.frame_y = f.top;
    map.frame_w = std::max<long long>(1, static_cast<long long>(f.right) - f.left);
    map.frame_h = std::max<long long>(1, static_cast<long long>(f.bottom) - f.top);
    map.rect_x = rect ? rect->left : f.left;
    map.rect_y = rect ? rect->top : f.top;
    map.rect_w = rect ? static_cast<long long>(rect->right) - rect->left : map.frame_w;
    map.rect_h = rect ? static_cast<long long>(rect->bottom) - rect->top : map.frame_h;
    if (map.rect_w == 0 || map.rect_h == 0)
        return true;  // nothing to draw into
    std::vector<HGDIOBJ> temps;
    auto* outer = g_playback_objects;
    g_playback_objects = &temps;
    int level = SaveDC(hdc);
    // The records start from a fresh DC's state, as they were recorded.
    reset_state(*dc);
    if (dc->recording_only())
        dc->record([](HDC t) {
            if (Dc* target = find_dc(t))
                reset_state(*target);
        });
    PlayMap outer_map = g_play_map;
    g_play_map = map;
    for (const auto& record : metafile->records)
        record(hdc);
    g_play_map = outer_map;
    if (find_dc(hdc)) {
        // Drop levels the metafile saved and did not restore, then ours.
        RestoreDC(hdc, level);
    }
    g_playback_objects = outer;
    for (HGDIOBJ h : temps)
        DeleteObject(h);
    return true;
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
    if (metafile->file) {
        *header = metafile->file->header;
        return sizeof(ENHMETAHEADER);
    }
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
