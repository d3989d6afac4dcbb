#pragma once

#include <string>

#include "framework/AfxTypes.h"

// A menu, by its handle; the backend keeps the items and shows them.
class CMenu {
public:
    HMENU m_hMenu = nullptr;

    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    int GetMenuItemCount() const;
    UINT GetMenuItemID(int nPos) const;  // 0 for a separator
    UINT GetMenuState(int nPos) const;   // the item's flags
    std::string GetMenuString(int nPos) const;
};
