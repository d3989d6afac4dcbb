// The resources as windres put them into a Windows exe: every exe that links
// vesk_resources carries them, the program too.
#include <windows.h>

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cwctype>
#include <initializer_list>
#include <string>
#include <vector>

#include "resources/Resources.h"
#include "resources/resource.h"
#include "volume/CWaveImage.h"

namespace {

HMODULE Self() {
    return GetModuleHandleW(nullptr);
}

std::string LoadText(unsigned id) {
    char text[256];
    const int length = LoadStringA(Self(), id, text, static_cast<int>(sizeof text));
    return std::string(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

// A value of the exe's own version resource, or "" when there is none.
std::string VersionValue(const char* name) {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0) return "";
    std::vector<char> info(size);
    if (!GetFileVersionInfoA(path, 0, size, info.data())) return "";
    void* value = nullptr;
    UINT length = 0;
    const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(info.data(), key.c_str(), &value, &length) || length == 0) return "";
    return static_cast<const char*>(value);
}

}  // namespace

TEST(WindowsResources, StringTableHoldsTheSameTextAsFindResourceString) {
    ASSERT_NE(FindResourceString(IDS_ABOUTBOX), nullptr);
    EXPECT_EQ(LoadText(IDS_ABOUTBOX), "&About Vesk...");
    EXPECT_EQ(LoadText(IDS_ABOUTBOX), FindResourceString(IDS_ABOUTBOX));
    EXPECT_EQ(LoadText(IDD_ABOUTBOX), "");
}

TEST(WindowsResources, SoundIsTheWholeRecordingUnderItsOwnType) {
    const auto bytes = FindResourceBytes(IDR_NOISE, "SOUND");
    EXPECT_EQ(bytes.size(), VESK_NOISE_FILE_SIZE);
    const auto wave = CWaveImage::Parse(bytes);
    ASSERT_TRUE(wave.has_value());
    EXPECT_EQ(wave->Channels(), 1u);
    EXPECT_EQ(wave->SampleRate(), 44100u);
    // Looked for by the system's WAVE type, as PlaySound's SND_RESOURCE does, it is not there.
    EXPECT_EQ(FindResourceA(Self(), MAKEINTRESOURCEA(IDR_NOISE), "WAVE"), nullptr);
}

TEST(WindowsResources, IconsLoadInBothSizes) {
    for (const unsigned id : std::initializer_list<unsigned>{IDR_MAINFRAME, IDI_PATTERN}) {
        EXPECT_NE(LoadIconW(Self(), MAKEINTRESOURCEW(id)), nullptr) << id;
        for (const int size : {16, 32}) {
            const auto icon = static_cast<HICON>(
                LoadImageW(Self(), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
            ASSERT_NE(icon, nullptr) << id << " at " << size;
            ICONINFO info{};
            ASSERT_TRUE(GetIconInfo(icon, &info));
            BITMAP bitmap{};
            GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
            EXPECT_EQ(bitmap.bmWidth, size) << id;
            DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
            DestroyIcon(icon);
        }
    }
    // The .ico files are icons here, not bytes of a named type.
    EXPECT_TRUE(FindResourceBytes(IDR_MAINFRAME, "ICON").empty());
}

TEST(WindowsResources, VersionNamesTheProductItsVersionAndItsMakers) {
    EXPECT_EQ(VersionValue("ProductName"), "Vesk Noise");
    EXPECT_EQ(VersionValue("ProductVersion"), VESK_VERSION);
    EXPECT_EQ(VersionValue("FileVersion"), VESK_VERSION);
    // As LICENSE has them, which the properties of the exe show.
    EXPECT_EQ(VersionValue("CompanyName"), "the Vesk Noise developers");
    EXPECT_EQ(VersionValue("LegalCopyright"), "Copyright (c) " VESK_COPYRIGHT);
}

TEST(WindowsResources, ManifestMakesTheProgramSystemDpiAwareWithTheClassicControls) {
    // Read back from the activation context that the loader made of the exe's manifest.
    // (Wine itself treats every program as aware of the monitor's DPI, so the awareness
    // calls tell nothing there.)
    wchar_t value[16] = {};
    SIZE_T length = 0;
    ASSERT_TRUE(QueryActCtxSettingsW(0, nullptr, nullptr, L"dpiAware", value, 16, &length));
    EXPECT_STREQ(value, L"true");

    // No Common Controls 6 dependency: comctl32 is the system's own, not the
    // side-by-side one of version 6.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&controls));
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(GetModuleHandleW(L"comctl32.dll"), path, MAX_PATH);
    std::wstring lower(path);
    for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
    EXPECT_NE(lower.find(L"\\system32\\comctl32.dll"), std::wstring::npos) << lower;
    EXPECT_EQ(lower.find(L"common-controls"), std::wstring::npos) << lower;
}
