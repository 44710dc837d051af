// Holds a remote desktop session with a headless mutter for the tests, on the
// session bus: mutter_session SCALE. It sets the monitor's scale, starts a
// screen cast of the monitor, prints its PipeWire node as "node N", and then
// waits: SIGUSR1 presses Alt+F4 through the session's keyboard (answering
// "keys N" for the Nth time), SIGTERM ends the session and the program.
// mutter ends the session itself when this program goes.
#include <gio/gio.h>
#include <glib-unix.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Calls a method of mutter's on the bus; its reply, or null after saying why.
GVariant *call(GDBusConnection *bus, const std::string &service, const std::string &path,
               const std::string &interface, const std::string &method, GVariant *arguments)
{
    GError *error = nullptr;
    GVariant *reply =
        g_dbus_connection_call_sync(bus, service.c_str(), path.c_str(), interface.c_str(), method.c_str(),
                                    arguments, nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (reply == nullptr) {
        std::cerr << "mutter_session: " << method << ": " << error->message << "\n";
        g_error_free(error);
    }
    return reply;
}

// The object path that a reply of one path carries; empty for none.
std::string pathIn(GVariant *reply)
{
    if (reply == nullptr)
        return {};
    const gchar *path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    std::string taken = path;
    g_variant_unref(reply);
    return taken;
}

// Keeps the node that PipeWireStreamAdded names.
void onStreamAdded(GDBusConnection * /*bus*/, const gchar * /*sender*/, const gchar * /*path*/,
                   const gchar * /*interface*/, const gchar * /*signal*/, GVariant *parameters, gpointer node)
{
    g_variant_get(parameters, "(u)", static_cast<guint32 *>(node));
}

// Presses or releases one keysym through the remote desktop session.
bool sendKey(GDBusConnection *bus, const std::string &session, guint32 keysym, bool pressed)
{
    GVariant *reply =
        call(bus, "org.gnome.Mutter.RemoteDesktop", session, "org.gnome.Mutter.RemoteDesktop.Session",
             "NotifyKeyboardKeysym", g_variant_new("(ub)", keysym, pressed ? TRUE : FALSE));
    const bool sent = reply != nullptr;
    if (sent)
        g_variant_unref(reply);
    return sent;
}

// Presses the keysyms in order and releases them in reverse, as a chord.
bool sendChord(GDBusConnection *bus, const std::string &session, const std::vector<guint32> &keysyms)
{
    bool sent = true;
    for (const guint32 keysym : keysyms)
        sent = sendKey(bus, session, keysym, true) && sent;
    for (auto keysym = keysyms.rbegin(); keysym != keysyms.rend(); ++keysym)
        sent = sendKey(bus, session, *keysym, false) && sent;
    return sent;
}

// Waits up to 10 s for mutter to take its names on the bus, which it does a
// moment after its Wayland socket is up; whether it did.
bool waitForMutter(GDBusConnection *bus)
{
    const gint64 deadline = g_get_monotonic_time() + (gint64{10} * G_USEC_PER_SEC);
    for (;;) {
        bool all = true;
        for (const char *name : {"org.gnome.Mutter.DisplayConfig", "org.gnome.Mutter.RemoteDesktop",
                                 "org.gnome.Mutter.ScreenCast"}) {
            GVariant *owned = call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name));
            gboolean has = FALSE;
            if (owned != nullptr) {
                g_variant_get(owned, "(b)", &has);
                g_variant_unref(owned);
            }
            all = all && has != FALSE;
        }
        if (all)
            return true;
        if (g_get_monotonic_time() > deadline) {
            std::cerr << "mutter_session: mutter did not take its names on the bus\n";
            return false;
        }
        g_usleep(50000);
    }
}

// Gives the first monitor the scale, in the mode it has, through mutter's
// DisplayConfig: a temporary configuration, which lasts as long as mutter.
bool setScale(GDBusConnection *bus, double scale)
{
    GVariant *state = call(bus, "org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                           "org.gnome.Mutter.DisplayConfig", "GetCurrentState", nullptr);
    if (state == nullptr)
        return false;
    guint32 serial = 0;
    GVariantIter *monitors = nullptr;
    g_variant_get(state, "(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})", &serial, &monitors,
                  nullptr, nullptr);
    std::string connector;
    std::string mode;
    GVariant *monitor = g_variant_iter_next_value(monitors);
    if (monitor != nullptr) {
        const gchar *name = nullptr;
        GVariantIter *modes = nullptr;
        g_variant_get(monitor, "((&ssss)a(siiddada{sv})@a{sv})", &name, nullptr, nullptr, nullptr, &modes,
                      nullptr);
        connector = name;
        // The mode in use is the one whose properties say "is-current".
        GVariant *each = nullptr;
        while (mode.empty() && (each = g_variant_iter_next_value(modes)) != nullptr) {
            const gchar *id = nullptr;
            GVariant *properties = nullptr;
            g_variant_get(each, "(&siiddad@a{sv})", &id, nullptr, nullptr, nullptr, nullptr, nullptr,
                          &properties);
            gboolean current = FALSE;
            if (g_variant_lookup(properties, "is-current", "b", &current) != FALSE && current != FALSE)
                mode = id;
            g_variant_unref(properties);
            g_variant_unref(each);
        }
        g_variant_iter_free(modes);
        g_variant_unref(monitor);
    }
    g_variant_iter_free(monitors);
    g_variant_unref(state);
    if (mode.empty()) {
        std::cerr << "mutter_session: mutter has no monitor in a mode\n";
        return false;
    }
    GVariantBuilder logical;
    g_variant_builder_init(&logical, G_VARIANT_TYPE("a(iiduba(ssa{sv}))"));
    g_variant_builder_add_parsed(&logical, "(0, 0, %d, uint32 0, true, [(%s, %s, @a{sv} {})])", scale,
                                 connector.c_str(), mode.c_str());
    GVariant *applied = call(bus, "org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                             "org.gnome.Mutter.DisplayConfig", "ApplyMonitorsConfig",
                             g_variant_new("(uua(iiduba(ssa{sv}))@a{sv})", serial, 1U, &logical,
                                           g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)));
    const bool done = applied != nullptr;
    if (done)
        g_variant_unref(applied);
    return done;
}

// What the signal handlers share: the bus, the session and the count of chords.
struct Session {
    GDBusConnection *bus = nullptr;
    std::string path;
    GMainLoop *loop = nullptr;
    int chords = 0;
};

// Presses Alt+F4, as a user closes a window, and says so.
gboolean onCloseAsked(gpointer data)
{
    auto *session = static_cast<Session *>(data);
    const guint32 alt = 0xffe9;
    const guint32 f4 = 0xffc1;
    if (sendChord(session->bus, session->path, {alt, f4}))
        std::cout << "keys " << ++session->chords << '\n' << std::flush;
    return G_SOURCE_CONTINUE;
}

// Ends the main loop.
gboolean onEndAsked(gpointer data)
{
    g_main_loop_quit(static_cast<Session *>(data)->loop);
    return G_SOURCE_REMOVE;
}

} // namespace

// Sets the scale, starts the session and its cast, prints the node, and
// serves the signals.
int main(int argc, char **argv)
{
    const double scale = argc == 2 ? std::strtod(argv[1], nullptr) : 0;
    if (std::isnan(scale) || scale < 1 || scale > 4) {
        std::cerr << "usage: mutter_session SCALE (1 to 4)\n";
        return 2;
    }
    GError *error = nullptr;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        std::cerr << "mutter_session: no session bus: " << error->message << "\n";
        return 1;
    }
    if (!waitForMutter(bus) || !setScale(bus, scale))
        return 1;
    const std::string session =
        pathIn(call(bus, "org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                    "org.gnome.Mutter.RemoteDesktop", "CreateSession", nullptr));
    if (session.empty())
        return 1;
    // The screen cast belongs to the remote desktop session, by its id.
    GVariant *id = call(bus, "org.gnome.Mutter.RemoteDesktop", session, "org.freedesktop.DBus.Properties",
                        "Get", g_variant_new("(ss)", "org.gnome.Mutter.RemoteDesktop.Session", "SessionId"));
    if (id == nullptr)
        return 1;
    GVariant *idValue = nullptr;
    g_variant_get(id, "(v)", &idValue);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "remote-desktop-session-id", idValue);
    const std::string cast =
        pathIn(call(bus, "org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast",
                    "org.gnome.Mutter.ScreenCast", "CreateSession", g_variant_new("(a{sv})", &options)));
    g_variant_unref(idValue);
    g_variant_unref(id);
    if (cast.empty())
        return 1;
    // The primary monitor (an empty connector), without the pointer drawn in.
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&properties, "{sv}", "cursor-mode", g_variant_new_uint32(0));
    const std::string stream =
        pathIn(call(bus, "org.gnome.Mutter.ScreenCast", cast, "org.gnome.Mutter.ScreenCast.Session",
                    "RecordMonitor", g_variant_new("(sa{sv})", "", &properties)));
    if (stream.empty())
        return 1;
    guint32 node = 0;
    g_dbus_connection_signal_subscribe(
        bus, "org.gnome.Mutter.ScreenCast", "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded",
        stream.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onStreamAdded, &node, nullptr);
    GVariant *started = call(bus, "org.gnome.Mutter.RemoteDesktop", session,
                             "org.gnome.Mutter.RemoteDesktop.Session", "Start", nullptr);
    if (started == nullptr)
        return 1;
    g_variant_unref(started);
    // The node comes in a signal, which the default main context delivers.
    const gint64 deadline = g_get_monotonic_time() + (gint64{10} * G_USEC_PER_SEC);
    while (node == 0 && g_get_monotonic_time() < deadline)
        if (g_main_context_iteration(nullptr, FALSE) == FALSE)
            g_usleep(10000);
    if (node == 0) {
        std::cerr << "mutter_session: the screen cast gave no PipeWire node\n";
        return 1;
    }
    std::cout << "node " << node << '\n' << std::flush;

    Session served{bus, session, g_main_loop_new(nullptr, FALSE), 0};
    g_unix_signal_add(SIGUSR1, onCloseAsked, &served);
    g_unix_signal_add(SIGTERM, onEndAsked, &served);
    g_main_loop_run(served.loop);
    GVariant *stopped = call(bus, "org.gnome.Mutter.RemoteDesktop", session,
                             "org.gnome.Mutter.RemoteDesktop.Session", "Stop", nullptr);
    if (stopped != nullptr)
        g_variant_unref(stopped);
    g_main_loop_unref(served.loop);
    g_object_unref(bus);
    return 0;
}
