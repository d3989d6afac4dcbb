#include "framework/win32/Win32HandleMap.h"

#include <map>
#include <memory>

#include "framework/CMenu.h"
#include "framework/CWnd.h"

namespace {

std::map<HWND, CWnd*>& Permanent() {
    static std::map<HWND, CWnd*> map;
    return map;
}
std::map<HWND, std::unique_ptr<CWnd>>& StandIns() {
    static std::map<HWND, std::unique_ptr<CWnd>> map;
    return map;
}
std::map<HMENU, std::unique_ptr<CMenu>>& Menus() {
    static std::map<HMENU, std::unique_ptr<CMenu>> map;
    return map;
}

}  // namespace

void CHandleMap::Attach(HWND hWnd, CWnd* pWnd) {
    Permanent()[hWnd] = pWnd;
    StandIns().erase(hWnd);
}

CWnd* CHandleMap::FromHandlePermanent(HWND hWnd) {
    const auto it = Permanent().find(hWnd);
    return it == Permanent().end() ? nullptr : it->second;
}

CWnd* CHandleMap::FromHandle(HWND hWnd) {
    if (hWnd == nullptr) return nullptr;
    if (CWnd* pWnd = FromHandlePermanent(hWnd)) return pWnd;
    auto& standIn = StandIns()[hWnd];
    if (!standIn) {
        standIn = std::make_unique<CWnd>();
        standIn->m_hWnd = hWnd;
    }
    return standIn.get();
}

CMenu* CHandleMap::FromHandle(HMENU hMenu) {
    if (hMenu == nullptr) return nullptr;
    auto& menu = Menus()[hMenu];
    if (!menu) {
        menu = std::make_unique<CMenu>();
        menu->m_hMenu = hMenu;
    }
    return menu.get();
}

void CHandleMap::ForgetDestroyed() {
    // A handle can be reused for a new window, so none of a gone one may stay mapped.
    std::erase_if(Permanent(), [](const auto& entry) {
        if (::IsWindow(entry.first)) return false;
        entry.second->m_hWnd = nullptr;
        return true;
    });
    std::erase_if(StandIns(), [](const auto& entry) { return !::IsWindow(entry.first); });
    std::erase_if(Menus(), [](const auto& entry) { return !::IsMenu(entry.first); });
}
