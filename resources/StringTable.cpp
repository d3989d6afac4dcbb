// The program's string table, the same on every platform.
#include "resources/Resources.h"
#include "resources/resource.h"

namespace {
struct Row {
    unsigned id;
    const char* text;
};
const Row rows[] = {
    {IDS_ABOUTBOX, "&About Vesk..."},
};
}  // namespace

const char* FindResourceString(unsigned id) {
    for (const Row& row : rows)
        if (row.id == id) return row.text;
    return nullptr;
}
