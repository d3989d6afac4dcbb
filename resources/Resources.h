#pragma once

#include <cstdint>
#include <span>

// Resources compiled into the program, found by number and type ("SOUND", "ICON").
// Empty when there is none. On Windows, where icons are the system's own kind of
// resource and are loaded as such, only named types such as "SOUND" are found here.
std::span<const std::uint8_t> FindResourceBytes(unsigned id, const char* type);

// The string table: the text of string `id`, or nullptr when there is none.
const char* FindResourceString(unsigned id);
