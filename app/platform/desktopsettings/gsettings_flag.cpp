/*
 * Reads one boolean GSettings key through GIO functions found at run time. open() is the only way
 * to make a flag: it checks the schema and key, prepares the shared session bus connection, then
 * hands a new settings object to the constructor, which connects the handler. From then on GLib
 * calls heard(), which reads the key again and emits changed(). The function table is shared by
 * all flags and filled once.
 */
#include "app/platform/desktopsettings/gsettings_flag.h"

#include "app/platform/modules/system_library.h"

#include <QtCore/QDebug>

namespace tarn::platform {

namespace {

// What is called of GIO and GObject, looked up once.
struct GioCalls {
  // These signatures are written by hand and must match GIO's C ones, since no compiler checks
  // them against its headers: gboolean is int, gulong is unsigned long, and objects pass as void*.
  void* (*defaultSource)() = nullptr;
  void* (*lookup)(void*, const char*, int) = nullptr;
  int (*hasKey)(void*, const char*) = nullptr;
  void (*unrefSchema)(void*) = nullptr;
  void* (*settingsNew)(const char*) = nullptr;
  int (*getBoolean)(void*, const char*) = nullptr;
  unsigned long (*connect)(void*, const char*, void (*)(), void*, void (*)(void*, void*), int) = nullptr;
  void (*disconnect)(void*, unsigned long) = nullptr;
  void (*unref)(void*) = nullptr;
  void* (*busGetSync)(int, void*, void**) = nullptr;
  void (*setExitOnClose)(void*, int) = nullptr;
  bool complete = false;
};

constexpr int kSessionBus = 2;  // G_BUS_TYPE_SESSION

const GioCalls& gio() {
  // Looked up once for the process. A failure is kept too, so later calls do not try again.
  static const GioCalls calls = [] {
    GioCalls c;
    SystemLibrary lib("libgio-2.0.so.0");
    c.complete =
        lib.find(c.defaultSource, "g_settings_schema_source_get_default") &&
        lib.find(c.lookup, "g_settings_schema_source_lookup") && lib.find(c.hasKey, "g_settings_schema_has_key") &&
        lib.find(c.unrefSchema, "g_settings_schema_unref") && lib.find(c.settingsNew, "g_settings_new") &&
        lib.find(c.getBoolean, "g_settings_get_boolean") && lib.find(c.connect, "g_signal_connect_data") &&
        lib.find(c.disconnect, "g_signal_handler_disconnect") && lib.find(c.unref, "g_object_unref") &&
        lib.find(c.busGetSync, "g_bus_get_sync") && lib.find(c.setExitOnClose, "g_dbus_connection_set_exit_on_close");
    if (!c.complete) qInfo().noquote() << "[desktop] GSettings cannot be read:" << lib.error();
    return c;
  }();
  return calls;
}

}  // namespace

std::unique_ptr<GSettingsFlag> GSettingsFlag::open(const QString& schema, const QString& key, QObject* parent) {
  const GioCalls& c = gio();
  if (!c.complete) return nullptr;
  void* source = c.defaultSource();
  if (!source) return nullptr;
  const QByteArray id = schema.toUtf8();
  QByteArray name = key.toUtf8();
  // The 1 asks for a recursive lookup, which also searches the parent sources. A schema that is
  // found comes with a reference, released below once the key has been checked.
  void* found = c.lookup(source, id.constData(), 1);
  if (!found) return nullptr;
  const bool hasKey = c.hasKey(found, name.constData()) != 0;
  c.unrefSchema(found);
  // GSettings also ends the process when a key its schema lacks is read, so value() relies on this
  // check.
  if (!hasKey) return nullptr;
  // GSettings follows changes over the session bus connection GIO shares, which by default ends
  // the process when that bus goes away. The app outlives its session bus (restarted, or a
  // test's own): the shared connection is taken first, kept for the process, and told so.
  static const bool kept = [&c] {
    void* bus = c.busGetSync(kSessionBus, nullptr, nullptr);
    if (bus) c.setExitOnClose(bus, 0);
    return bus != nullptr;
  }();
  (void)kept;
  // Must come after the bus step above, because creating the settings object can already bring the
  // shared connection into use.
  void* settings = c.settingsNew(id.constData());
  if (!settings) return nullptr;
  return std::unique_ptr<GSettingsFlag>(new GSettingsFlag(settings, std::move(name), parent));
}

// Takes over the caller's reference to the settings object; the destructor gives it back.
GSettingsFlag::GSettingsFlag(void* settings, QByteArray key, QObject* parent)
    : QObject(parent), settings_(settings), key_(std::move(key)) {
  // The detail after "::" limits the signal to this key, as in "changed::enable-animations".
  const QByteArray signal = "changed::" + key_;
  // GLib calls the handler with the signal's own arguments and then the user data, so heard() must
  // keep its three pointer parameters despite the cast. `this` is passed bare, which is why the
  // destructor has to disconnect.
  handler_ = gio().connect(settings_, signal.constData(), reinterpret_cast<void (*)()>(&GSettingsFlag::heard), this,
                           nullptr, 0);
}

GSettingsFlag::~GSettingsFlag() {
  const GioCalls& c = gio();
  // Disconnected before the release: if something else still held the settings object, heard()
  // could otherwise run on a destroyed flag.
  if (handler_) c.disconnect(settings_, handler_);
  c.unref(settings_);
}

bool GSettingsFlag::value() const { return gio().getBoolean(settings_, key_.constData()) != 0; }

void GSettingsFlag::heard(void*, const char*, void* self) {
  auto* flag = static_cast<GSettingsFlag*>(self);
  emit flag->changed(flag->value());
}

}  // namespace tarn::platform
