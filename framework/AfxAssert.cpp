#include "framework/AfxAssert.h"

#include <cstdio>
#include <cstdlib>

void afx::AssertFailed(const char* expression, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, expression);
    std::fflush(stderr);
    std::abort();
}
