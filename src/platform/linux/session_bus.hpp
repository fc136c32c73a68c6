#pragma once
// The session bus plumbing that the notification and tray services share
// (libdbus). Only the Linux sources include this.

#include <dbus/dbus.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kr::platform::bus {

// The session bus: the address the session names, else the per-user socket
// that systemd and dbus-broker provide. Unlike libdbus's own lookup this never
// starts a bus of its own (X11 autolaunch).
std::optional<std::string> session_bus_address();

struct Error {
  Error() { dbus_error_init(&error); }
  ~Error() { dbus_error_free(&error); }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  std::string text() const { return dbus_error_is_set(&error) ? error.message : "unknown error"; }
  DBusError error;
};

struct ConnectionCloser {
  void operator()(DBusConnection* connection) const {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
  }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;

struct MessageUnref {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// Bus strings must be valid UTF-8 (libdbus aborts the process otherwise):
// callers pass texts through core::utf8_lossy first when they come from outside.
bool append_string(DBusMessageIter* iter, const std::string& text);
bool append_object_path(DBusMessageIter* iter, const std::string& path);
bool append_uint32(DBusMessageIter* iter, std::uint32_t value);
bool append_int32(DBusMessageIter* iter, std::int32_t value);
bool append_bool(DBusMessageIter* iter, bool value);

}  // namespace kr::platform::bus
