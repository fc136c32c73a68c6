#pragma once
// The session bus as this program reaches it: the address, and owning
// handles of libdbus's connection, message and error types.

#include <dbus/dbus.h>

#include <memory>
#include <optional>
#include <string>

namespace kr::platform::linux_bus {

// The session bus: the address the session names, else the per-user socket
// that systemd and dbus-broker provide. Unlike libdbus's own lookup this never
// starts a bus of its own (X11 autolaunch).
std::optional<std::string> session_bus_address();

struct BusError {
  BusError() { dbus_error_init(&error); }
  ~BusError() { dbus_error_free(&error); }
  BusError(const BusError&) = delete;
  BusError& operator=(const BusError&) = delete;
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

}  // namespace kr::platform::linux_bus
