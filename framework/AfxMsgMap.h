#pragma once

// Static message maps: one table per class, chained to its base class's table.
// Each entry holds a thunk, a function template instantiated on the handler's member
// pointer, which unpacks wParam and lParam into the handler's own parameters.
#include "framework/AfxTypes.h"

class CCmdTarget;
class CWnd;

// Marks a member function as a message handler, for the reader only.
#define afx_msg

using AFX_THUNK = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // 0 ends the table
    UINT nCode;     // WM_COMMAND: notification code
    UINT nID;       // WM_COMMAND: first control or command id
    UINT nLastID;   // WM_COMMAND: last id of the range
    AFX_THUNK pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

namespace afx {

// The class that declares a member function, whichever class names it.
template <class F>
struct MemberOf;
template <class C, class R, class... A>
struct MemberOf<R (C::*)(A...)> {
    using type = C;
};

template <auto F>
auto* Self(CCmdTarget* target) {
    return static_cast<typename MemberOf<decltype(F)>::type*>(target);
}

CWnd* WndFromHandle(HWND hWnd);

template <auto F>
LRESULT Thunk_v(CCmdTarget* t, WPARAM, LPARAM) {
    (Self<F>(t)->*F)();
    return 0;
}
template <auto F>
LRESULT Thunk_Timer(CCmdTarget* t, WPARAM w, LPARAM) {
    (Self<F>(t)->*F)(static_cast<UINT_PTR>(w));
    return 0;
}
template <auto F>
LRESULT Thunk_SysCommand(CCmdTarget* t, WPARAM w, LPARAM l) {
    (Self<F>(t)->*F)(static_cast<UINT>(w), l);
    return 0;
}
template <auto F>
LRESULT Thunk_HScroll(CCmdTarget* t, WPARAM w, LPARAM l) {
    (Self<F>(t)->*F)(LOWORD(w), HIWORD(w), WndFromHandle(reinterpret_cast<HWND>(l)));
    return 0;
}
// Taken: TRUE, as the system asks of a window that handles the command.
template <auto F>
LRESULT Thunk_AppCommand(CCmdTarget* t, WPARAM w, LPARAM l) {
    (Self<F>(t)->*F)(WndFromHandle(reinterpret_cast<HWND>(w)),
                     static_cast<UINT>(GET_APPCOMMAND_LPARAM(l)), GET_DEVICE_LPARAM(l),
                     GET_KEYSTATE_LPARAM(l));
    return TRUE;
}
template <auto F>
LRESULT Thunk_Icon(CCmdTarget* t, WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>((Self<F>(t)->*F)());
}

}  // namespace afx

#define DECLARE_MESSAGE_MAP()                         \
protected:                                            \
    static const AFX_MSGMAP* GetThisMessageMap();     \
    const AFX_MSGMAP* GetMessageMap() const override; \
                                                      \
private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)          \
    const AFX_MSGMAP* theClass::GetMessageMap() const { \
        return GetThisMessageMap();                     \
    }                                                   \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {   \
        using ThisClass = theClass;                     \
        using TheBaseClass = baseClass;                 \
        static const AFX_MSGMAP_ENTRY entries[] = {
#define END_MESSAGE_MAP()                                                             \
    { 0, 0, 0, 0, nullptr }                                                           \
    }                                                                                 \
    ;                                                                                 \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, entries}; \
    return &messageMap;                                                               \
    }

#define ON_COMMAND(id, memberFxn) {WM_COMMAND, 0, (id), (id), &afx::Thunk_v<&ThisClass::memberFxn>},
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
    {WM_COMMAND, 0, (id), (idLast), &afx::Thunk_v<&ThisClass::memberFxn>},
#define ON_BN_CLICKED(id, memberFxn) \
    {WM_COMMAND, BN_CLICKED, (id), (id), &afx::Thunk_v<&ThisClass::memberFxn>},
#define ON_WM_SYSCOMMAND() \
    {WM_SYSCOMMAND, 0, 0, 0, &afx::Thunk_SysCommand<&ThisClass::OnSysCommand>},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, &afx::Thunk_v<&ThisClass::OnPaint>},
#define ON_WM_QUERYDRAGICON() \
    {WM_QUERYDRAGICON, 0, 0, 0, &afx::Thunk_Icon<&ThisClass::OnQueryDragIcon>},
#define ON_WM_HSCROLL() {WM_HSCROLL, 0, 0, 0, &afx::Thunk_HScroll<&ThisClass::OnHScroll>},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, &afx::Thunk_Timer<&ThisClass::OnTimer>},
#define ON_WM_APPCOMMAND() \
    {WM_APPCOMMAND, 0, 0, 0, &afx::Thunk_AppCommand<&ThisClass::OnAppCommand>},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, &afx::Thunk_v<&ThisClass::OnDestroy>},
