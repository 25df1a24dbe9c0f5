#pragma once
// The resource texts (string tables, menus, accelerators, dialog templates)
// compiled into the program. Each entry is one *.rc file of resources/.
#include <span>

struct ResourceText {
    const char* name;  // file name relative to resources/
    const char* text;  // whole file
};

std::span<const ResourceText> resource_texts();
