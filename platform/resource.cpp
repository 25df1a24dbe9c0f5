/*
 * Parses resource scripts into tables in memory and answers look-ups from them. parse runs a Lexer
 * over one text and hands each statement to the parser of its type, which fills a map of Resources
 * under a normalized key; faults are collected in res.errors and parsing goes on. resources() does
 * this once, on first use, for all built-in texts, and the look-ups, LoadBitmapA and LoadStringA
 * read that constant result. Script names become keys through key_of and names in calls through
 * resource_key, so the two must agree. Pressed and greyed bitmaps are kept only as references and
 * drawn when asked for.
 */
#include "platform/resource.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/commctrl.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/user.h"
#include "resources/resource_texts.h"

namespace rc {

Lexer::Lexer(std::string_view text, std::string file) : text_(text), file_(std::move(file)) {}

// Scans one token ahead and holds it until next takes it. The reference is to the one held token,
// so it must not be used after that token is taken and another peeked.
const Token& Lexer::peek()
{
    if (!peeked_) {
        peek_ = scan();
        peeked_ = true;
    }
    return peek_;
}

Token Lexer::next()
{
    if (peeked_) {
        peeked_ = false;
        return peek_;
    }
    return scan();
}

// Takes the token only when it matches exactly, case included; otherwise it stays for the next
// call. Strings are never matched, so a text "END" does not close a block.
bool Lexer::accept(std::string_view word)
{
    const Token& t = peek();
    if ((t.kind == Token::Punct || t.kind == Token::Ident) && t.text == word) {
        next();
        return true;
    }
    return false;
}

bool Lexer::accept_begin() { return accept("BEGIN") || accept("{"); }
bool Lexer::accept_end() { return accept("END") || accept("}"); }

// Reads the next token from pos_. Once the text has ended it gives End again at each call, so the
// parsers must test for End in their loops or they would not stop.
Token Lexer::scan()
{
    auto at_end = [&] { return pos_ >= text_.size(); };
    // Skip blanks, comments and preprocessor lines.
    for (;;) {
        while (!at_end() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
            if (text_[pos_] == '\n')
                ++line_;
            ++pos_;
        }
        if (at_end())
            return Token{Token::End, {}, 0, line_};
        // '#' starts a line to be skipped wherever a token could begin, so #define and #include
        // have no effect and ids in the scripts must be plain numbers or names the parsers know.
        if (text_.compare(pos_, 2, "//") == 0 || text_[pos_] == '#') {
            while (!at_end() && text_[pos_] != '\n')
                ++pos_;
            continue;
        }
        if (text_.compare(pos_, 2, "/*") == 0) {
            std::size_t close = text_.find("*/", pos_ + 2);
            // A comment that is not closed runs to the end of the text. Lines inside are counted,
            // since messages give line numbers.
            std::size_t stop = close == std::string_view::npos ? text_.size() : close + 2;
            for (; pos_ < stop; ++pos_)
                if (text_[pos_] == '\n')
                    ++line_;
            continue;
        }
        break;
    }
    Token t;
    t.line = line_;
    char c = text_[pos_];
    if (c == '"') {
        t.kind = Token::String;
        ++pos_;
        while (!at_end()) {
            // Plain characters up to the next quote, escape or line end in one go.
            std::size_t stop = text_.find_first_of("\"\\\n", pos_);
            if (stop == std::string_view::npos)
                stop = text_.size();
            t.text.append(text_.substr(pos_, stop - pos_));
            pos_ = stop;
            if (at_end())
                break;
            char ch = text_[pos_++];
            if (ch == '"') {
                // A doubled quote stands for one quote and the string goes on: "a""b" reads a"b.
                if (!at_end() && text_[pos_] == '"') {
                    t.text.push_back('"');
                    ++pos_;
                    continue;
                }
                break;
            }
            if (ch == '\n')
                ++line_;
            if (ch == '\\' && !at_end()) {
                char e = text_[pos_++];
                switch (e) {
                case 'n': t.text.push_back('\n'); break;
                case 't': t.text.push_back('\t'); break;
                case 'r': t.text.push_back('\r'); break;
                case '0': t.text.push_back('\0'); break;
                // At most two hex digits are taken: \x41 gives A, and \x412 gives A followed by 2.
                case 'x': {
                    int v = 0, digits = 0;
                    while (digits < 2 && !at_end() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) {
                        char h = text_[pos_++];
                        v = v * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
                        ++digits;
                    }
                    t.text.push_back(static_cast<char>(v));
                    break;
                }
                default: t.text.push_back(e); break;
                }
                continue;
            }
            t.text.push_back(ch);
        }
        return t;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) ||
        (c == '-' && pos_ + 1 < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_ + 1])))) {
        t.kind = Token::Number;
        std::size_t start = pos_;
        if (c == '-')
            ++pos_;
        // Letters are taken along so that 0x1F and 100L are one token. strtol with base 0 then
        // reads 0x1F as 31, 010 as 8 and 100L as 100, stopping at the first character that does
        // not fit.
        while (!at_end() && std::isalnum(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        t.text = std::string(text_.substr(start, pos_ - start));
        t.value = std::strtol(t.text.c_str(), nullptr, 0);
        return t;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        t.kind = Token::Ident;
        std::size_t start = pos_;
        while (!at_end() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_' ||
                             text_[pos_] == ':' || text_[pos_] == '.'))
            ++pos_;
        t.text = std::string(text_.substr(start, pos_ - start));
        return t;
    }
    // Every other character is a token by itself, known or not, so the scan always moves on.
    t.kind = Token::Punct;
    t.text = std::string(1, c);
    ++pos_;
    return t;
}

namespace {

// Records a fault as file:line: text. Nothing is thrown; each parser decides itself how to go on,
// and resources() prints the list.
void error(Resources& res, const Lexer& lx, int line, const std::string& what)
{
    res.errors.push_back(lx.file() + ":" + std::to_string(line) + ": " + what);
}

void skip_statement(Lexer& lx)
{
    // Skip to the end of the next BEGIN ... END block.
    int depth = 0;
    // Blocks inside are counted, so for BEGIN BEGIN END END depth goes 1, 2, 1, 0 and only the
    // last END stops it. An END met before any BEGIN makes depth -1 and stops it too.
    for (;;) {
        const Token& t = lx.peek();
        if (t.kind == Token::End)
            return;
        if (lx.accept_begin()) {
            ++depth;
            continue;
        }
        if (lx.accept_end()) {
            if (--depth <= 0)
                return;
            continue;
        }
        lx.next();
    }
}

void parse_stringtable(Lexer& lx, Resources& res)
{
    if (!lx.accept_begin()) {
        error(res, lx, lx.peek().line, "STRINGTABLE without BEGIN");
        skip_statement(lx);
        return;
    }
    // After a fault the loop goes on with the next token, so a wrong entry costs a message or more
    // but not the rest of the table.
    while (!lx.accept_end()) {
        Token id = lx.next();
        if (id.kind == Token::End) {
            error(res, lx, id.line, "STRINGTABLE not closed");
            return;
        }
        if (id.kind != Token::Number) {
            error(res, lx, id.line, "string id expected, found '" + id.text + "'");
            continue;
        }
        // Here, as between the fields in rect4, the comma is optional: accept takes one if it is
        // there and its result is not looked at.
        lx.accept(",");
        Token text = lx.next();
        if (text.kind != Token::String) {
            error(res, lx, text.line, "string expected after id " + id.text);
            continue;
        }
        UINT key = static_cast<UINT>(id.value);
        // A repeated id is reported and the later text replaces the earlier one. The tables span
        // all texts parsed into res, so a repeat in another file is found too.
        if (res.strings.count(key))
            error(res, lx, id.line, "duplicate string id " + id.text);
        res.strings[key] = text.text;
    }
}


// Makes the key under which a resource is stored. A number that is read to its end gives its low
// 16 bits, so 101 and 0x65 both give #101. A name that starts with a digit, such as 3DBOX, is also
// a Number token, but strtol stops at the D and it is kept as a name in upper case.
std::string key_of(const Token& t)
{
    char* end = nullptr;
    if (t.kind == Token::Number && (std::strtol(t.text.c_str(), &end, 0), end && *end == '\0'))
        return "#" + std::to_string(static_cast<unsigned long>(t.value & 0xFFFF));
    std::string k = t.text;
    for (char& c : k)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return k;
}

// Skips load/memory options (DISCARDABLE, PRELOAD ...) up to BEGIN.
bool open_block(Lexer& lx, Resources& res, const char* what)
{
    while (lx.peek().kind == Token::Ident && lx.peek().text != "BEGIN")
        lx.next();
    if (!lx.accept_begin()) {
        error(res, lx, lx.peek().line, std::string(what) + " without BEGIN");
        skip_statement(lx);
        return false;
    }
    return true;
}

// 0xFFFFFFFF stands for an unknown word, so a caller must test for it before adding the value to
// its flags.
UINT menu_option(const std::string& word)
{
    if (word == "GRAYED") return MF_GRAYED;
    if (word == "INACTIVE") return MF_DISABLED;
    if (word == "CHECKED") return MF_CHECKED;
    if (word == "MENUBREAK") return MF_MENUBREAK;
    if (word == "MENUBARBREAK") return MF_MENUBARBREAK;
    if (word == "HELP") return MF_HELP;
    return 0xFFFFFFFF;
}

void parse_menu_options(Lexer& lx, Resources& res, MenuTemplateItem& item)
{
    // Options may follow a comma or just a blank. The words that open the next item or close the
    // block are left in place, as nothing separates an item from the next.
    while (lx.accept(",") || lx.peek().kind == Token::Ident) {
        const Token& t = lx.peek();
        if (t.kind != Token::Ident || t.text == "BEGIN" || t.text == "END" || t.text == "MENUITEM" ||
            t.text == "POPUP")
            return;
        Token opt = lx.next();
        UINT f = menu_option(opt.text);
        if (f == 0xFFFFFFFF)
            error(res, lx, opt.line, "unknown menu option '" + opt.text + "'");
        else
            item.flags |= f;
    }
}

// Parses the items of a BEGIN ... END block (BEGIN already taken).
bool parse_menu_items(Lexer& lx, Resources& res, std::vector<MenuTemplateItem>& items)
{
    // False means the text ended inside the block. It is passed up through every open popup, so
    // one unclosed menu gives one message and not one per level.
    while (!lx.accept_end()) {
        Token t = lx.next();
        if (t.kind == Token::End) {
            error(res, lx, t.line, "MENU not closed");
            return false;
        }
        if (t.kind == Token::Ident && t.text == "MENUITEM") {
            MenuTemplateItem item;
            if (lx.accept("SEPARATOR")) {
                item.flags = MF_SEPARATOR;
                items.push_back(item);
                continue;
            }
            Token text = lx.next();
            if (text.kind != Token::String) {
                error(res, lx, text.line, "menu item text expected");
                continue;
            }
            item.text = text.text;
            lx.accept(",");
            Token id = lx.next();
            if (id.kind != Token::Number) {
                error(res, lx, id.line, "menu item id expected after \"" + text.text + "\"");
                continue;
            }
            item.id = static_cast<UINT>(id.value);
            parse_menu_options(lx, res, item);
            items.push_back(item);
            continue;
        }
        if (t.kind == Token::Ident && t.text == "POPUP") {
            MenuTemplateItem item;
            Token text = lx.next();
            if (text.kind != Token::String) {
                error(res, lx, text.line, "popup text expected");
                skip_statement(lx);
                continue;
            }
            item.text = text.text;
            item.flags = MF_POPUP;
            parse_menu_options(lx, res, item);
            if (!lx.accept_begin()) {
                error(res, lx, lx.peek().line, "POPUP \"" + text.text + "\" without BEGIN");
                continue;
            }
            // The popup is filled by the same function, so menus nest to any depth; item is moved
            // into the list only after its own END was found.
            if (!parse_menu_items(lx, res, item.popup))
                return false;
            items.push_back(std::move(item));
            continue;
        }
        error(res, lx, t.line, "MENUITEM or POPUP expected, found '" + t.text + "'");
    }
    return true;
}

void parse_menu(Lexer& lx, Resources& res, const Token& name)
{
    if (!open_block(lx, res, "MENU"))
        return;
    std::vector<MenuTemplateItem> items;
    parse_menu_items(lx, res, items);
    std::string key = key_of(name);
    if (res.menus.count(key))
        error(res, lx, name.line, "duplicate menu " + name.text);
    res.menus[key] = std::move(items);
}

void parse_accelerators(Lexer& lx, Resources& res, const Token& name)
{
    if (!open_block(lx, res, "ACCELERATORS"))
        return;
    std::vector<ACCEL> table;
    while (!lx.accept_end()) {
        Token ev = lx.next();
        if (ev.kind == Token::End) {
            error(res, lx, ev.line, "ACCELERATORS not closed");
            break;
        }
        // -1 means no usable key. It stays for a string of the wrong length and is set for an
        // unknown key name, where virtual_key_by_name answers 0.
        int key = -1;
        bool control_char = false;
        if (ev.kind == Token::String) {
            if (ev.text.size() == 2 && ev.text[0] == '^') {
                // "^C" gives the control character: 'C' is 67 and '@' 64, so key is 3.
                key = std::toupper(static_cast<unsigned char>(ev.text[1])) - '@';
                control_char = true;
            } else if (ev.text.size() == 1) {
                key = static_cast<unsigned char>(ev.text[0]);
            }
        } else if (ev.kind == Token::Number) {
            key = static_cast<int>(ev.value);
        } else if (ev.kind == Token::Ident) {
            key = virtual_key_by_name(ev.text);
            if (key == 0)
                key = -1;
        }
        if (key < 0) {
            error(res, lx, ev.line, "bad accelerator key '" + ev.text + "'");
            // A wrong key would leave its id and options to be read as further keys, so the rest
            // of the line is dropped to give one message only.
            while (lx.peek().kind != Token::End && lx.peek().line == ev.line)
                lx.next();
            continue;
        }
        lx.accept(",");
        Token id = lx.next();
        if (id.kind != Token::Number) {
            error(res, lx, id.line, "accelerator command id expected");
            continue;
        }
        ACCEL a{0, static_cast<WORD>(key), static_cast<WORD>(id.value)};
        while (lx.accept(",")) {
            Token opt = lx.next();
            if (opt.text == "VIRTKEY") a.fVirt |= FVIRTKEY;
            else if (opt.text == "ASCII") {}
            else if (opt.text == "NOINVERT") a.fVirt |= FNOINVERT;
            else if (opt.text == "ALT") a.fVirt |= FALT;
            else if (opt.text == "SHIFT") a.fVirt |= FSHIFT;
            else if (opt.text == "CONTROL") a.fVirt |= FCONTROL;
            else error(res, lx, opt.line, "unknown accelerator option '" + opt.text + "'");
        }
        // A virtual key is named by its upper-case letter code: "a" with VIRTKEY becomes 65, the
        // code of 'A'. Without VIRTKEY the letter's case is kept, as it is then a character. This
        // waits until the options are read because VIRTKEY comes after the key.
        if ((a.fVirt & FVIRTKEY) && ev.kind == Token::String && !control_char)
            a.key = static_cast<WORD>(std::toupper(a.key));
        if (control_char && (a.fVirt & FVIRTKEY))
            error(res, lx, ev.line, "control character with VIRTKEY");
        table.push_back(a);
    }
    std::string k = key_of(name);
    if (res.accelerators.count(k))
        error(res, lx, name.line, "duplicate accelerator table " + name.text);
    res.accelerators[k] = std::move(table);
}

// Reads the quoted rows of a picture up to END into img, each character
// turned into a pixel by pixel_of (false for a character it does not know;
// unknown_hint follows that message). Every fault is reported; false when
// there was one or the picture was not closed.
template <class Image, class PixelOf>
bool read_picture_rows(Lexer& lx, Resources& res, const std::string& what, Image& img, PixelOf pixel_of,
                       const std::string& unknown_hint)
{
    // Reading goes on to END after a fault so that all rows are checked and the block is used up.
    bool ok = true;
    for (;;) {
        if (lx.accept_end())
            break;
        Token row = lx.next();
        if (row.kind == Token::End) {
            error(res, lx, row.line, what + ": picture not closed");
            return false;
        }
        if (row.kind != Token::String) {
            error(res, lx, row.line, what + ": picture row expected, found '" + row.text + "'");
            ok = false;
            continue;
        }
        // The first row sets the width which the others have to match.
        if (img.height == 0)
            img.width = static_cast<int>(row.text.size());
        if (row.text.empty() || static_cast<int>(row.text.size()) != img.width) {
            error(res, lx, row.line,
                  what + ": row " + std::to_string(img.height + 1) + " is " + std::to_string(row.text.size()) +
                      " pixels wide, not " + std::to_string(img.width));
            ok = false;
        }
        img.pixels.reserve(img.pixels.size() + row.text.size());
        for (char c : row.text) {
            typename decltype(img.pixels)::value_type pixel{};
            if (!pixel_of(c, pixel)) {
                error(res, lx, row.line, what + ": unknown pixel '" + std::string(1, c) + "'" + unknown_hint);
                ok = false;
                // The row is cut short here, so pixels no longer holds width times height entries;
                // that is why callers must drop the picture when the result is false.
                break;
            }
            img.pixels.push_back(pixel);
        }
        // Counts faulty rows too, so that the row numbers in later messages stay right.
        ++img.height;
    }
    return ok;
}

void parse_cursor_picture(Lexer& lx, Resources& res, const Token& name)
{
    const std::string what = "CURSOR " + name.text;
    CursorImage img;
    // The hot spot: two numbers before BEGIN.
    Token hx, hy;
    bool hot_ok = false;
    hx.line = lx.peek().line;
    if (lx.peek().kind == Token::Number) {
        hx = lx.next();
        lx.accept(",");
        if (lx.peek().kind == Token::Number) {
            hy = lx.next();
            hot_ok = true;
        }
    }
    // The fault is only noted here, so that the rows are still read and checked and the lexer ends
    // up behind END. The picture is dropped afterwards.
    if (!hot_ok)
        error(res, lx, hx.line, what + ": hot spot expected as x, y");
    if (!lx.accept_begin()) {
        error(res, lx, lx.peek().line, what + ": picture without BEGIN");
        skip_statement(lx);
        return;
    }
    const bool rows_ok = read_picture_rows(
        lx, res, what, img,
        [](char c, CursorImage::Pixel& pixel) {
            if (c == '.')
                pixel = CursorImage::Transparent;
            else if (c == 'X')
                pixel = CursorImage::Black;
            else if (c == 'o')
                pixel = CursorImage::White;
            else
                return false;
            return true;
        },
        " (use '.', 'X' or 'o')");
    const bool ok = rows_ok && hot_ok;
    if (!ok)
        return;
    if (img.height == 0) {
        error(res, lx, name.line, what + ": empty picture");
        return;
    }
    img.hot_x = static_cast<int>(hx.value);
    img.hot_y = static_cast<int>(hy.value);
    // Counted from 0, so a picture 32 pixels wide takes a hot spot x of 0 to 31.
    if (img.hot_x < 0 || img.hot_x >= img.width || img.hot_y < 0 || img.hot_y >= img.height) {
        error(res, lx, hx.line,
              what + ": hot spot " + hx.text + ", " + hy.text + " lies outside the " + std::to_string(img.width) +
                  " x " + std::to_string(img.height) + " picture");
        return;
    }
    std::string k = key_of(name);
    // A cursor may come from a picture or from a file, and the two are kept in separate maps, so
    // both are searched.
    if (res.cursors.count(k) || res.files["CURSOR"].count(k))
        error(res, lx, name.line, "duplicate CURSOR " + name.text);
    res.cursors[k] = std::move(img);
}

void parse_bitmap_picture(Lexer& lx, Resources& res, const Token& name)
{
    const std::string what = "BITMAP " + name.text;
    const std::string k = key_of(name);
    if (res.bitmaps.count(k) || res.derived_bitmaps.count(k) || res.files["BITMAP"].count(k))
        error(res, lx, name.line, "duplicate " + what);
    if (lx.peek().kind == Token::Ident && (lx.peek().text == "PRESSED" || lx.peek().text == "GREYED")) {
        std::string kind = lx.next().text;
        Token base = lx.next();
        if (base.kind != Token::Ident && base.kind != Token::String) {
            error(res, lx, base.line, what + ": base bitmap name expected");
            return;
        }
        // Only the kind and the key of the base are stored. The base is not looked up here, so it
        // may be defined later or in another text; find_bitmap_image finds it when asked.
        res.derived_bitmaps[k] = {kind, key_of(base)};
        return;
    }
    lx.accept_begin();
    BitmapImage img;
    // The palette index of each pixel character, -1 for none.
    static const auto palette_index = [] {
        std::array<signed char, 256> index;
        index.fill(-1);
        // The index is built once from the zero-ended list of characters, the place of a character
        // in it being its place in BITMAP_PALETTE. It is read through unsigned char, since a char
        // above 127 could otherwise give a negative index.
        for (int i = 0; BITMAP_PALETTE_CHARS[i]; ++i)
            index[static_cast<unsigned char>(BITMAP_PALETTE_CHARS[i])] = static_cast<signed char>(i);
        return index;
    }();
    const bool ok = read_picture_rows(
        lx, res, what, img,
        [](char c, unsigned& pixel) {
            const int at = palette_index[static_cast<unsigned char>(c)];
            if (at < 0)
                return false;
            pixel = BITMAP_PALETTE[at];
            return true;
        },
        "");
    if (!ok)
        return;
    if (img.height == 0) {
        error(res, lx, name.line, what + ": empty picture");
        return;
    }
    res.bitmaps[k] = std::move(img);
}

void parse_file_reference(Lexer& lx, Resources& res, const Token& name, const std::string& type)
{
    // This test must come before the load options are skipped: PRESSED and GREYED are plain words
    // and would be taken for options.
    if (type == "BITMAP" && (lx.peek().text == "BEGIN" || lx.peek().text == "{" || lx.peek().text == "PRESSED" ||
                             lx.peek().text == "GREYED")) {
        parse_bitmap_picture(lx, res, name);
        return;
    }
    while (lx.peek().kind == Token::Ident && lx.peek().text != "BEGIN")
        lx.next();  // load options
    if (type == "CURSOR" && (lx.peek().kind == Token::Number || lx.peek().text == "BEGIN" || lx.peek().text == "{")) {
        parse_cursor_picture(lx, res, name);
        return;
    }
    Token file = lx.next();
    if (file.kind != Token::String) {
        error(res, lx, file.line, type + " " + name.text + ": file name expected");
        return;
    }
    std::string k = key_of(name);
    if (res.files[type].count(k) || (type == "CURSOR" && res.cursors.count(k)))
        error(res, lx, name.line, "duplicate " + type + " " + name.text);
    // The text is stored after escapes were resolved, so a backslash in a path must be written
    // twice in the script.
    res.files[type][k] = file.text;
}


// ---- Dialog templates ----------------------------------------------------------------

struct StyleName {
    const char* name;
    DWORD value;
};

// Scripts name styles by word and headers are not read, so each usable word must have a row here.
// Names whose value is 0, such as WS_OVERLAPPED and SS_LEFT, are needed as well: they change no
// bit, but without a row they would be reported as unknown.
const StyleName kStyleNames[] = {
    {"WS_OVERLAPPED", WS_OVERLAPPED}, {"WS_POPUP", WS_POPUP}, {"WS_CHILD", WS_CHILD},
    {"WS_MINIMIZE", WS_MINIMIZE}, {"WS_VISIBLE", WS_VISIBLE}, {"WS_DISABLED", WS_DISABLED},
    {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS}, {"WS_CLIPCHILDREN", WS_CLIPCHILDREN}, {"WS_MAXIMIZE", WS_MAXIMIZE},
    {"WS_CAPTION", WS_CAPTION}, {"WS_BORDER", WS_BORDER}, {"WS_DLGFRAME", WS_DLGFRAME},
    {"WS_VSCROLL", WS_VSCROLL}, {"WS_HSCROLL", WS_HSCROLL}, {"WS_SYSMENU", WS_SYSMENU},
    {"WS_THICKFRAME", WS_THICKFRAME}, {"WS_SIZEBOX", WS_THICKFRAME}, {"WS_GROUP", WS_GROUP},
    {"WS_TABSTOP", WS_TABSTOP}, {"WS_MINIMIZEBOX", WS_MINIMIZEBOX}, {"WS_MAXIMIZEBOX", WS_MAXIMIZEBOX},
    {"WS_OVERLAPPEDWINDOW", WS_OVERLAPPEDWINDOW}, {"WS_POPUPWINDOW", WS_POPUPWINDOW},
    {"WS_EX_DLGMODALFRAME", WS_EX_DLGMODALFRAME}, {"WS_EX_NOPARENTNOTIFY", WS_EX_NOPARENTNOTIFY},
    {"WS_EX_TOPMOST", WS_EX_TOPMOST}, {"WS_EX_TRANSPARENT", WS_EX_TRANSPARENT},
    {"WS_EX_TOOLWINDOW", WS_EX_TOOLWINDOW}, {"WS_EX_WINDOWEDGE", WS_EX_WINDOWEDGE},
    {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE}, {"WS_EX_STATICEDGE", WS_EX_STATICEDGE},
    {"WS_EX_CONTROLPARENT", WS_EX_CONTROLPARENT},
    {"DS_ABSALIGN", DS_ABSALIGN}, {"DS_SYSMODAL", DS_SYSMODAL}, {"DS_3DLOOK", DS_3DLOOK},
    {"DS_FIXEDSYS", DS_FIXEDSYS}, {"DS_NOFAILCREATE", DS_NOFAILCREATE}, {"DS_LOCALEDIT", DS_LOCALEDIT},
    {"DS_SETFONT", DS_SETFONT}, {"DS_MODALFRAME", DS_MODALFRAME}, {"DS_NOIDLEMSG", DS_NOIDLEMSG},
    {"DS_SETFOREGROUND", DS_SETFOREGROUND}, {"DS_CONTROL", DS_CONTROL}, {"DS_CENTER", DS_CENTER},
    {"DS_CENTERMOUSE", DS_CENTERMOUSE}, {"DS_CONTEXTHELP", DS_CONTEXTHELP}, {"DS_SHELLFONT", DS_SHELLFONT},
    {"BS_PUSHBUTTON", BS_PUSHBUTTON}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON}, {"BS_CHECKBOX", BS_CHECKBOX},
    {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX}, {"BS_RADIOBUTTON", BS_RADIOBUTTON}, {"BS_3STATE", BS_3STATE},
    {"BS_AUTO3STATE", BS_AUTO3STATE}, {"BS_GROUPBOX", BS_GROUPBOX}, {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
    {"BS_OWNERDRAW", BS_OWNERDRAW}, {"BS_LEFTTEXT", BS_LEFTTEXT}, {"BS_LEFT", BS_LEFT}, {"BS_RIGHT", BS_RIGHT},
    {"BS_CENTER", BS_CENTER}, {"BS_MULTILINE", BS_MULTILINE}, {"BS_NOTIFY", BS_NOTIFY},
    {"SS_LEFT", SS_LEFT}, {"SS_CENTER", SS_CENTER}, {"SS_RIGHT", SS_RIGHT}, {"SS_ICON", SS_ICON},
    {"SS_BLACKRECT", SS_BLACKRECT}, {"SS_GRAYRECT", SS_GRAYRECT}, {"SS_WHITERECT", SS_WHITERECT},
    {"SS_BLACKFRAME", SS_BLACKFRAME}, {"SS_GRAYFRAME", SS_GRAYFRAME}, {"SS_WHITEFRAME", SS_WHITEFRAME},
    {"SS_SIMPLE", SS_SIMPLE}, {"SS_LEFTNOWORDWRAP", SS_LEFTNOWORDWRAP}, {"SS_OWNERDRAW", SS_OWNERDRAW},
    {"SS_BITMAP", SS_BITMAP}, {"SS_ETCHEDHORZ", SS_ETCHEDHORZ}, {"SS_ETCHEDVERT", SS_ETCHEDVERT},
    {"SS_ETCHEDFRAME", SS_ETCHEDFRAME}, {"SS_NOPREFIX", SS_NOPREFIX}, {"SS_NOTIFY", SS_NOTIFY},
    {"SS_CENTERIMAGE", SS_CENTERIMAGE}, {"SS_SUNKEN", SS_SUNKEN},
    {"ES_LEFT", ES_LEFT}, {"ES_CENTER", ES_CENTER}, {"ES_RIGHT", ES_RIGHT}, {"ES_MULTILINE", ES_MULTILINE},
    {"ES_UPPERCASE", ES_UPPERCASE}, {"ES_LOWERCASE", ES_LOWERCASE}, {"ES_PASSWORD", ES_PASSWORD},
    {"ES_AUTOVSCROLL", ES_AUTOVSCROLL}, {"ES_AUTOHSCROLL", ES_AUTOHSCROLL}, {"ES_NOHIDESEL", ES_NOHIDESEL},
    {"ES_READONLY", ES_READONLY}, {"ES_WANTRETURN", ES_WANTRETURN}, {"ES_NUMBER", ES_NUMBER},
    {"LBS_NOTIFY", LBS_NOTIFY}, {"LBS_SORT", LBS_SORT}, {"LBS_NOREDRAW", LBS_NOREDRAW},
    {"LBS_MULTIPLESEL", LBS_MULTIPLESEL}, {"LBS_OWNERDRAWFIXED", LBS_OWNERDRAWFIXED},
    {"LBS_OWNERDRAWVARIABLE", LBS_OWNERDRAWVARIABLE}, {"LBS_HASSTRINGS", LBS_HASSTRINGS},
    {"LBS_USETABSTOPS", LBS_USETABSTOPS}, {"LBS_NOINTEGRALHEIGHT", LBS_NOINTEGRALHEIGHT},
    {"LBS_WANTKEYBOARDINPUT", LBS_WANTKEYBOARDINPUT}, {"LBS_EXTENDEDSEL", LBS_EXTENDEDSEL},
    {"LBS_DISABLENOSCROLL", LBS_DISABLENOSCROLL}, {"LBS_NOSEL", LBS_NOSEL}, {"LBS_STANDARD", LBS_STANDARD},
    {"CBS_SIMPLE", CBS_SIMPLE}, {"CBS_DROPDOWN", CBS_DROPDOWN}, {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
    {"CBS_OWNERDRAWFIXED", CBS_OWNERDRAWFIXED}, {"CBS_OWNERDRAWVARIABLE", CBS_OWNERDRAWVARIABLE},
    {"CBS_AUTOHSCROLL", CBS_AUTOHSCROLL}, {"CBS_OEMCONVERT", CBS_OEMCONVERT}, {"CBS_SORT", CBS_SORT},
    {"CBS_HASSTRINGS", CBS_HASSTRINGS}, {"CBS_NOINTEGRALHEIGHT", CBS_NOINTEGRALHEIGHT},
    {"CBS_DISABLENOSCROLL", CBS_DISABLENOSCROLL}, {"CBS_UPPERCASE", CBS_UPPERCASE},
    {"CBS_LOWERCASE", CBS_LOWERCASE},
    {"SBS_HORZ", SBS_HORZ}, {"SBS_VERT", SBS_VERT},
    {"UDS_WRAP", UDS_WRAP}, {"UDS_SETBUDDYINT", UDS_SETBUDDYINT}, {"UDS_ALIGNRIGHT", UDS_ALIGNRIGHT},
    {"UDS_ALIGNLEFT", UDS_ALIGNLEFT}, {"UDS_AUTOBUDDY", UDS_AUTOBUDDY}, {"UDS_ARROWKEYS", UDS_ARROWKEYS},
    {"UDS_HORZ", UDS_HORZ}, {"UDS_NOTHOUSANDS", UDS_NOTHOUSANDS},
};

// A style expression: terms joined with '|', "NOT term" clears bits of
// the defaults (and of what came before).
DWORD parse_style(Lexer& lx, Resources& res, DWORD defaults)
{
    // Starting from WS_CHILD | WS_VISIBLE, the text "NOT WS_VISIBLE | WS_BORDER" gives WS_CHILD |
    // WS_BORDER. Terms work from left to right, so a NOT has no effect on bits set after it.
    DWORD value = defaults;
    for (;;) {
        bool negate = lx.accept("NOT");
        Token t = lx.next();
        DWORD term = 0;
        if (t.kind == Token::Number) {
            term = static_cast<DWORD>(t.value);
        } else if (t.kind == Token::Ident) {
            if (!style_by_name(t.text, term))
                error(res, lx, t.line, "unknown style '" + t.text + "'");
        } else if (t.kind == Token::Punct && t.text == "(") {
            // The inner expression starts from 0, not from value, so that its result is set, or
            // with NOT cleared, as one term.
            term = parse_style(lx, res, 0);
            if (!lx.accept(")"))
                error(res, lx, t.line, "')' expected");
        } else {
            // The wrong token has been taken and term stays 0, so value does not change and the
            // loop cannot hang on it.
            error(res, lx, t.line, "style expected, found '" + t.text + "'");
        }
        if (negate)
            value &= ~term;
        else
            value |= term;
        // Any token but '|' ends the expression and is left for the caller, normally the comma
        // before the next field.
        if (!lx.accept("|"))
            return value;
    }
}

bool number(Lexer& lx, Resources& res, int& out)
{
    // On failure the token is used up and out keeps its old value; callers that cannot go on
    // without the number return at once.
    Token t = lx.next();
    if (t.kind == Token::Ident) {
        // The standard command ids may be written by name.
        static const std::pair<const char*, int> ids[] = {{"IDOK", IDOK}, {"IDCANCEL", IDCANCEL}, {"IDABORT", IDABORT},
                                                          {"IDRETRY", IDRETRY}, {"IDIGNORE", IDIGNORE}, {"IDYES", IDYES},
                                                          {"IDNO", IDNO}, {"IDC_STATIC", -1}};
        for (const auto& [name, value] : ids)
            if (t.text == name) {
                out = value;
                return true;
            }
    }
    if (t.kind != Token::Number) {
        error(res, lx, t.line, "number expected, found '" + t.text + "'");
        return false;
    }
    out = static_cast<int>(t.value);
    return true;
}

// x, y, cx, cy
bool rect4(Lexer& lx, Resources& res, int& x, int& y, int& cx, int& cy)
{
    if (!number(lx, res, x)) return false;
    lx.accept(",");
    if (!number(lx, res, y)) return false;
    lx.accept(",");
    if (!number(lx, res, cx)) return false;
    lx.accept(",");
    return number(lx, res, cy);
}

// Text of a control: a string, or a resource name (ICON statements).
std::string control_text(Lexer& lx)
{
    Token t = lx.next();
    // 101 becomes "#101", the same form that resource_key gives an integer name.
    if (t.kind == Token::Number)
        return "#" + std::to_string(t.value);
    return t.text;
}

struct ControlKind {
    const char* keyword;
    const char* cls;
    DWORD defaults;  // besides WS_CHILD | WS_VISIBLE
    // False for controls whose statement begins with the id, such as EDITTEXT; reading a text
    // there would swallow the id.
    bool has_text;
};

// Several keywords share one window class and differ in the style bits that pick its kind. The
// styles a script gives are added to these, so dropping one takes a NOT, as in NOT WS_TABSTOP.
const ControlKind kControlKinds[] = {
    {"LTEXT", "STATIC", SS_LEFT | WS_GROUP, true},
    {"RTEXT", "STATIC", SS_RIGHT | WS_GROUP, true},
    {"CTEXT", "STATIC", SS_CENTER | WS_GROUP, true},
    {"ICON", "STATIC", SS_ICON, true},
    {"PUSHBUTTON", "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, true},
    {"DEFPUSHBUTTON", "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
    {"CHECKBOX", "BUTTON", BS_CHECKBOX | WS_TABSTOP, true},
    {"AUTOCHECKBOX", "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, true},
    {"STATE3", "BUTTON", BS_3STATE | WS_TABSTOP, true},
    {"AUTO3STATE", "BUTTON", BS_AUTO3STATE | WS_TABSTOP, true},
    {"RADIOBUTTON", "BUTTON", BS_RADIOBUTTON, true},
    {"AUTORADIOBUTTON", "BUTTON", BS_AUTORADIOBUTTON, true},
    {"GROUPBOX", "BUTTON", BS_GROUPBOX, true},
    {"EDITTEXT", "EDIT", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
    {"LISTBOX", "LISTBOX", LBS_NOTIFY | WS_BORDER, false},
    {"COMBOBOX", "COMBOBOX", CBS_SIMPLE | WS_TABSTOP, false},
    {"SCROLLBAR", "SCROLLBAR", SBS_HORZ, false},
};

// Fills item from one statement. False means that the statement is broken and a message was
// recorded; item may be half filled and the caller throws it away.
bool parse_dialog_item(Lexer& lx, Resources& res, const Token& keyword, DialogItem& item)
{
    DWORD base = WS_CHILD | WS_VISIBLE;
    if (keyword.text == "CONTROL") {
        item.text = control_text(lx);
        lx.accept(",");
        if (!number(lx, res, item.id))
            return false;
        lx.accept(",");
        Token cls = lx.next();
        item.class_name = cls.text;
        lx.accept(",");
        item.style = parse_style(lx, res, base);
        lx.accept(",");
        if (!rect4(lx, res, item.x, item.y, item.cx, item.cy))
            return false;
        if (lx.accept(","))
            item.ex_style = parse_style(lx, res, 0);
        return true;
    }
    for (const ControlKind& k : kControlKinds) {
        if (keyword.text != k.keyword)
            continue;
        item.class_name = k.cls;
        if (k.has_text) {
            item.text = control_text(lx);
            lx.accept(",");
        }
        if (!number(lx, res, item.id))
            return false;
        lx.accept(",");
        DWORD defaults = base | k.defaults;
        if (keyword.text == "ICON") {
            // ICON "name", id, x, y [, cx, cy [, style]]
            if (!number(lx, res, item.x)) return false;
            lx.accept(",");
            if (!number(lx, res, item.y)) return false;
            item.style = defaults;
            if (lx.accept(",")) {
                if (!number(lx, res, item.cx)) return false;
                lx.accept(",");
                if (!number(lx, res, item.cy)) return false;
                if (lx.accept(","))
                    item.style = parse_style(lx, res, defaults);
            }
            return true;
        }
        if (!rect4(lx, res, item.x, item.y, item.cx, item.cy))
            return false;
        item.style = defaults;
        if (lx.accept(",")) {
            // A combo box's kind (simple, drop-down, drop-down list) given
            // takes the place of the default one.
            bool combo = keyword.text == "COMBOBOX";
            // CBS_SIMPLE is 1, CBS_DROPDOWN 2 and CBS_DROPDOWNLIST 3, so these are values of a
            // two-bit field and not separate flags. Adding CBS_DROPDOWN to the default 1 would
            // give 3, a drop-down list; clearing the field first gives 2. When the script names no
            // kind the field stays 0 and is set back to simple below.
            item.style = parse_style(lx, res, combo ? defaults & ~CBS_DROPDOWNLIST : defaults);
            if (combo && (item.style & CBS_DROPDOWNLIST) == 0)
                item.style |= CBS_SIMPLE;
            if (lx.accept(","))
                item.ex_style = parse_style(lx, res, 0);
        }
        return true;
    }
    error(res, lx, keyword.line, "unknown dialog control '" + keyword.text + "'");
    return false;
}

void parse_dialog(Lexer& lx, Resources& res, const Token& name, bool extended)
{
    DialogTemplate tpl;
    tpl.name = name.text;
    // Load options, then the rectangle (DIALOGEX may add a help id).
    while (lx.peek().kind == Token::Ident && lx.peek().text != "BEGIN")
        lx.next();
    // Without a rectangle the rest cannot be made out, so the whole dialog is skipped to its END
    // and not stored.
    if (!rect4(lx, res, tpl.x, tpl.y, tpl.cx, tpl.cy)) {
        skip_statement(lx);
        return;
    }
    if (extended && lx.accept(",")) {
        int help = 0;
        number(lx, res, help);
    }
    bool styled = false;
    bool captioned = false;
    for (;;) {
        const Token& t = lx.peek();
        if (t.kind != Token::Ident || t.text == "BEGIN")
            break;
        Token opt = lx.next();
        if (opt.text == "STYLE") {
            tpl.style = parse_style(lx, res, 0);
            styled = true;
        } else if (opt.text == "EXSTYLE") {
            tpl.ex_style = parse_style(lx, res, 0);
        } else if (opt.text == "CAPTION") {
            Token c = lx.next();
            if (c.kind != Token::String)
                error(res, lx, c.line, "CAPTION text expected");
            tpl.caption = c.text;
            captioned = true;
        } else if (opt.text == "FONT") {
            number(lx, res, tpl.font_points);
            lx.accept(",");
            Token face = lx.next();
            if (face.kind != Token::String)
                error(res, lx, face.line, "FONT face expected");
            else
                tpl.font_face = face.text;
            // DIALOGEX: weight, italic, charset
            while (lx.accept(","))
                lx.next();
        } else if (opt.text == "MENU") {
            tpl.menu = lx.next().text;
        } else if (opt.text == "CLASS") {
            tpl.class_name = lx.next().text;
        } else if (opt.text == "LANGUAGE" || opt.text == "VERSION" || opt.text == "CHARACTERISTICS") {
            lx.next();
            if (lx.accept(","))
                lx.next();
        } else {
            error(res, lx, opt.line, "unknown dialog option '" + opt.text + "'");
        }
    }
    // The default applies only without a STYLE statement. The caption bit is added after the whole
    // list is read, so the order of STYLE and CAPTION does not matter and STYLE cannot wipe it.
    if (!styled)
        tpl.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    if (captioned)
        tpl.style |= WS_CAPTION;
    if (!lx.accept_begin()) {
        error(res, lx, lx.peek().line, "DIALOG without BEGIN");
        skip_statement(lx);
        return;
    }
    for (;;) {
        if (lx.accept_end())
            break;
        Token kw = lx.next();
        if (kw.kind == Token::End) {
            error(res, lx, kw.line, "DIALOG not closed");
            // A dialog cut off by the end of the text is still stored with the controls read so
            // far.
            break;
        }
        DialogItem item;
        // parse_dialog_item has reported its own faults, so only a token that is not a word needs
        // a message here. Either way just this item is lost.
        if (kw.kind != Token::Ident || !parse_dialog_item(lx, res, kw, item)) {
            if (kw.kind != Token::Ident)
                error(res, lx, kw.line, "dialog control expected, found '" + kw.text + "'");
            // Skip the rest of the broken line.
            while (lx.peek().kind != Token::End && lx.peek().line == kw.line)
                lx.next();
            continue;
        }
        tpl.items.push_back(std::move(item));
    }
    std::string key = key_of(name);
    if (res.dialogs.count(key))
        error(res, lx, name.line, "duplicate dialog " + name.text);
    res.dialogs[key] = std::move(tpl);
}

}  // namespace

// value is written only on success; parse_style relies on this to keep its term at 0 for an
// unknown word.
bool style_by_name(const std::string& name, DWORD& value)
{
    for (const StyleName& s : kStyleNames)
        if (name == s.name) {
            value = s.value;
            return true;
        }
    return false;
}

void parse(std::string_view text, const std::string& file, Resources& res)
{
    Lexer lx(text, file);
    for (;;) {
        Token t = lx.next();
        if (t.kind == Token::End)
            return;
        // Tested first because STRINGTABLE stands without a name, while the other statements begin
        // with a name followed by the type.
        if (t.kind == Token::Ident && t.text == "STRINGTABLE") {
            parse_stringtable(lx, res);
            continue;
        }
        if (t.kind == Token::Ident || t.kind == Token::Number || t.kind == Token::String) {
            Token type = lx.next();
            if (type.text == "MENU") {
                parse_menu(lx, res, t);
            } else if (type.text == "ACCELERATORS") {
                parse_accelerators(lx, res, t);
            } else if (type.text == "DIALOG" || type.text == "DIALOGEX") {
                parse_dialog(lx, res, t, type.text == "DIALOGEX");
            } else if (type.text == "CURSOR" || type.text == "ICON" || type.text == "BITMAP") {
                parse_file_reference(lx, res, t, type.text);
            } else {
                // Types the parser does not know yet are skipped whole.
                error(res, lx, type.line, "unknown resource type '" + type.text + "'");
                skip_statement(lx);
            }
            continue;
        }
        error(res, lx, t.line, "unexpected '" + t.text + "'");
    }
}

const Resources& resources()
{
    // Built on the first call and never changed after, so pointers and references that the
    // look-ups return stay good until the program ends. Faults are printed but do not keep the
    // rest from being used.
    static const Resources all = [] {
        Resources res;
        for (const ResourceText& file : resource_texts())
            parse(file.text, file.name, res);
        for (const std::string& e : res.errors)
            std::fprintf(stderr, "resource: %s\n", e.c_str());
        return res;
    }();
    return all;
}

// Must give the same keys as key_of: an integer name of 101 and the text "#101" both lead to what
// the script calls 101. Other names are compared in upper case, and null gives an empty key.
std::string resource_key(LPCSTR name)
{
    if (!name)
        return {};
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
    if (name[0] == '#')
        return name;
    std::string k = name;
    for (char& c : k)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return k;
}

// type must be spelled as in the script, in upper case, for instance "ICON"; null means there is
// no such entry.
const std::string* find_file_resource(const std::string& type, LPCSTR name)
{
    const auto& files = resources().files;
    auto t = files.find(type);
    if (t == files.end())
        return nullptr;
    auto it = t->second.find(resource_key(name));
    return it == t->second.end() ? nullptr : &it->second;
}

const CursorImage* find_cursor_image(LPCSTR name)
{
    const auto& cursors = resources().cursors;
    auto it = cursors.find(resource_key(name));
    return it == cursors.end() ? nullptr : &it->second;
}

// Returns 0 for an unknown name, which parse_accelerators turns into its own -1. Letter and digit
// keys have no names here; scripts give them as strings.
int virtual_key_by_name(const std::string& name)
{
    static const std::map<std::string, int> names = [] {
        std::map<std::string, int> m{
            {"VK_BACK", VK_BACK},     {"VK_TAB", VK_TAB},       {"VK_RETURN", VK_RETURN},
            {"VK_SHIFT", VK_SHIFT},   {"VK_CONTROL", VK_CONTROL}, {"VK_MENU", VK_MENU},
            {"VK_ESCAPE", VK_ESCAPE}, {"VK_SPACE", VK_SPACE},   {"VK_PRIOR", VK_PRIOR},
            {"VK_NEXT", VK_NEXT},     {"VK_END", VK_END},       {"VK_HOME", VK_HOME},
            {"VK_LEFT", VK_LEFT},     {"VK_UP", VK_UP},         {"VK_RIGHT", VK_RIGHT},
            {"VK_DOWN", VK_DOWN},     {"VK_INSERT", VK_INSERT}, {"VK_DELETE", VK_DELETE},
            {"VK_HELP", VK_HELP},     {"VK_ADD", VK_ADD},       {"VK_SUBTRACT", VK_SUBTRACT},
            {"VK_MULTIPLY", VK_MULTIPLY}, {"VK_DIVIDE", VK_DIVIDE}, {"VK_DECIMAL", VK_DECIMAL}};
        for (int i = 1; i <= 12; ++i)
            m["VK_F" + std::to_string(i)] = VK_F1 + i - 1;
        for (int i = 0; i <= 9; ++i)
            m["VK_NUMPAD" + std::to_string(i)] = VK_NUMPAD0 + i;
        return m;
    }();
    auto it = names.find(name);
    return it == names.end() ? 0 : it->second;
}

namespace {
// The pushed-in look: the picture inside the frame moves one pixel right
// and down; the frame turns dark above and left, white below and right.
BitmapImage pressed_of(const BitmapImage& up)
{
    // The copy only sets the size, since each pixel is written below; the picture is read from up
    // and so never from pixels already moved.
    BitmapImage out = up;
    const unsigned face = BITMAP_PALETTE[0];
    const int w = up.width, h = up.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The first test that fits wins, so the corners at the bottom left and top right are
            // dark and not white. For a width of 16 the picture columns 2 to 13 land on 3 to 14,
            // column 15 is the white edge and column 2 is left in the face colour.
            unsigned p = face;
            if (x == 0 || y == 0)
                p = 0x808080;
            else if (x == w - 1 || y == h - 1)
                p = 0xFFFFFF;
            else if (x == 1 || y == 1)
                p = 0x000000;
            else if (x - 1 >= 2 && y - 1 >= 2 && x - 1 < w - 2 && y - 1 < h - 2)
                p = up.at(x - 1, y - 1);
            out.pixels[static_cast<std::size_t>(y) * w + x] = p;
        }
    return out;
}

// The greyed look: inside the frame every dark pixel turns dark grey with a
// white shadow below and right of it; light pixels become the face.
BitmapImage greyed_of(const BitmapImage& up)
{
    BitmapImage out = up;
    const unsigned face = BITMAP_PALETTE[0];
    const int w = up.width, h = up.height;
    // The frame is two pixels wide on each side and is left as it was.
    auto inside = [&](int x, int y) { return x >= 2 && y >= 2 && x < w - 2 && y < h - 2; };
    auto dark = [&](int x, int y) {
        unsigned p = up.at(x, y);
        // Brightness on a scale of 0 to 255 from weights that add up to 100. Pure red 0xFF0000
        // gives 255 * 30 / 100 = 76 and counts as dark; yellow 0xFFFF00 gives 226 and, being at
        // least 176, as light. The face colour is never dark, whatever its brightness.
        unsigned lum = ((p >> 16) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
        return p != face && lum < 0xB0;
    };
    // The clearing pass must be complete before the shadows are drawn, because a shadow lands one
    // row down and would be cleared again. Darkness is judged on up, so what has been drawn does
    // not disturb it.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inside(x, y))
                out.pixels[static_cast<std::size_t>(y) * w + x] = face;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inside(x, y) && dark(x, y)) {
                // A shadow is left out where the pixel it would fall on is dark itself, so white
                // shows only beside a shape and not on it.
                if (inside(x + 1, y + 1) && !dark(x + 1, y + 1))
                    out.pixels[static_cast<std::size_t>(y + 1) * w + x + 1] = 0xFFFFFF;
            }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inside(x, y) && dark(x, y))
                out.pixels[static_cast<std::size_t>(y) * w + x] = 0x808080;
    return out;
}
}  // namespace

// out gets a copy, and stays as it was when the result is false. A plain bitmap goes before a
// derived one of the same name.
bool find_bitmap_image(LPCSTR name, BitmapImage& out)
{
    const Resources& res = resources();
    std::string k = resource_key(name);
    if (auto it = res.bitmaps.find(k); it != res.bitmaps.end()) {
        out = it->second;
        return true;
    }
    auto d = res.derived_bitmaps.find(k);
    if (d == res.derived_bitmaps.end())
        return false;
    // The base is searched among plain bitmaps only, so one derived bitmap cannot be based on
    // another.
    auto base = res.bitmaps.find(d->second.second);
    // Below 5 pixels either way nothing would lie between the two-pixel frames: 5 - 2 - 2 leaves
    // 1.
    if (base == res.bitmaps.end() || base->second.width < 5 || base->second.height < 5)
        return false;
    out = d->second.first == "PRESSED" ? pressed_of(base->second) : greyed_of(base->second);
    return true;
}

}  // namespace rc

HBITMAP LoadBitmapA(HINSTANCE, LPCSTR name)
{
    rc::BitmapImage img;
    if (!rc::find_bitmap_image(name, img))
        return nullptr;
    std::vector<BYTE> bits(static_cast<std::size_t>(img.width) * img.height * 4);
    for (std::size_t i = 0; i < img.pixels.size(); ++i) {
        unsigned p = img.pixels[i];
        // 32-bit pixels are stored blue first: 0xC08040 becomes the bytes 40, 80, C0 and 0 in hex,
        // the last left at 0 by the vector.
        bits[i * 4] = static_cast<BYTE>(p & 0xFF);
        bits[i * 4 + 1] = static_cast<BYTE>((p >> 8) & 0xFF);
        bits[i * 4 + 2] = static_cast<BYTE>((p >> 16) & 0xFF);
    }
    return CreateBitmap(img.width, img.height, 1, 32, bits.data());
}

int LoadStringA(HINSTANCE, UINT id, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    const auto& strings = rc::resources().strings;
    auto it = strings.find(id);
    if (it == strings.end()) {
        // An unknown id looks to the caller like an empty text, as both return 0.
        buffer[0] = '\0';
        return 0;
    }
    // One place is kept for the ending zero, so a text of 10 characters in a buffer of 4 gives 3
    // characters and returns 3. The result does not tell that the text was cut.
    std::size_t n = std::min<std::size_t>(it->second.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, it->second.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}
