// Pictures for logos, previews and quotes.
#include "annotations/planimg.h"
#include "annotations/planimg_lib.h"
#include "platform/user.h"

// Returns 1 only when the file opens and decodes. A null out just tests that; otherwise the caller
// owns the bitmap and must delete it.
int image_read(const char* path, HDC dc, HBITMAP* out)
{
    if (out)
        *out = nullptr;
    CISIO* source = IS40_OpenFileSource(path);
    if (!source)
        return 0;
    IS40_Seek(source, 0, 0);
    HBITMAP bitmap = IS40_ReadImage(source, 0, dc, 0);
    IS40_CloseSource(source);
    if (!bitmap)
        return 0;
    if (out)
        *out = bitmap;
    else
        DeleteObject(bitmap);
    return 1;
}
