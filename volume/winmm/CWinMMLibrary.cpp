#include "volume/winmm/CWinMMLibrary.h"

#include <cwchar>
#include <iterator>

namespace {

// A function of the module, or null; through void (*)(), which converts to any
// function pointer without a warning.
template <typename Function>
bool Find(HMODULE module, const char* name, Function& function) {
    function =
        reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    return function != nullptr;
}

}  // namespace

const CWinMMLibrary& CWinMMLibrary::Get() {
    static const CWinMMLibrary library = Load();
    return library;
}

CWinMMLibrary CWinMMLibrary::Load() {
    // From the system folder only: never a winmm.dll beside the exe, in a downloads
    // folder say.
    wchar_t path[MAX_PATH];
    const wchar_t name[] = L"\\winmm.dll";
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length + std::size(name) > MAX_PATH) return {};
    std::wcscpy(path + length, name);
    const HMODULE module = LoadLibraryW(path);
    if (module == nullptr) return {};
    CWinMMLibrary found;
    if (Find(module, "waveOutOpen", found.waveOutOpen) &&
        Find(module, "waveOutClose", found.waveOutClose) &&
        Find(module, "waveOutPrepareHeader", found.waveOutPrepareHeader) &&
        Find(module, "waveOutUnprepareHeader", found.waveOutUnprepareHeader) &&
        Find(module, "waveOutWrite", found.waveOutWrite) &&
        Find(module, "waveOutReset", found.waveOutReset) &&
        Find(module, "waveOutGetPosition", found.waveOutGetPosition) &&
        Find(module, "waveOutGetVolume", found.waveOutGetVolume) &&
        Find(module, "waveOutSetVolume", found.waveOutSetVolume))
        return found;
    return {};
}
