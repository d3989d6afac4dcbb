#pragma once

#include "framework/AfxMsgMap.h"

// The root of everything that has a message map.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Walks this object's map, then its bases', for the first entry that takes the
    // message; false when none does.
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};
