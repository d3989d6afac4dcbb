// The title bar the framework draws itself, on a real window (run under a private virtual
// display).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/CDialog.h"
#include "framework/DialogTemplate.h"
#include "framework/gtk/WindowImpl.h"
#include "tests/framework/gtk/IdleScript.h"

namespace {

constexpr UINT IDD_CAPTIONED = 901;
const DialogItemTemplate items[] = {
    {"Static", "Text", 0, -1, 7, 8, 50, 10, SS_LEFT | WS_VISIBLE},
};
const DialogTemplate captioned = {
    IDD_CAPTIONED,
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
    WS_EX_APPWINDOW,
    0,
    0,
    140,
    40,
    "Captioned",
    8,
    "MS Sans Serif",
    items};
const DialogTemplateEntry entry(captioned);

class CCaptionedDlg : public CDialog {
public:
    CCaptionedDlg() : CDialog(IDD_CAPTIONED) {}
    std::function<void(CCaptionedDlg&)> script;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        RunScriptWhenIdle(this);
        return TRUE;
    }
};

bool Settle(const std::function<bool()>& done) {
    const gint64 deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
    return done();
}

// The title bar's buttons as screen readers find them: by their names.
GtkWidget* ButtonNamed(GtkWidget* widget, const std::string& name) {
    if (GTK_IS_BUTTON(widget) && atk_object_get_name(gtk_widget_get_accessible(widget)) == name)
        return widget;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* c = children; c && !found; c = c->next)
            found = ButtonNamed(static_cast<GtkWidget*>(c->data), name);
        g_list_free(children);
    }
    return found;
}

bool Iconified(CWnd& dlg) {
    GdkWindow* window = gtk_widget_get_window(dlg.m_hWnd->widget);
    return (gdk_window_get_state(window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

// The opacity of each pixel of a button's glyph, drawn alone.
struct Glyph {
    cairo_surface_t* surface;
    int x0, y0;  // where the 16 x 16 glyph lies in the drawing
    explicit Glyph(GtkWidget* button) {
        GtkWidget* art = gtk_bin_get_child(GTK_BIN(button));
        const int w = gtk_widget_get_allocated_width(art), h = gtk_widget_get_allocated_height(art);
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(surface);
        gtk_widget_draw(art, cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        x0 = (w - 16) / 2, y0 = (h - 16) / 2;
    }
    ~Glyph() { cairo_surface_destroy(surface); }
    int Alpha(int x, int y) const {
        const unsigned char* row = cairo_image_surface_get_data(surface) +
                                   (y0 + y) * cairo_image_surface_get_stride(surface);
        return row[4 * (x0 + x) + 3];  // ARGB32 in native order: alpha is the top byte
    }
};

}  // namespace

TEST(TitleBar, ItsButtonsAreNamedAndMinimizeAndClose) {
    CCaptionedDlg dlg;
    bool named = false, minimized = false;
    dlg.script = [&](CCaptionedDlg& d) {
        GtkWidget* bar = d.m_hWnd->AsDialog().titleBar;
        GtkWidget* minimize = bar ? ButtonNamed(bar, "Minimize") : nullptr;
        GtkWidget* close = bar ? ButtonNamed(bar, "Close") : nullptr;
        named = minimize && close;
        if (!named) return d.EndDialog(IDOK);
        Settle([&] { return gtk_widget_get_mapped(d.m_hWnd->widget); });
        atk_action_do_action(ATK_ACTION(gtk_widget_get_accessible(minimize)), 0);
        minimized = Settle([&] { return Iconified(d); });
        atk_action_do_action(ATK_ACTION(gtk_widget_get_accessible(close)), 0);
    };
    // Close ends the dialog as its system menu's Close does.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(named) << "no buttons named Minimize and Close in the title bar";
    EXPECT_TRUE(minimized);
}

TEST(TitleBar, TheGlyphsAreTheThemesCrossAndBar) {
    // Pixels of the 16 x 16 glyph that must be covered, and some that must stay clear
    // (none right below a covered one, where the theme's icon shadow may fall).
    struct Pixel {
        int x, y;
    };
    struct {
        const char* button;
        std::vector<Pixel> inked, clear;
    } cases[] = {
        {"Close",
         {{4, 4}, {7, 7}, {8, 8}, {11, 11}, {11, 4}, {4, 11}, {8, 7}},
         {{8, 4}, {4, 8}, {11, 8}, {2, 2}, {13, 13}}},
        {"Minimize", {{4, 10}, {8, 11}, {11, 10}}, {{8, 8}, {2, 10}, {13, 11}, {8, 4}}},
    };
    CCaptionedDlg dlg;
    dlg.script = [&](CCaptionedDlg& d) {
        Settle([&] { return gtk_widget_get_mapped(d.m_hWnd->widget); });
        for (const auto& c : cases) {
            GtkWidget* button = ButtonNamed(d.m_hWnd->AsDialog().titleBar, c.button);
            ASSERT_NE(button, nullptr) << c.button;
            const Glyph glyph(button);
            for (const auto& p : c.inked)
                EXPECT_GT(glyph.Alpha(p.x, p.y), 200) << c.button << " at " << p.x << "," << p.y;
            for (const auto& p : c.clear)
                EXPECT_LT(glyph.Alpha(p.x, p.y), 30) << c.button << " at " << p.x << "," << p.y;
        }
        d.EndDialog(IDOK);
    };
    dlg.DoModal();
}
