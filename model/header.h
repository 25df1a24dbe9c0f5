#pragma once
// Header values of the title block: HDR_REC records of MULT.HDR in the
// project directory, with the defaults DEFMULT.HDR in the auxiliary-files
// directory. One header file is open at a time, from h_opn (or h_crt) to
// h_cls, together with its count word.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int HDR_FILE_HEADER = 2;
inline constexpr char HDR_LIVE = '0';
inline constexpr char HDR_STALE = '1';

struct HDR_REC {
    std::int16_t index = 0;
    char state = HDR_LIVE;
    char name[21] = {};    // 20 bytes stored
    char value[39] = {};   // 38 bytes stored
    std::array<char, 5> show_name{'Y', 'Y', 'Y', 'Y', 'Y'};
    std::array<std::uint8_t, 5> show_value{3, 3, 3, 3, 3};
    std::array<char, 5> third_flag{'N', 'N', 'N', 'N', 'N'};
    std::array<std::int32_t, 5> name_x{}, name_y{}, value_x{}, value_y{}, angle{};
    std::array<std::int32_t, 5> text_size{9, 9, 9, 9, 9};
    std::array<std::int32_t, 5> reserved1{}, reserved2{};
    std::array<std::array<char, 33>, 5> font{};  // 32 bytes stored each
    std::array<std::uint8_t, 40> reserved3{};
};

void pack_hdr_rec(const HDR_REC& rec, unsigned char* out);
HDR_REC unpack_hdr_rec(const unsigned char* in);

// Opens DEFMULT.HDR (defaults 1) or the project's MULT.HDR (0) and reads
// its count word; creates it with h_crt when it is missing. Returns the
// handle, -1 on failure.
int h_opn(int defaults);
// The same for a file written anew as a whole: its content is copied to a
// temporary file, which the writes change and which takes the file's place
// at h_cls (a missing file is made with h_crt).
int h_opn_rewrite(int defaults);
// Makes a new header file holding the count word -1. A file made anew is
// written to a temporary file until h_cls puts it in place: the file is
// there whole, or not at all (it is then made again when next opened).
int h_crt(const char* path);
int h_first_rec(HDR_REC& rec);
int h_next_rec(HDR_REC& rec);
// Writes the count word when it changed and closes; a file made or written
// anew takes its place now, unless a write to it failed (h_write_failed).
// 0, or -1 after message 504.
int h_cls();
// Writes record index (HDR_REC_SIZE bytes) of the open header file; 1 when
// written whole, else 0 after h_write_failed.
int h_put_rec(int index, const unsigned char* record);
// A write to the open header file failed: a file made or written anew is
// then not put in place by h_cls.
void h_write_failed();
// The open header file and its count word (the index of the last record).
int h_handle();
int h_count();
void h_set_count(int count);
// After records 0 .. written - 1 were written in place: marks every later
// live record of the open file stale (the file never shrinks) and makes
// written the count word. 1 when every record was read and every mark
// written.
int h_stale_after(int written);
// Makes an open header file current again (after another was used).
void h_set_current(int handle, int count);

// ---- Default header values and value access ------------------------------------
// Writes the seven fixed records (indexes 0..6) into the open header file
// and sets its count to 6; 1 when every record was written.
int h_crt_defaults();
// With the project's MULT.HDR open, appends every record of DEFMULT.HDR
// (made with the fixed records when new), renumbered on from the count;
// all of them or (-1) none: a file being made is then not put in place.
// 1 when done.
int h_copy_defaults();
// Copies HDRNOTE1.TXT .. HDRNOTE5.TXT of the auxiliary-files directory
// into the project directory where they exist.
void create_project_hdrnotes();
int set_hdrflag(std::uint8_t* flag, int yes);
bool check_hdrflag(std::uint8_t flag, char other);
// The value text of a live record of the project's MULT.HDR ("" else).
void h_get_value(int index, char* text);
// The name (title) text of a live record of the project's MULT.HDR ("" else).
void h_get_name(int index, char* text);
// Sets the value text of a live record of the project's MULT.HDR (made
// with the defaults when missing); the file is written anew whole. 1 when
// written (or nothing was to change), 0 after a message when it could not
// be.
int h_put_value(int index, const char* text);
// The same for the records first, first + 1, ... at once.
int h_put_values(int first, const std::vector<std::string>& values);
// The value of the first live record from record 4 on whose name equals
// name ignoring case and whose value is not empty; "" when none.
char* h_find_value(const char* name, char* text);
