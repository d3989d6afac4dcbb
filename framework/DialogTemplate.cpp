#include "framework/DialogTemplate.h"

const DialogTemplate* DialogTemplateEntry::Find(UINT id) {
    for (const DialogTemplateEntry* e = s_first; e != nullptr; e = e->m_next)
        if (e->m_tmpl.id == id) return &e->m_tmpl;
    return nullptr;
}
