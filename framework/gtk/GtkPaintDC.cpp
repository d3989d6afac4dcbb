// CPaintDC on GTK 3: the cairo context of the draw being dispatched as WM_PAINT.
#include <gtk/gtk.h>

#include "framework/AfxAssert.h"
#include "framework/CPaintDC.h"
#include "framework/gtk/WindowImpl.h"

CPaintDC::CPaintDC(CWnd* pWnd) : m_hDC(nullptr), m_pWnd(pWnd) {
    AFX_ASSERT(pWnd != nullptr && pWnd->m_hWnd != nullptr);
    // Only dialogs are painted through WM_PAINT; a control has no context of its own.
    const DialogState* dialog = pWnd->m_hWnd->Dialog();
    m_hDC = dialog ? dialog->paintDC : nullptr;
    // Outside a paint there is nothing to draw on; ask for one instead.
    if (m_hDC == nullptr) gtk_widget_queue_draw(pWnd->m_hWnd->widget);
}

CPaintDC::~CPaintDC() = default;

BOOL CPaintDC::DrawIcon(int x, int y, HICON hIcon) {
    // No context outside a paint (see above): nothing is drawn then.
    if (m_hDC == nullptr || m_hDC->cr == nullptr || hIcon == nullptr || hIcon->big == nullptr)
        return FALSE;
    cairo_save(m_hDC->cr);
    gdk_cairo_set_source_pixbuf(m_hDC->cr, hIcon->big, x, y);
    cairo_paint(m_hDC->cr);
    cairo_restore(m_hDC->cr);
    return TRUE;
}
