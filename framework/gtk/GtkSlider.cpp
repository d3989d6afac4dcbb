#include "framework/gtk/GtkSlider.h"

#include <algorithm>
#include <cmath>

#include "framework/AfxAssert.h"
#include "framework/CSliderCtrl.h"

namespace {

SliderState& State(HWND h) {
    auto* state = std::get_if<SliderState>(&h->AsControl().kind);
    AFX_ASSERT(state != nullptr);
    return *state;
}

HWND Parent(HWND h) {
    return h->AsControl().parent;
}

GtkAdjustment* Adjustment(HWND h) {
    return gtk_range_get_adjustment(GTK_RANGE(h->widget));
}

int Pos(HWND h) {
    return static_cast<int>(std::lround(gtk_range_get_value(GTK_RANGE(h->widget))));
}

void OnValueChanged(GtkRange* range, gpointer data) {
    auto* h = static_cast<HWND>(data);
    // A trackbar stands at whole positions only; an assistive tool may set any value. The
    // whole one it is rounded to comes back here and is notified.
    const double value = gtk_range_get_value(range);
    if (value != std::round(value)) {
        gtk_range_set_value(range, std::round(value));
        return;
    }
    SliderState& state = State(h);
    if (state.settingPos) return;
    const UINT code = state.lastCode;
    state.lastCode = SB_THUMBTRACK;
    gtkafx::Send(Parent(h), WM_HSCROLL,
                 MAKEWPARAM(code, code == SB_THUMBTRACK || code == SB_THUMBPOSITION
                                      ? static_cast<unsigned>(Pos(h))
                                      : 0u),
                 reinterpret_cast<LPARAM>(h));
}

// The classic trackbar's keys: Left and Up one less, Right and Down one more, Page Up
// and Page Down a fifth of the range, Home and End the ends.
gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* h = static_cast<HWND>(data);
    if (event->state & static_cast<guint>(gtk_accelerator_get_default_mod_mask())) return FALSE;
    GtkAdjustment* adj = Adjustment(h);
    const int lo = static_cast<int>(gtk_adjustment_get_lower(adj));
    const int hi = static_cast<int>(gtk_adjustment_get_upper(adj));
    const int page = std::max(1, (hi - lo) / 5);
    const int pos = Pos(h);
    int next;
    UINT code;
    switch (event->keyval) {
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left:
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up:
            next = pos - 1, code = SB_LINELEFT;
            break;
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right:
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down:
            next = pos + 1, code = SB_LINERIGHT;
            break;
        case GDK_KEY_Page_Up:
        case GDK_KEY_KP_Page_Up:
            next = pos - page, code = SB_PAGELEFT;
            break;
        case GDK_KEY_Page_Down:
        case GDK_KEY_KP_Page_Down:
            next = pos + page, code = SB_PAGERIGHT;
            break;
        case GDK_KEY_Home:
        case GDK_KEY_KP_Home:
            next = lo, code = SB_LEFT;
            break;
        case GDK_KEY_End:
        case GDK_KEY_KP_End:
            next = hi, code = SB_RIGHT;
            break;
        default:
            return FALSE;
    }
    next = std::clamp(next, lo, hi);
    if (next != pos) {
        State(h).lastCode = code;
        gtk_range_set_value(GTK_RANGE(h->widget), next);
    }
    gtkafx::Send(Parent(h), WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(h));
    return TRUE;
}

gboolean OnButtonRelease(GtkWidget*, GdkEventButton*, gpointer data) {
    auto* h = static_cast<HWND>(data);
    gtkafx::Send(Parent(h), WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(h));
    return FALSE;
}

void AddMarks(HWND h) {
    GtkScale* scale = GTK_SCALE(h->widget);
    gtk_scale_clear_marks(scale);
    if (!(h->style & TBS_AUTOTICKS)) return;
    GtkAdjustment* adj = Adjustment(h);
    const int lo = static_cast<int>(gtk_adjustment_get_lower(adj));
    const int hi = static_cast<int>(gtk_adjustment_get_upper(adj));
    const int freq = std::max(1, State(h).ticFreq);
    const GtkPositionType side = (h->style & TBS_TOP) ? GTK_POS_TOP : GTK_POS_BOTTOM;
    for (int v = lo; v <= hi; v += freq) gtk_scale_add_mark(scale, v, side, nullptr);
    if ((hi - lo) % freq != 0) gtk_scale_add_mark(scale, hi, side, nullptr);
}

// Marks are dear to add in GTK, so a run of range and frequency changes rebuilds them
// once, before the next layout and drawing.
void Retick(HWND h) {
    SliderState& state = State(h);
    if (state.retick != 0) return;
    state.retick = g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer data) -> gboolean {
            auto* slider = static_cast<HWND>(data);
            State(slider).retick = 0;
            AddMarks(slider);
            return G_SOURCE_REMOVE;
        },
        h, nullptr);
}

void SetRange(HWND h, double lo, double hi) {
    State(h).settingPos = true;
    GtkAdjustment* adj = Adjustment(h);
    gtk_adjustment_configure(adj, std::clamp(gtk_adjustment_get_value(adj), lo, hi), lo, hi, 1,
                             std::max(1.0, (hi - lo) / 5), 0);
    State(h).settingPos = false;
    Retick(h);
}

}  // namespace

SliderState::~SliderState() {
    if (retick != 0) g_source_remove(retick);
}

GtkWidget* gtkafx::MakeSlider(HWND h) {
    // The classic trackbar's range until the program sets one.
    GtkWidget* w = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
    h->widget = w;
    h->AsControl().kind.emplace<SliderState>();
    gtk_scale_set_draw_value(GTK_SCALE(w), FALSE);
    gtk_range_set_round_digits(GTK_RANGE(w), 0);
    g_signal_connect(w, "value-changed", G_CALLBACK(OnValueChanged), h);
    g_signal_connect(w, "key-press-event", G_CALLBACK(OnKeyPress), h);
    g_signal_connect(w, "button-release-event", G_CALLBACK(OnButtonRelease), h);
    Retick(h);
    return w;
}

void CSliderCtrl::SetRangeMin(int nMin, BOOL) {
    AFX_ASSERT(m_hWnd != nullptr);
    SetRange(m_hWnd, nMin, std::max<double>(nMin, gtk_adjustment_get_upper(Adjustment(m_hWnd))));
}

void CSliderCtrl::SetRangeMax(int nMax, BOOL) {
    AFX_ASSERT(m_hWnd != nullptr);
    SetRange(m_hWnd, std::min<double>(nMax, gtk_adjustment_get_lower(Adjustment(m_hWnd))), nMax);
}

void CSliderCtrl::SetPos(int nPos) {
    AFX_ASSERT(m_hWnd != nullptr);
    State(m_hWnd).settingPos = true;
    gtk_range_set_value(GTK_RANGE(m_hWnd->widget), nPos);
    State(m_hWnd).settingPos = false;
}

void CSliderCtrl::SetTicFreq(int nFreq) {
    AFX_ASSERT(m_hWnd != nullptr);
    State(m_hWnd).ticFreq = nFreq;
    Retick(m_hWnd);
}

int CSliderCtrl::GetPos() const {
    AFX_ASSERT(m_hWnd != nullptr);
    return Pos(m_hWnd);
}
