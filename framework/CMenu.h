#pragma once

#include <string>

#include "framework/AfxTypes.h"

// A menu, by its handle; the backend keeps the items and shows them.
class CMenu {
public:
    HMENU m_hMenu = nullptr;

    // An empty menu, to be appended to another with MF_POPUP; that one then owns it.
    BOOL CreatePopupMenu();
    // With MF_POPUP, nIDNewItem is the submenu's handle.
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    // Replaces an item, by position or by command; a submenu given again stays.
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0,
                    LPCTSTR lpszNewItem = nullptr);
    // Checks nIDCheck as a radio item and unchecks the others from nIDFirst to nIDLast.
    BOOL CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDCheck, UINT nFlags);
    int GetMenuItemCount() const;
    UINT GetMenuItemID(int nPos) const;  // 0 for a separator, ~0 for a submenu
    UINT GetMenuState(int nPos) const;   // the item's flags; a submenu's low byte, its count above
    std::string GetMenuString(int nPos) const;
    CMenu* GetSubMenu(int nPos) const;  // nullptr unless the item opens a submenu
};
