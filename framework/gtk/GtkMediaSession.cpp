// CMediaSession on GTK 3: an MPRIS 2 player on the session bus, through GDBus, with
// a connection of its own made only after the window's first frame.
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "framework/CMediaSession.h"
#include "framework/CMediaSessionHandler.h"
#include "framework/gtk/WindowImpl.h"

namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
// The one track, under the program's own reverse-DNS name as track ids should be.
constexpr const char* kTrackId = "/io/github/vesknoise/VeskNoise/Track/Noise";

constexpr const char* kInterfaces = R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg name="Offset" type="x" direction="in"/></method>
    <method name="SetPosition">
      <arg name="TrackId" type="o" direction="in"/>
      <arg name="Offset" type="x" direction="in"/>
    </method>
    <method name="OpenUri"><arg name="Uri" type="s" direction="in"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="readwrite"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
</node>)";

// Parsed once, when the first session joins; kept for the process's life.
GDBusNodeInfo* Interfaces() {
    static GDBusNodeInfo* const node = g_dbus_node_info_new_for_xml(kInterfaces, nullptr);
    return node;
}

// The session bus's address as GLib would find it, short of starting a bus: GLib's
// own lookup launches one where neither the variable nor the runtime folder's socket
// names one. Empty for none.
std::string SessionBusAddress() {
    const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return address;
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return {};
    const std::string path = std::string(runtime) + "/bus";
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
    gchar* escaped = g_dbus_address_escape_value(path.c_str());
    std::string bus = std::string("unix:path=") + escaped;
    g_free(escaped);
    return bus;
}

// The player's name on the bus: the identity's letters and digits.
std::string BusName(const std::string& identity) {
    std::string name = "org.mpris.MediaPlayer2.";
    for (char c : identity)
        if (g_ascii_isalnum(c)) name += c;
    return name;
}

// The player's methods that the media keys have too, as WM_APPCOMMAND names them; 0 for
// the others.
UINT Command(const std::string& method) {
    if (method == "PlayPause") return APPCOMMAND_MEDIA_PLAY_PAUSE;
    if (method == "Play") return APPCOMMAND_MEDIA_PLAY;
    if (method == "Pause") return APPCOMMAND_MEDIA_PAUSE;
    if (method == "Stop") return APPCOMMAND_MEDIA_STOP;
    return 0;
}

}  // namespace

struct CMediaSession::Impl {
    CMediaSession& session;
    CMediaSessionHandler& handler;
    std::string identity;
    std::string desktopEntry;
    std::string title;
    std::string busName;
    bool instanceName = false;  // the program's own name was taken: this one's

    GtkWidget* window;  // held until Stop
    gulong drawn = 0;
    guint idle = 0;
    // Every call on the bus that may still answer takes it: a cancelled one never
    // touches the session again.
    GCancellable* cancellable = nullptr;
    GDBusConnection* connection = nullptr;
    guint objects[2] = {0, 0};

    Impl(CMediaSession& s, CMediaSessionHandler& h, GtkWidget* w)
        : session(s), handler(h), window(w) {
        g_object_ref(window);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        if (drawn != 0 && g_signal_handler_is_connected(window, drawn))
            g_signal_handler_disconnect(window, drawn);
        if (idle != 0) g_source_remove(idle);
        if (cancellable) {
            g_cancellable_cancel(cancellable);
            g_object_unref(cancellable);
        }
        if (connection) {
            for (guint id : objects)
                if (id != 0) g_dbus_connection_unregister_object(connection, id);
            // What was sent (the answer to Quit, say) leaves before the connection
            // closes, and with it the bus names.
            g_dbus_connection_flush_sync(connection, nullptr, nullptr);
            g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
            g_object_unref(connection);
        }
        g_object_unref(window);
    }

    // After the first frame, and after whatever else waits then: the bus.
    static gboolean OnDrawn(GtkWidget* widget, cairo_t*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        g_signal_handler_disconnect(widget, self->drawn);
        self->drawn = 0;
        self->idle = g_idle_add_full(G_PRIORITY_LOW, Connect, self, nullptr);
        return FALSE;
    }

    static gboolean Connect(gpointer data) {
        auto* self = static_cast<Impl*>(data);
        self->idle = 0;
        const std::string address = SessionBusAddress();
        if (address.empty()) return G_SOURCE_REMOVE;
        self->cancellable = g_cancellable_new();
        g_dbus_connection_new_for_address(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, self->cancellable, OnConnected, self);
        return G_SOURCE_REMOVE;
    }

    static void OnConnected(GObject*, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        GDBusConnection* connection = g_dbus_connection_new_for_address_finish(result, &error);
        if (connection == nullptr) {
            // No bus after all: the program goes on without, as it does with none.
            g_error_free(error);
            return;
        }
        auto* self = static_cast<Impl*>(data);
        self->connection = connection;
        // The objects first, so that whoever sees the name finds them.
        GDBusNodeInfo* node = Interfaces();
        static const GDBusInterfaceVTable vtable = {MethodCall, GetProperty, SetProperty, {}};
        for (int i = 0; i < 2; ++i)
            self->objects[i] = g_dbus_connection_register_object(
                connection, kObjectPath, node->interfaces[i], &vtable, self, nullptr, nullptr);
        self->busName = BusName(self->identity);
        self->RequestName();
    }

    void RequestName() {
        // DBUS_NAME_FLAG_DO_NOT_QUEUE: a name in use is refused at once.
        g_dbus_connection_call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "RequestName",
                               g_variant_new("(su)", busName.c_str(), 4u), G_VARIANT_TYPE("(u)"),
                               G_DBUS_CALL_FLAGS_NONE, -1, cancellable, OnNameReply, this);
    }

    static void OnNameReply(GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply == nullptr) {
            g_error_free(error);
            return;
        }
        guint32 answer = 0;
        g_variant_get(reply, "(u)", &answer);
        g_variant_unref(reply);
        auto* self = static_cast<Impl*>(data);
        // DBUS_REQUEST_NAME_REPLY_EXISTS: another instance has it; this one takes a name
        // of its own, as the media players' convention has it.
        if (answer == 3 && !self->instanceName) {
            self->instanceName = true;
            self->busName += ".instance" + std::to_string(getpid());
            self->RequestName();
        }
    }

    static void MethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                           const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                           gpointer data) {
        auto* self = static_cast<Impl*>(data);
        const std::string name = method;
        if (name == "Quit") {
            // Answered first: the windows close, and with them the session.
            g_dbus_method_invocation_return_value(invocation, nullptr);
            gtkafx::CloseWindows();
            return;
        }
        if (name == "Raise") {
            const auto& open = gtkafx::ModalStack();
            gtk_window_present(GTK_WINDOW(open.empty() ? self->window : open.back()->widget));
        } else if (g_strcmp0(interface, kPlayerInterface) == 0) {
            // Next, Previous, Seek, SetPosition and OpenUri do nothing: there is one loop,
            // played from its start, and nothing else to open.
            if (const UINT command = Command(name)) self->handler.OnMediaCommand(command);
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    static GVariant* GetProperty(GDBusConnection*, const gchar*, const gchar*,
                                 const gchar* interface, const gchar* property, GError**,
                                 gpointer data) {
        const auto* self = static_cast<const Impl*>(data);
        const std::string name = property;
        if (g_strcmp0(interface, kRootInterface) == 0) {
            if (name == "Identity") return g_variant_new_string(self->identity.c_str());
            if (name == "DesktopEntry") return g_variant_new_string(self->desktopEntry.c_str());
            if (name == "SupportedUriSchemes" || name == "SupportedMimeTypes")
                return g_variant_new_strv(nullptr, 0);
            // CanQuit, CanRaise; HasTrackList
            return g_variant_new_boolean(name != "HasTrackList");
        }
        if (name == "PlaybackStatus" || name == "Volume") return self->Value(name);
        if (name == "Metadata") {
            GVariantBuilder metadata;
            g_variant_builder_init(&metadata, G_VARIANT_TYPE_VARDICT);
            g_variant_builder_add(&metadata, "{sv}", "mpris:trackid",
                                  g_variant_new_object_path(kTrackId));
            g_variant_builder_add(&metadata, "{sv}", "xesam:title",
                                  g_variant_new_string(self->title.c_str()));
            return g_variant_builder_end(&metadata);
        }
        // The loop plays at its one rate, from its start: nothing to seek.
        if (name == "Rate" || name == "MinimumRate" || name == "MaximumRate")
            return g_variant_new_double(1.0);
        if (name == "Position") return g_variant_new_int64(0);
        // CanPlay, CanPause, CanControl; CanGoNext, CanGoPrevious, CanSeek
        return g_variant_new_boolean(name == "CanPlay" || name == "CanPause" ||
                                     name == "CanControl");
    }

    static gboolean SetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar* property, GVariant* value, GError**, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        const double wanted = g_variant_get_double(value);
        if (g_strcmp0(property, "Volume") == 0)
            self->handler.OnMediaVolume(std::clamp(wanted, 0.0, 1.0));
        else if (wanted == 0.0)  // a rate of 0 is a pause
            self->handler.OnMediaCommand(APPCOMMAND_MEDIA_PAUSE);
        return TRUE;
    }

    GVariant* Value(const std::string& name) const {
        if (name == "Volume") return g_variant_new_double(session.m_volume);
        return g_variant_new_string(session.m_playing ? "Playing" : "Stopped");
    }

    // Tells whoever watches the player of the property's new value.
    void Changed(const char* name) const {
        if (connection == nullptr) return;
        GVariantBuilder changed;
        g_variant_builder_init(&changed, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&changed, "{sv}", name, Value(name));
        g_dbus_connection_emit_signal(
            connection, nullptr, kObjectPath, "org.freedesktop.DBus.Properties",
            "PropertiesChanged", g_variant_new("(sa{sv}as)", kPlayerInterface, &changed, nullptr),
            nullptr);
    }
};

CMediaSession::~CMediaSession() {
    Stop();
}

void CMediaSession::Start(CWnd& wnd, LPCTSTR identity, LPCTSTR desktopEntry, LPCTSTR title,
                          CMediaSessionHandler& handler) {
    if (m_impl != nullptr || identity == nullptr || wnd.m_hWnd == nullptr) return;
    m_impl = new Impl(*this, handler, wnd.m_hWnd->widget);
    m_impl->identity = identity;
    m_impl->desktopEntry = desktopEntry ? desktopEntry : "";
    m_impl->title = title ? title : "";
    m_impl->drawn =
        g_signal_connect_after(m_impl->window, "draw", G_CALLBACK(Impl::OnDrawn), m_impl);
}

void CMediaSession::Stop() {
    delete m_impl;
    m_impl = nullptr;
}

void CMediaSession::SetPlaying(bool playing) {
    if (playing == m_playing) return;
    m_playing = playing;
    if (m_impl) m_impl->Changed("PlaybackStatus");
}

void CMediaSession::SetVolume(double volume) {
    volume = std::clamp(volume, 0.0, 1.0);
    if (volume == m_volume) return;
    m_volume = volume;
    if (m_impl) m_impl->Changed("Volume");
}
