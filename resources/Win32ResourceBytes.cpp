// FindResourceBytes on Windows: resources of a named type ("SOUND") that windres put
// into the exe. Icons are the system's ICON resources there, for LoadIcon, so
// FindResourceBytes(id, "ICON") finds nothing.
#include <windows.h>

#include "resources/Resources.h"

std::span<const std::uint8_t> FindResourceBytes(unsigned id, const char* type) {
    // Resource numbers are 16 bits; a larger one would be cut to another's.
    if (id > 0xFFFF) return {};
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (info == nullptr) return {};
    const HGLOBAL loaded = LoadResource(module, info);
    const void* bytes = loaded == nullptr ? nullptr : LockResource(loaded);
    if (bytes == nullptr) return {};
    return {static_cast<const std::uint8_t*>(bytes), SizeofResource(module, info)};
}
