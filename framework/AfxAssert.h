#pragma once

// The framework's checks of its callers: a wrapper called on an object with no window is
// a programming error, and stops the program where it happened. On in every build but a
// release one, so the developers' and the tests' optimised trees (whose NDEBUG turns
// assert() off) catch it too; the build defines VESK_NO_ASSERT for a release.
#ifdef VESK_NO_ASSERT
// Unevaluated: names used only here stay used.
#define AFX_ASSERT(expr) static_cast<void>(sizeof(!(expr)))
#else
#define AFX_ASSERT(expr) \
    ((expr) ? static_cast<void>(0) : afx::AssertFailed(#expr, __FILE__, __LINE__))
#endif

namespace afx {

// Says which check failed, and where, on stderr, then aborts.
[[noreturn]] void AssertFailed(const char* expression, const char* file, int line);

}  // namespace afx
