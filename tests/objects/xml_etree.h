#pragma once
// Test files written the way outside tools write them: Python's
// xml.etree, one tag a line. An element is given as JSON
// [tag, {attributes}, children] (children: elements, or a text).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace xmltest {

inline std::string quoted(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

using Attrs = std::vector<std::pair<std::string, std::string>>;

inline std::string attrs_json(const Attrs& attrs)
{
    std::string out = "{";
    for (std::size_t i = 0; i < attrs.size(); ++i)
        out += (i ? "," : "") + quoted(attrs[i].first) + ":" + quoted(attrs[i].second);
    return out + "}";
}

// An element with children.
inline std::string el(const std::string& tag, const Attrs& attrs = {}, const std::vector<std::string>& children = {})
{
    std::string out = "[" + quoted(tag) + "," + attrs_json(attrs) + ",[";
    for (std::size_t i = 0; i < children.size(); ++i)
        out += (i ? "," : "") + children[i];
    return out + "]]";
}

// An element holding a text.
inline std::string text_el(const std::string& tag, const std::string& text)
{
    return "[" + quoted(tag) + ",{}," + quoted(text) + "]";
}

// Writes the element to path with xml.etree.
inline void write(const std::string& path, const std::string& root)
{
    static const char* const script = R"PY(
import json, sys
import xml.etree.ElementTree as ET

def build(spec, parent=None):
    tag, attrs, body = spec
    node = ET.Element(tag, attrs) if parent is None else ET.SubElement(parent, tag, attrs)
    if isinstance(body, str):
        node.text = body
    else:
        for child in body:
            build(child, node)
    return node

with open(sys.argv[1], encoding="utf-8") as f:
    root = build(json.load(f))
ET.indent(root)
ET.ElementTree(root).write(sys.argv[2], xml_declaration=True, encoding="utf-8")
)PY";
    std::ofstream(path + ".py") << script;
    std::ofstream(path + ".json") << root;
    const std::string cmd = "/usr/bin/python3 '" + path + ".py' '" + path + ".json' '" + path + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

}  // namespace xmltest
