// Icons from .ico resources, and drawing them stretched.
#include <gtk/gtk.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "framework/gtk/WindowImpl.h"
#include "resources/LittleEndian.h"
#include "resources/Resources.h"

namespace {

// One image of an icon directory, decoded by gdk-pixbuf: a PNG as it stands, a
// bitmap as an icon file of that one image.
GdkPixbuf* DecodeImage(std::span<const std::uint8_t> ico, const std::uint8_t* entry) {
    const std::size_t size = ReadLe32(entry + 8), offset = ReadLe32(entry + 12);
    if (offset > ico.size() || size > ico.size() - offset || size < 8) return nullptr;
    const std::uint8_t* image = ico.data() + offset;
    std::vector<std::uint8_t> file;
    const bool png = std::memcmp(image, "\x89PNG", 4) == 0;
    if (!png) {
        const std::uint8_t header[6] = {0, 0, 1, 0, 1, 0};
        file.assign(header, header + 6);
        file.insert(file.end(), entry, entry + 12);
        const std::uint8_t at[4] = {22, 0, 0, 0};
        file.insert(file.end(), at, at + 4);
    }
    file.insert(file.end(), image, image + size);
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(png ? "png" : "ico", nullptr);
    if (loader == nullptr) return nullptr;
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, file.data(), file.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (pixbuf) g_object_ref(pixbuf);
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return pixbuf;
}

// The image of the icon that is exactly size x size, or the largest one scaled to it.
GdkPixbuf* ImageOfSize(std::span<const std::uint8_t> ico, int size) {
    if (ico.size() < 6 || ReadLe16(ico.data()) != 0 || ReadLe16(ico.data() + 2) != 1)
        return nullptr;
    const unsigned count = ReadLe16(ico.data() + 4);
    if (ico.size() < 6 + 16 * std::size_t{count}) return nullptr;
    const std::uint8_t* best = nullptr;
    int bestSize = 0;
    for (unsigned i = 0; i < count; ++i) {
        const std::uint8_t* e = ico.data() + 6 + 16 * i;
        const int w = e[0] ? e[0] : 256;
        if (w == size) {
            best = e;
            break;
        }
        if (w > bestSize) best = e, bestSize = w;
    }
    if (best == nullptr) return nullptr;
    GdkPixbuf* pixbuf = DecodeImage(ico, best);
    if (pixbuf && gdk_pixbuf_get_width(pixbuf) != size) {
        GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, size, size, GDK_INTERP_BILINEAR);
        g_object_unref(pixbuf);
        pixbuf = scaled;
    }
    return pixbuf;
}

}  // namespace

HICON gtkafx::LoadIconResource(unsigned id) {
    // Loaded once and shared, as the system's icons are: no caller destroys one. They
    // go at exit, when no window is left to show them.
    static std::map<unsigned, std::unique_ptr<HICON__>> loaded;
    if (auto it = loaded.find(id); it != loaded.end()) return it->second.get();
    const auto bytes = FindResourceBytes(id, "ICON");
    std::unique_ptr<HICON__> icon;
    if (GdkPixbuf* big = ImageOfSize(bytes, GetSystemMetrics(SM_CXICON)))
        icon = std::make_unique<HICON__>(big, ImageOfSize(bytes, 16));
    return (loaded[id] = std::move(icon)).get();
}

void gtkafx::DrawIconStretched(cairo_t* cr, HICON icon, int width, int height) {
    if (icon == nullptr || icon->big == nullptr || width <= 0 || height <= 0) return;
    const int iw = gdk_pixbuf_get_width(icon->big), ih = gdk_pixbuf_get_height(icon->big);
    cairo_save(cr);
    cairo_scale(cr, double(width) / iw, double(height) / ih);
    gdk_cairo_set_source_pixbuf(cr, icon->big, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
}
