#include "platform/resource.h"

#include <cctype>
#include <cstdio>
#include <cstring>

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
            // Types the parser does not know yet are skipped whole.
            error(res, lx, type.line, "unknown resource type '" + type.text + "'");
            skip_statement(lx);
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
