#pragma once

#include "framework/AfxTypes.h"

// A message that a dialog procedure is dispatching now. The dialog manager does its own
// default processing of every message its dialog procedure turns down (returns FALSE
// for), after the procedure returns; CWnd's default processing asks for that here.
class CDialogMessage {
public:
    explicit CDialogMessage(HWND hWnd) : m_hWnd(hWnd), m_outer(s_current) { s_current = this; }
    ~CDialogMessage() { s_current = m_outer; }
    CDialogMessage(const CDialogMessage&) = delete;
    CDialogMessage& operator=(const CDialogMessage&) = delete;

    // Leaves the message that hWnd's dialog procedure is dispatching to the dialog
    // manager; false when none is being dispatched to it.
    static bool LeaveToDialogManager(HWND hWnd) {
        if (s_current == nullptr || s_current->m_hWnd != hWnd) return false;
        s_current->m_leftToDialogManager = true;
        return true;
    }
    bool LeftToDialogManager() const { return m_leftToDialogManager; }

private:
    HWND m_hWnd;
    CDialogMessage* m_outer;
    bool m_leftToDialogManager = false;
    static inline CDialogMessage* s_current = nullptr;
};
