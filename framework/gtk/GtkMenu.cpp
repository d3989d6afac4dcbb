// CMenu on GTK 3: the items kept as the handle's own list, which the system menu shows.
#include "framework/CMenu.h"
#include "framework/gtk/WindowImpl.h"

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    if (m_hMenu == nullptr) return FALSE;
    const bool separator = (nFlags & MF_SEPARATOR) != 0;
    m_hMenu->items.push_back({nFlags, separator ? 0 : static_cast<UINT>(nIDNewItem),
                              separator || lpszNewItem == nullptr ? "" : lpszNewItem});
    return TRUE;
}

int CMenu::GetMenuItemCount() const {
    return m_hMenu ? static_cast<int>(m_hMenu->items.size()) : -1;
}

UINT CMenu::GetMenuItemID(int nPos) const {
    if (m_hMenu == nullptr || nPos < 0 || nPos >= GetMenuItemCount()) return 0;
    return m_hMenu->items[static_cast<std::size_t>(nPos)].id;
}

UINT CMenu::GetMenuState(int nPos) const {
    if (m_hMenu == nullptr || nPos < 0 || nPos >= GetMenuItemCount()) return ~0u;
    return m_hMenu->items[static_cast<std::size_t>(nPos)].flags;
}

std::string CMenu::GetMenuString(int nPos) const {
    if (m_hMenu == nullptr || nPos < 0 || nPos >= GetMenuItemCount()) return {};
    return m_hMenu->items[static_cast<std::size_t>(nPos)].text;
}
