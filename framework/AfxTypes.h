#pragma once

// The framework's vocabulary: handle types, messages and flags of the classic desktop
// API. On Windows they are the system's own, so the Win32 backend passes them straight
// through; elsewhere the framework spells them itself, with the same values.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the macros
#endif
#include <windows.h>
// windows.h before commctrl.h, which builds on it.
#include <commctrl.h>

#include <type_traits>

// The framework's text is char throughout: the narrow (ANSI) API, not UNICODE.
static_assert(std::is_same_v<LPCTSTR, const char*>, "build without UNICODE");
#else
#include "framework/AfxVocabulary.h"
#endif

// The framework's own command: Help, as the classic framework numbers it.
constexpr UINT ID_HELP = 0xE146;

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    int Width() const { return static_cast<int>(right - left); }
    int Height() const { return static_cast<int>(bottom - top); }
};
