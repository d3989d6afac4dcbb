// CMenu on GTK 3: the items kept as the handle's own list, which the system menu shows.
#include <optional>

#include "framework/AfxAssert.h"
#include "framework/CMenu.h"
#include "framework/gtk/WindowImpl.h"

namespace {

using Item = HMENU__::Item;

// An item, by its position in this menu or by its command here or in a submenu.
struct Place {
    HMENU menu;
    std::size_t pos;
    Item& item() const { return menu->items[pos]; }
};

std::optional<Place> Locate(HMENU menu, UINT nItem, UINT nFlags) {
    if (nFlags & MF_BYPOSITION) {
        if (nItem >= menu->items.size()) return std::nullopt;
        return Place{menu, nItem};
    }
    for (std::size_t pos = 0; pos < menu->items.size(); ++pos) {
        const Item& item = menu->items[pos];
        if (item.popup) {
            if (auto found = Locate(item.popup.get(), nItem, nFlags)) return found;
        } else if (!(item.flags & MF_SEPARATOR) && item.id == nItem) {
            return Place{menu, pos};
        }
    }
    return std::nullopt;
}

Item NewItem(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    Item item{nFlags & ~MF_BYPOSITION, 0, "", nullptr};
    if (nFlags & MF_SEPARATOR) return item;
    if (nFlags & MF_POPUP)
        item.popup.reset(reinterpret_cast<HMENU>(nIDNewItem));
    else
        item.id = static_cast<UINT>(nIDNewItem);
    if (lpszNewItem) item.text = lpszNewItem;
    return item;
}

}  // namespace

BOOL CMenu::CreatePopupMenu() {
    AFX_ASSERT(m_hMenu == nullptr);
    m_hMenu = new HMENU__;
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    AFX_ASSERT(m_hMenu != nullptr);
    m_hMenu->items.push_back(NewItem(nFlags, nIDNewItem, lpszNewItem));
    return TRUE;
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    AFX_ASSERT(m_hMenu != nullptr);
    const auto place = Locate(m_hMenu, nPosition, nFlags);
    if (!place) return FALSE;
    Item& item = place->item();
    // A submenu given again stays; one replaced goes with the old item.
    if ((nFlags & MF_POPUP) && item.popup.get() == reinterpret_cast<HMENU>(nIDNewItem))
        static_cast<void>(item.popup.release());
    item = NewItem(nFlags, nIDNewItem, lpszNewItem);
    return TRUE;
}

// As the system's: the one checked becomes a radio item, the others lose their checks.
BOOL CMenu::CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDCheck, UINT nFlags) {
    AFX_ASSERT(m_hMenu != nullptr);
    const auto first = Locate(m_hMenu, nIDFirst, nFlags);
    const auto last = Locate(m_hMenu, nIDLast, nFlags);
    const auto check = Locate(m_hMenu, nIDCheck, nFlags);
    if (!first || !last || !check || first->menu != last->menu || first->pos > last->pos)
        return FALSE;
    for (std::size_t pos = first->pos; pos <= last->pos; ++pos) {
        UINT& flags = first->menu->items[pos].flags;
        flags &= ~MF_CHECKED;
        if (check->menu == first->menu && check->pos == pos) flags |= MF_CHECKED | MFT_RADIOCHECK;
    }
    return TRUE;
}

int CMenu::GetMenuItemCount() const {
    AFX_ASSERT(m_hMenu != nullptr);
    return static_cast<int>(m_hMenu->items.size());
}

UINT CMenu::GetMenuItemID(int nPos) const {
    if (nPos < 0 || nPos >= GetMenuItemCount()) return 0;
    const Item& item = m_hMenu->items[static_cast<std::size_t>(nPos)];
    return item.popup ? ~0u : item.id;
}

UINT CMenu::GetMenuState(int nPos) const {
    if (nPos < 0 || nPos >= GetMenuItemCount()) return ~0u;
    const Item& item = m_hMenu->items[static_cast<std::size_t>(nPos)];
    if (!item.popup) return item.flags;
    return (item.flags & 0xFFu) | static_cast<UINT>(item.popup->items.size()) << 8;
}

std::string CMenu::GetMenuString(int nPos) const {
    if (nPos < 0 || nPos >= GetMenuItemCount()) return {};
    return m_hMenu->items[static_cast<std::size_t>(nPos)].text;
}

CMenu* CMenu::GetSubMenu(int nPos) const {
    if (nPos < 0 || nPos >= GetMenuItemCount()) return nullptr;
    const Item& item = m_hMenu->items[static_cast<std::size_t>(nPos)];
    return item.popup ? &item.popup->object : nullptr;
}
