// The framework's style sheets, on a real display (run under a private virtual display).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "framework/gtk/GtkStyleSheet.h"
#include "framework/gtk/WindowImpl.h"

// Feeds the toolkit one good and one faulty style sheet while collecting the warnings they cause,
// then measures labels in fresh windows to see which rules took effect. The log handler is in
// place only around the two AddStyleSheet calls, so the single expected message must come from
// them.
TEST(StyleSheet, AGoodSheetStylesEveryWindowABrokenOneIsReportedAndAppliesNothing) {
    gtkafx::EnsureToolkit();
    struct Log {
        std::vector<std::string> messages;
    } log;
    const guint handler = g_log_set_handler(
        nullptr, static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
        [](const gchar*, GLogLevelFlags, const gchar* message, gpointer data) {
            static_cast<Log*>(data)->messages.emplace_back(message);
        },
        &log);
    gtkafx::AddStyleSheet(".vesk-good { min-height: 37px; }");
    // The first rule is valid by itself; the misspelt property comes later. A min-height of 0 for
    // vesk-broken therefore shows that one error drops the whole sheet.
    gtkafx::AddStyleSheet(".vesk-broken { min-height: 41px; } .vesk-other { colr: red; }");
    g_log_remove_handler(nullptr, handler);

    const auto minHeight = [](const char* styleClass) {
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* label = gtk_label_new("");
        gtk_container_add(GTK_CONTAINER(window), label);
        GtkStyleContext* style = gtk_widget_get_style_context(label);
        gtk_style_context_add_class(style, styleClass);
        int minimum = -1;
        gtk_style_context_get(style, gtk_style_context_get_state(style), "min-height", &minimum,
                              nullptr);
        // Destroying the window destroys its label too, so the style is read before this.
        gtk_widget_destroy(window);
        return minimum;
    };
    EXPECT_EQ(minHeight("vesk-good"), 37);
    EXPECT_EQ(minHeight("vesk-broken"), 0);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_NE(log.messages[0].find("colr"), std::string::npos) << log.messages[0];
}
