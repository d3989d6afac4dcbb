// The program's string table, the same on every platform; its rows are generated from
// resources/ResourceList.cmake, which the Windows resource script's table comes from too.
#include "resources/Resources.h"
#include "resources/resource.h"

namespace {
struct Row {
    unsigned id;
    const char* text;
};
const Row rows[] = {
#include "StringTableRows.inc"
};
}  // namespace

const char* FindResourceString(unsigned id) {
    for (const Row& row : rows)
        if (row.id == id) return row.text;
    return nullptr;
}
