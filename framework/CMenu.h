#pragma once

#include <string>
#include <vector>

#include "framework/AfxTypes.h"

// A menu's items, kept portably; the backend shows them with its own widgets.
struct HMENU__ {
    struct Item {
        UINT flags;
        UINT id;
        std::string text;  // '&' marks the mnemonic, "&&" is a plain '&'
    };
    std::vector<Item> items;
};

class CMenu {
public:
    HMENU m_hMenu = nullptr;

    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    int GetMenuItemCount() const;
    UINT GetMenuItemID(int nPos) const;  // 0 for a separator
    UINT GetMenuState(int nPos) const;   // the item's flags
    std::string GetMenuString(int nPos) const;
};
