// CWnd's window services on GTK 3.
#include <gtk/gtk.h>

#include "framework/AfxAssert.h"
#include "framework/CWnd.h"
#include "framework/gtk/GtkTimer.h"
#include "framework/gtk/WindowImpl.h"

LRESULT gtkafx::Send(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    AFX_ASSERT(hWnd != nullptr && hWnd->wnd != nullptr);
    return hWnd->wnd->WindowProc(message, wParam, lParam);
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    // No handle stands for no window, as the system's does.
    return hWnd ? hWnd->wnd : nullptr;
}

void CWnd::SetWindowText(LPCTSTR text) {
    AFX_ASSERT(m_hWnd != nullptr);
    GtkWidget* w = m_hWnd->widget;
    const char* t = text ? text : "";
    if (DialogState* dialog = m_hWnd->Dialog()) {
        gtk_window_set_title(GTK_WINDOW(w), t);
        if (dialog->titleBar) gtk_header_bar_set_title(GTK_HEADER_BAR(dialog->titleBar), t);
    } else if (GTK_IS_BUTTON(w))
        gtk_button_set_label(GTK_BUTTON(w), t);
    else if (GTK_IS_LABEL(w))
        gtk_label_set_text(GTK_LABEL(w), t);
}

CWnd* CWnd::GetDlgItem(int nID) const {
    AFX_ASSERT(m_hWnd != nullptr);
    if (DialogState* dialog = m_hWnd->Dialog())
        for (const auto& child : dialog->children)
            if (child->AsControl().id == nID) return child->wnd;
    return nullptr;
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    AFX_ASSERT(m_hWnd != nullptr);
    GtkWidget* w = m_hWnd->widget;
    const BOOL wasVisible = gtk_widget_get_visible(w);
    if (nCmdShow == SW_HIDE)
        gtk_widget_hide(w);
    else
        gtk_widget_show(w);
    return wasVisible;
}

BOOL CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT nFlags) {
    // Only placing without a change of z-order is offered; children keep their order.
    AFX_ASSERT(m_hWnd != nullptr);
    GtkWidget* w = m_hWnd->widget;
    if (m_hWnd->Dialog()) {
        if (!(nFlags & SWP_NOMOVE)) gtk_window_move(GTK_WINDOW(w), x, y);
        return TRUE;
    }
    if (!(nFlags & SWP_NOMOVE))
        gtk_fixed_move(GTK_FIXED(m_hWnd->AsControl().parent->AsDialog().client), w, x, y);
    if (!(nFlags & SWP_NOSIZE)) gtk_widget_set_size_request(w, cx, cy);
    return TRUE;
}

void CWnd::GetClientRect(RECT* rect) const {
    AFX_ASSERT(m_hWnd != nullptr && rect != nullptr);
    if (const DialogState* dialog = m_hWnd->Dialog()) {
        *rect = dialog->clientRect;
        return;
    }
    int w = 0, h = 0;
    gtk_widget_get_size_request(m_hWnd->widget, &w, &h);
    *rect = CRect(0, 0, w, h);
}

BOOL CWnd::IsIconic() const {
    AFX_ASSERT(m_hWnd != nullptr);
    const DialogState* dialog = m_hWnd->Dialog();
    return dialog && dialog->iconic;
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void*) {
    AFX_ASSERT(m_hWnd != nullptr);
    gtkafx::StartTimer(m_hWnd, nIDEvent, nElapse);
    return nIDEvent;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    AFX_ASSERT(m_hWnd != nullptr);
    return gtkafx::Send(m_hWnd, message, wParam, lParam);
}

CMenu* CWnd::GetSystemMenu(BOOL) const {
    AFX_ASSERT(m_hWnd != nullptr);
    // A control, or a dialog without WS_SYSMENU, has none.
    DialogState* dialog = m_hWnd->Dialog();
    return dialog && dialog->hasSysMenu ? &dialog->sysMenu : nullptr;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    AFX_ASSERT(pParent != nullptr && pParent->m_hWnd != nullptr);
    const DialogState* dialog = pParent->m_hWnd->Dialog();
    if (dialog == nullptr) return FALSE;
    for (const auto& child : dialog->children) {
        if (child->AsControl().id != static_cast<int>(nID)) continue;
        child->wnd = this;
        m_hWnd = child.get();
        return TRUE;
    }
    return FALSE;
}

namespace {

void SetIcons(HWND h) {
    const DialogState& d = h->AsDialog();
    GList* list = nullptr;
    for (HICON icon : {d.smallIcon, d.bigIcon}) {
        if (icon == nullptr) continue;
        for (GdkPixbuf* p : {icon->small, icon->big})
            if (p) list = g_list_append(list, p);
    }
    if (list) gtk_window_set_icon_list(GTK_WINDOW(h->widget), list);
    g_list_free(list);
    if (d.titleIcon && d.smallIcon) {
        // On a scaled display the big image gives the small one its pixels.
        const int scale = gtk_widget_get_scale_factor(d.titleIcon);
        GdkPixbuf* image = scale >= 2 && d.smallIcon->big ? d.smallIcon->big : d.smallIcon->small;
        if (image == nullptr) image = d.smallIcon->big;
        if (image) {
            const int size = gdk_pixbuf_get_width(image);
            cairo_surface_t* surface =
                gdk_cairo_surface_create_from_pixbuf(image, size > 16 ? size / 16 : 1, nullptr);
            gtk_image_set_from_surface(GTK_IMAGE(d.titleIcon), surface);
            cairo_surface_destroy(surface);
            gtk_widget_show(gtk_widget_get_parent(d.titleIcon));
        }
    }
}

}  // namespace

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND h = m_hWnd;
    AFX_ASSERT(h != nullptr);
    DialogState* dialog = h->Dialog();
    switch (message) {
        case WM_SYSCOMMAND:
            if (dialog == nullptr) return 0;
            switch (wParam & 0xFFF0) {
                case SC_MINIMIZE:
                    gtk_window_iconify(GTK_WINDOW(h->widget));
                    break;
                case SC_RESTORE:
                    gtk_window_deiconify(GTK_WINDOW(h->widget));
                    break;
                case SC_CLOSE:
                    SendMessage(WM_CLOSE);
                    break;
                case SC_KEYMENU:
                    gtkafx::PopupSystemMenu(h, nullptr);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_SETICON: {
            if (dialog == nullptr) return 0;
            HICON icon = reinterpret_cast<HICON>(lParam);
            HICON& slot = wParam == ICON_BIG ? dialog->bigIcon : dialog->smallIcon;
            HICON old = slot;
            slot = icon;
            SetIcons(h);
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_PAINT:
            if (dialog) dialog->defaultPaint = true;
            return 0;
        case WM_ICONERASEBKGND: {
            auto* dc = reinterpret_cast<HDC__*>(wParam);
            if (dc == nullptr || dc->cr == nullptr) return 0;
            gtk_render_background(gtk_widget_get_style_context(h->widget), dc->cr, 0, 0,
                                  gtk_widget_get_allocated_width(h->widget),
                                  gtk_widget_get_allocated_height(h->widget));
            return 1;
        }
        default:
            return 0;
    }
}
