#include "framework/DialogTemplate.h"

#include <algorithm>

const DialogTemplate* DialogTemplateEntry::Find(UINT id) {
    for (const DialogTemplateEntry* e = s_first; e != nullptr; e = e->m_next)
        if (e->m_tmpl.id == id) return &e->m_tmpl;
    return nullptr;
}

std::vector<const DialogTemplate*> DialogTemplateEntry::All() {
    std::vector<const DialogTemplate*> all;
    for (const DialogTemplateEntry* e = s_first; e != nullptr; e = e->m_next)
        all.push_back(&e->m_tmpl);
    std::ranges::sort(all, {}, &DialogTemplate::id);
    return all;
}
