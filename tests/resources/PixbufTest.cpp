// The icons as the GTK program loads them, through gdk-pixbuf, read as the test's own
// decoder reads them; and the theme PNGs are icon 128 pixel for pixel. gdk-pixbuf needs
// no display.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "IcoDecoder.h"
#include "framework/gtk/WindowImpl.h"
#include "resources/Resources.h"
#include "resources/resource.h"

namespace {
std::vector<std::uint8_t> ReadFile(const std::string& path) {
    // Binary mode keeps the bytes as they are on disk. A file that does not open is a non-fatal
    // failure and gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pixbuf gdk-pixbuf's loader for `type` makes of `bytes`, or null.
GdkPixbuf* Load(std::span<const std::uint8_t> bytes, const char* type) {
    // GLib wants the error pointer null before a call that may set it. A pixbuf returned from here
    // carries a reference that the caller must drop.
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, &error);
    if (!loader) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return nullptr;
    }
    // The loader is closed only if all bytes were accepted. Closing finishes the decoding, so data
    // that ends too early may be reported only there, and the pixbuf is not taken before it.
    const bool ok = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) &&
                    gdk_pixbuf_loader_close(loader, &error);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    // The loader owns the pixbuf it hands out. Without a reference of our own, it would go with
    // the loader below.
    if (pixbuf) g_object_ref(pixbuf);
    if (!ok) {
        ADD_FAILURE() << (error ? error->message : "loader failed");
        if (error) g_error_free(error);
        // A loader has to be closed before its last reference goes. Any error from this call is
        // dropped, since the first one has been reported.
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return pixbuf;
}

// Same size, and the same colour and opacity at every pixel (the colour of a fully
// transparent pixel does not count).
void ExpectSamePixels(GdkPixbuf* pixbuf, const DecodedIcon& want) {
    // A fatal assertion leaves only this function, so the caller goes on and still releases its
    // pixbuf. These four guard the reads below: with 3 channels, p[3] would be the next pixel's
    // red.
    ASSERT_NE(pixbuf, nullptr);
    ASSERT_EQ(gdk_pixbuf_get_width(pixbuf), want.width);
    ASSERT_EQ(gdk_pixbuf_get_height(pixbuf), want.height);
    ASSERT_EQ(gdk_pixbuf_get_n_channels(pixbuf), 4);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    // Rows may be padded, so the distance between them is asked for, not taken as 4 * width.
    const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
    int faults = 0;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
            const guint8* p =
                pixels + static_cast<std::size_t>(y) * stride + 4 * static_cast<std::size_t>(x);
            const DecodedIcon::Rgba got{p[0], p[1], p[2], p[3]};
            const DecodedIcon::Rgba& w = want.At(x, y);
            const bool same = got.alpha == w.alpha && (w.alpha == 0 || got == w);
            // The first five differing pixels are described and the rest only counted, so a wholly
            // wrong image does not flood the log; the check after the loops gives the total.
            if (!same && ++faults <= 5)
                ADD_FAILURE() << "at " << x << ", " << y << ": " << int{got.red} << " "
                              << int{got.green} << " " << int{got.blue} << " alpha "
                              << int{got.alpha};
        }
    EXPECT_EQ(faults, 0);
}
}  // namespace

TEST(IconsInGdkPixbuf, BothIconsLoadAsWrittenAtEachSize) {
    for (unsigned id : std::initializer_list<unsigned>{IDR_MAINFRAME, IDI_PATTERN}) {
        SCOPED_TRACE("icon " + std::to_string(id));
        const std::span<const std::uint8_t> bytes = FindResourceBytes(id, "ICON");
        const auto icons = DecodeIco(bytes);
        ASSERT_TRUE(icons);
        // Found by width, so that the comparison with the big and small pixbufs does not depend on
        // directory order.
        const auto big = std::ranges::find(*icons, 32, &DecodedIcon::width);
        const auto small = std::ranges::find(*icons, 16, &DecodedIcon::width);
        ASSERT_NE(big, icons->end());
        ASSERT_NE(small, icons->end());
        // Not released here: the check further down expects the same pointer from a second call,
        // so the icon is shared.
        const HICON icon = gtkafx::LoadIconResource(id);
        ASSERT_NE(icon, nullptr);
        {
            SCOPED_TRACE("the window's icon");
            ExpectSamePixels(icon->big, *big);
        }
        {
            SCOPED_TRACE("the small icon");
            ExpectSamePixels(icon->small, *small);
        }
        EXPECT_EQ(gtkafx::LoadIconResource(id), icon) << "loaded once, then shared";
        // The whole file, as a desktop's image loader takes it, gives the largest image.
        GdkPixbuf* whole = Load(bytes, "ico");
        // Taking the front entry as the largest relies on the directory listing 32 before 16. A
        // null pixbuf fails inside the call.
        ExpectSamePixels(whole, icons->front());
        if (whole) g_object_unref(whole);
    }
}

TEST(IconsInGdkPixbuf, NoIconForANumberThatHoldsAnotherType) {
    // The number exists, but as a "SOUND" resource, so the lookup must go by type as well as
    // number.
    EXPECT_EQ(gtkafx::LoadIconResource(IDR_NOISE), nullptr);
}

TEST(IconsInGdkPixbuf, ThemePngsAreTheApplicationIcon) {
    const auto icons = DecodeIco(FindResourceBytes(IDR_MAINFRAME, "ICON"));
    ASSERT_TRUE(icons);
    for (const DecodedIcon& icon : *icons) {
        // The width picks the file, such as vesk-noise-32.png, so each size in the icon needs a
        // PNG of its own, with an alpha channel.
        const std::string path =
            std::string(VESK_RESOURCES_DIR) + "/vesk-noise-" + std::to_string(icon.width) + ".png";
        SCOPED_TRACE(path);
        GdkPixbuf* png = Load(ReadFile(path), "png");
        ExpectSamePixels(png, icon);
        if (png) g_object_unref(png);
    }
}
