#pragma once
// Settings that belong to one project ("SETTINGS.G80" in its directory):
// a flat file of 290-byte key/value records, searched from the start on
// every call. Only usable while a project is open. Nothing is reported:
// a failure yields the default (get) or 0 (put).
//
// A put is never written over the file where it lies: the whole new file
// takes the old one's place in one step (SaveTransaction), after the
// directory's lazy journal was settled, so that neither a crash nor the
// settling of an older save puts old values back. While the project is
// saved, or a ProjsettingsGroup lives, puts join that save instead.
#include <optional>
#include <string>
#include <string_view>

#include "model/savetx.h"

inline constexpr const char* PRJSET_FILE = "SETTINGS.G80";
inline constexpr int PRJSET_REC_SIZE = 290;
inline constexpr int PRJSET_KEY_SIZE = 30;     // key text and its NUL
inline constexpr int PRJSET_VALUE_SIZE = 260;  // value text and its NUL

// PRJSET_REC, the file's only record kind.
struct PRJSET_REC {
    std::string key;    // at most 29 characters, compared ignoring case
    std::string value;  // at most 259 characters
};

void prjset_to_bytes(const PRJSET_REC& rec, unsigned char* bytes);
PRJSET_REC prjset_from_bytes(const unsigned char* bytes);

// destination := default (cut to size - 1 characters), then the value of
// the first record whose key matches (cut likewise); 1 when found.
int projsettings_get(std::string_view key, std::string& destination, std::string_view default_text, int size);
// Replaces the value of the first matching record, or adds a record at the
// end (creating the file); 1 when written.
int projsettings_put(std::string_view key, std::string_view value);

// The keys put while a group lives are written together when it commits:
// SETTINGS.G80 then holds every one of them, or (after a failure) all of
// its old values. Within a save of the project (or another group) the keys
// join that save. A group that is not committed writes nothing.
class ProjsettingsGroup {
public:
    ProjsettingsGroup();
    ProjsettingsGroup(const ProjsettingsGroup&) = delete;
    ProjsettingsGroup& operator=(const ProjsettingsGroup&) = delete;
    // True when the keys are written (or, joined, when nothing failed so
    // far); after a failure last_file_error() names the system's reason.
    bool commit();

private:
    SaveTransaction* joined_ = nullptr;
    std::optional<SaveTransaction> own_;
    std::optional<ActiveSave> active_;
};

// Typed forms: a getter returns 1 when the key was found, else 0 with the
// default in result.
int projsettings_get_bool(std::string_view key, bool& result, bool default_value);
int projsettings_put_bool(std::string_view key, bool flag);
int projsettings_get_int(std::string_view key, int& result, int default_value);
int projsettings_put_int(std::string_view key, int value);
int projsettings_get_double(std::string_view key, double& result, double default_value);
int projsettings_put_double(std::string_view key, double value);
