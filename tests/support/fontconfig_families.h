#pragma once
// The font families as fontconfig itself lists them, for comparing with
// what the platform's font enumeration offers.
#include <fontconfig/fontconfig.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/gdi.h"

// The scalable families (each by its first name, those that fit a face
// name), only those covering English when western is set, only the
// monospaced ones when mono is set.
inline std::set<std::string> fontconfig_families(bool western, bool mono)
{
    std::set<std::string> out;
    FcInit();
    FcPattern* pat = FcPatternCreate();
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    if (mono)
        FcPatternAddInteger(pat, FC_SPACING, FC_MONO);
    if (western) {
        FcLangSet* english = FcLangSetCreate();
        FcLangSetAdd(english, reinterpret_cast<const FcChar8*>("en"));
        FcPatternAddLangSet(pat, FC_LANG, english);
        FcLangSetDestroy(english);
    }
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    if (FcFontSet* set = FcFontList(nullptr, pat, os)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family &&
                std::strlen(reinterpret_cast<const char*>(family)) < LF_FACESIZE)
                out.insert(reinterpret_cast<const char*>(family));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    return out;
}
