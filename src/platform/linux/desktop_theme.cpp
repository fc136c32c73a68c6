// The desktop's colour scheme on Linux: one Read call of the settings portal
// over a private connection to the session bus (libdbus).

#include "platform/desktop_theme.hpp"

#include <dbus/dbus.h>

#include "platform/linux/session_bus.hpp"

namespace kr::platform {
namespace {

using bus::Error;
using bus::Connection;
using bus::Message;

// The portal answers a variant; older portals wrap it in a second variant.
std::optional<std::uint32_t> read_uint32(DBusMessageIter* iter) {
  for (int depth = 0; depth < 3; ++depth) {
    const int type = dbus_message_iter_get_arg_type(iter);
    if (type == DBUS_TYPE_UINT32) {
      dbus_uint32_t value = 0;
      dbus_message_iter_get_basic(iter, &value);
      return value;
    }
    if (type != DBUS_TYPE_VARIANT) return std::nullopt;
    DBusMessageIter inner;
    dbus_message_iter_recurse(iter, &inner);
    *iter = inner;
  }
  return std::nullopt;
}

}  // namespace

std::optional<DesktopColourScheme> colour_scheme_from_portal_value(std::uint32_t value) {
  if (value == 1) return DesktopColourScheme::Dark;
  if (value == 2) return DesktopColourScheme::Light;
  return std::nullopt;
}

std::optional<DesktopColourScheme> read_desktop_colour_scheme(std::chrono::milliseconds timeout) {
  const std::optional<std::string> address = bus::session_bus_address();
  if (!address) return std::nullopt;
  Error error;
  Connection connection(dbus_connection_open_private(address->c_str(), &error.error));
  if (!connection) return std::nullopt;
  dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);
  if (!dbus_bus_register(connection.get(), &error.error)) return std::nullopt;
  Message call(dbus_message_new_method_call("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                            "org.freedesktop.portal.Settings", "Read"));
  if (!call) return std::nullopt;
  const char* name_space = "org.freedesktop.appearance";
  const char* key = "color-scheme";
  if (!dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &name_space, DBUS_TYPE_STRING, &key,
                                DBUS_TYPE_INVALID))
    return std::nullopt;
  Message reply(dbus_connection_send_with_reply_and_block(connection.get(), call.get(),
                                                          static_cast<int>(timeout.count()), &error.error));
  if (!reply) return std::nullopt;
  DBusMessageIter iter;
  if (!dbus_message_iter_init(reply.get(), &iter)) return std::nullopt;
  const std::optional<std::uint32_t> value = read_uint32(&iter);
  if (!value) return std::nullopt;
  return colour_scheme_from_portal_value(*value);
}

}  // namespace kr::platform
