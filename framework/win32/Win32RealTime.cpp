// The wall clock on Win32: the system time, in 100 ns units since 1601.
#include <windows.h>

#include "framework/AfxRealTime.h"

std::int64_t AfxGetRealTime() {
    FILETIME ft;
    ::GetSystemTimeAsFileTime(&ft);
    const auto ticks =
        static_cast<std::int64_t>((std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime);
    // 1601 to 1970: 11,644,473,600 s.
    return ticks / 10 - INT64_C(11644473600000000);
}
