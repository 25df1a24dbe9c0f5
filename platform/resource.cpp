#include "platform/resource.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/menu.h"
#include "platform/user.h"
#include "resources/resource_texts.h"

namespace rc {

Lexer::Lexer(std::string_view text, std::string file) : text_(text), file_(std::move(file)) {}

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
        if (text_.compare(pos_, 2, "//") == 0 || text_[pos_] == '#') {
            while (!at_end() && text_[pos_] != '\n')
                ++pos_;
            continue;
        }
        if (text_.compare(pos_, 2, "/*") == 0) {
            std::size_t close = text_.find("*/", pos_ + 2);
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
            char ch = text_[pos_++];
            if (ch == '"') {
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
    t.kind = Token::Punct;
    t.text = std::string(1, c);
    ++pos_;
    return t;
}

namespace {

void error(Resources& res, const Lexer& lx, int line, const std::string& what)
{
    res.errors.push_back(lx.file() + ":" + std::to_string(line) + ": " + what);
}

void skip_statement(Lexer& lx)
{
    // Skip to the end of the next BEGIN ... END block.
    int depth = 0;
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
        lx.accept(",");
        Token text = lx.next();
        if (text.kind != Token::String) {
            error(res, lx, text.line, "string expected after id " + id.text);
            continue;
        }
        UINT key = static_cast<UINT>(id.value);
        if (res.strings.count(key))
            error(res, lx, id.line, "duplicate string id " + id.text);
        res.strings[key] = text.text;
    }
}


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
        int key = -1;
        bool control_char = false;
        if (ev.kind == Token::String) {
            if (ev.text.size() == 2 && ev.text[0] == '^') {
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

void parse_file_reference(Lexer& lx, Resources& res, const Token& name, const std::string& type)
{
    while (lx.peek().kind == Token::Ident)
        lx.next();  // load options
    Token file = lx.next();
    if (file.kind != Token::String) {
        error(res, lx, file.line, type + " " + name.text + ": file name expected");
        return;
    }
    std::string k = key_of(name);
    if (res.files[type].count(k))
        error(res, lx, name.line, "duplicate " + type + " " + name.text);
    res.files[type][k] = file.text;
}

}  // namespace

void parse(std::string_view text, const std::string& file, Resources& res)
{
    Lexer lx(text, file);
    for (;;) {
        Token t = lx.next();
        if (t.kind == Token::End)
            return;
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

const std::string* find_file_resource(const std::string& type, LPCSTR name)
{
    const auto& files = resources().files;
    auto t = files.find(type);
    if (t == files.end())
        return nullptr;
    auto it = t->second.find(resource_key(name));
    return it == t->second.end() ? nullptr : &it->second;
}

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

}  // namespace rc

int LoadStringA(HINSTANCE, UINT id, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    const auto& strings = rc::resources().strings;
    auto it = strings.find(id);
    if (it == strings.end()) {
        buffer[0] = '\0';
        return 0;
    }
    std::size_t n = std::min<std::size_t>(it->second.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, it->second.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}
