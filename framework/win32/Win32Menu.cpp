// CMenu on a menu handle of the system's: each method one call.
#include "framework/AfxAssert.h"
#include "framework/CMenu.h"
#include "framework/win32/Win32HandleMap.h"

BOOL CMenu::CreatePopupMenu() {
    AFX_ASSERT(m_hMenu == nullptr);
    m_hMenu = ::CreatePopupMenu();
    return m_hMenu != nullptr;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    AFX_ASSERT(::IsMenu(m_hMenu));
    return ::AppendMenu(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    AFX_ASSERT(::IsMenu(m_hMenu));
    return ::ModifyMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDCheck, UINT nFlags) {
    AFX_ASSERT(::IsMenu(m_hMenu));
    return ::CheckMenuRadioItem(m_hMenu, nIDFirst, nIDLast, nIDCheck, nFlags);
}

int CMenu::GetMenuItemCount() const {
    AFX_ASSERT(::IsMenu(m_hMenu));
    return ::GetMenuItemCount(m_hMenu);
}

UINT CMenu::GetMenuItemID(int nPos) const {
    AFX_ASSERT(::IsMenu(m_hMenu));
    return ::GetMenuItemID(m_hMenu, nPos);
}

UINT CMenu::GetMenuState(int nPos) const {
    AFX_ASSERT(::IsMenu(m_hMenu));
    return ::GetMenuState(m_hMenu, static_cast<UINT>(nPos), MF_BYPOSITION);
}

std::string CMenu::GetMenuString(int nPos) const {
    AFX_ASSERT(::IsMenu(m_hMenu));
    char text[256];
    const int length =
        ::GetMenuString(m_hMenu, static_cast<UINT>(nPos), text, sizeof text, MF_BYPOSITION);
    return std::string(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

CMenu* CMenu::GetSubMenu(int nPos) const {
    AFX_ASSERT(::IsMenu(m_hMenu));
    return CHandleMap::FromHandle(::GetSubMenu(m_hMenu, nPos));
}
