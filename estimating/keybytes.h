#pragma once
// Keys of what a kept result was made from: values appended as their bytes,
// compared with the key of the next use to tell whether the result still
// holds.
#include <string>
#include <type_traits>

template <class T>
void append_key_bytes(std::string& key, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}
