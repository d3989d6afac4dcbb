// CMenu on GTK 3: the items kept as the handle's own list, which the system menu shows.
#include "framework/AfxAssert.h"
#include "framework/CMenu.h"
#include "framework/gtk/WindowImpl.h"

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    AFX_ASSERT(m_hMenu != nullptr);
    const bool separator = (nFlags & MF_SEPARATOR) != 0;
    m_hMenu->items.push_back({nFlags, separator ? 0 : static_cast<UINT>(nIDNewItem),
                              separator || lpszNewItem == nullptr ? "" : lpszNewItem});
    return TRUE;
}

int CMenu::GetMenuItemCount() const {
    AFX_ASSERT(m_hMenu != nullptr);
    return static_cast<int>(m_hMenu->items.size());
}

UINT CMenu::GetMenuItemID(int nPos) const {
    if (nPos < 0 || nPos >= GetMenuItemCount()) return 0;
    return m_hMenu->items[static_cast<std::size_t>(nPos)].id;
}

UINT CMenu::GetMenuState(int nPos) const {
    if (nPos < 0 || nPos >= GetMenuItemCount()) return ~0u;
    return m_hMenu->items[static_cast<std::size_t>(nPos)].flags;
}

std::string CMenu::GetMenuString(int nPos) const {
    if (nPos < 0 || nPos >= GetMenuItemCount()) return {};
    return m_hMenu->items[static_cast<std::size_t>(nPos)].text;
}
