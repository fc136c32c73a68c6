#pragma once
// A tray host for tests on a private session bus: the watcher that tray
// icons register with, and a client that asks an icon what a tray host asks
// (its menu, tooltip and icon) and clicks its menu items.

#include <dbus/dbus.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/testing/watched.hpp"

namespace kr::test {

inline DBusConnection* open_bus(const std::string& address) {
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
  if (connection && !dbus_bus_register(connection, &error)) {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
    connection = nullptr;
  }
  dbus_error_free(&error);
  return connection;
}

inline void close_bus(DBusConnection* connection) {
  if (!connection) return;
  dbus_connection_close(connection);
  dbus_connection_unref(connection);
}

// The desktop's tray host as far as an item sees it: owns the watcher's name
// and answers RegisterStatusNotifierItem, remembering the names registered.
class TestWatcher {
 public:
  explicit TestWatcher(const std::string& address) : connection_(open_bus(address)) {
    if (!connection_) return;
    DBusError error;
    dbus_error_init(&error);
    owner_ = dbus_bus_request_name(connection_, "org.kde.StatusNotifierWatcher", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                   &error) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    dbus_error_free(&error);
    thread_ = std::thread([this] { serve(); });
  }
  ~TestWatcher() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close_bus(connection_);
  }
  bool ready() const { return owner_; }
  std::vector<std::string> registered() { return registered_.get(); }
  // Waits until an item has registered; false when none has after `limit`.
  bool wait_for_registration(std::chrono::milliseconds limit = kEventWaitLimit) {
    return registered_.wait_until([](const auto& names) { return !names.empty(); }, limit);
  }

 private:
  void serve() {
    while (!stop_) {
      dbus_connection_read_write(connection_, 20);
      while (DBusMessage* message = dbus_connection_pop_message(connection_)) {
        if (dbus_message_is_method_call(message, "org.kde.StatusNotifierWatcher", "RegisterStatusNotifierItem")) {
          const char* name = "";
          if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
            registered_.change([&](auto& names) { names.emplace_back(name); });
          DBusMessage* reply = dbus_message_new_method_return(message);
          dbus_connection_send(connection_, reply, nullptr);
          dbus_message_unref(reply);
        }
        dbus_message_unref(message);
      }
    }
  }

  DBusConnection* connection_;
  bool owner_ = false;
  std::atomic<bool> stop_{false};
  Watched<std::vector<std::string>> registered_;
  std::thread thread_;
};

// A client of the item: what the tray host asks it.
class ItemClient {
 public:
  ItemClient(const std::string& address, std::string item) : connection_(open_bus(address)), item_(std::move(item)) {}
  ~ItemClient() { close_bus(connection_); }

  DBusMessage* call(const char* path, const char* interface, const char* member,
                    const std::function<void(DBusMessageIter*)>& args = {}) {
    DBusMessage* message = dbus_message_new_method_call(item_.c_str(), path, interface, member);
    if (args) {
      DBusMessageIter iter;
      dbus_message_iter_init_append(message, &iter);
      args(&iter);
    }
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection_, message, 5000, &error);
    last_error_ = dbus_error_is_set(&error) ? error.name : "";
    dbus_error_free(&error);
    dbus_message_unref(message);
    return reply;
  }

  // The value of a property, read through `read` from inside its variant.
  template <class Read>
  bool get_property(const char* path, const char* interface, const char* name, Read&& read) {
    DBusMessage* reply = call(path, "org.freedesktop.DBus.Properties", "Get", [&](DBusMessageIter* iter) {
      dbus_message_iter_append_basic(iter, DBUS_TYPE_STRING, &interface);
      dbus_message_iter_append_basic(iter, DBUS_TYPE_STRING, &name);
    });
    if (!reply) return false;
    DBusMessageIter args, variant;
    dbus_message_iter_init(reply, &args);
    dbus_message_iter_recurse(&args, &variant);
    read(&variant);
    dbus_message_unref(reply);
    return true;
  }

  std::string tooltip_title() {
    std::string title;
    get_property("/StatusNotifierItem", "org.kde.StatusNotifierItem", "ToolTip", [&](DBusMessageIter* v) {
      DBusMessageIter tip;
      dbus_message_iter_recurse(v, &tip);
      dbus_message_iter_next(&tip);  // icon name
      dbus_message_iter_next(&tip);  // icon pixmaps
      const char* text = "";
      dbus_message_iter_get_basic(&tip, &text);
      title = text;
    });
    return title;
  }

  bool click(std::int32_t id) {
    DBusMessage* reply = call("/MenuBar", "com.canonical.dbusmenu", "Event", [&](DBusMessageIter* iter) {
      const char* event = "clicked";
      std::uint32_t time = 0;
      std::int32_t zero = 0;
      dbus_message_iter_append_basic(iter, DBUS_TYPE_INT32, &id);
      dbus_message_iter_append_basic(iter, DBUS_TYPE_STRING, &event);
      DBusMessageIter variant;
      dbus_message_iter_open_container(iter, DBUS_TYPE_VARIANT, "i", &variant);
      dbus_message_iter_append_basic(&variant, DBUS_TYPE_INT32, &zero);
      dbus_message_iter_close_container(iter, &variant);
      dbus_message_iter_append_basic(iter, DBUS_TYPE_UINT32, &time);
    });
    if (!reply) return false;
    dbus_message_unref(reply);
    return true;
  }

  bool item_on_bus() {
    DBusError error;
    dbus_error_init(&error);
    const bool has = dbus_bus_name_has_owner(connection_, item_.c_str(), &error);
    dbus_error_free(&error);
    return has;
  }

  const std::string& last_error() const { return last_error_; }

 private:
  DBusConnection* connection_;
  std::string item_;
  std::string last_error_;
};

// One entry of a menu layout as the host reads it.
struct Entry {
  std::int32_t id = 0;
  std::string label;
  std::string type;
  bool enabled = false;
};

inline std::vector<Entry> read_layout_children(DBusMessage* reply) {
  std::vector<Entry> out;
  DBusMessageIter args, root, children;
  dbus_message_iter_init(reply, &args);
  dbus_message_iter_next(&args);  // revision
  dbus_message_iter_recurse(&args, &root);
  dbus_message_iter_next(&root);  // id 0
  dbus_message_iter_next(&root);  // its properties
  dbus_message_iter_recurse(&root, &children);
  while (dbus_message_iter_get_arg_type(&children) == DBUS_TYPE_VARIANT) {
    DBusMessageIter variant, node, props;
    dbus_message_iter_recurse(&children, &variant);
    dbus_message_iter_recurse(&variant, &node);
    Entry entry;
    dbus_message_iter_get_basic(&node, &entry.id);
    dbus_message_iter_next(&node);
    dbus_message_iter_recurse(&node, &props);
    while (dbus_message_iter_get_arg_type(&props) == DBUS_TYPE_DICT_ENTRY) {
      DBusMessageIter kv, value;
      dbus_message_iter_recurse(&props, &kv);
      const char* key = "";
      dbus_message_iter_get_basic(&kv, &key);
      dbus_message_iter_next(&kv);
      dbus_message_iter_recurse(&kv, &value);
      const std::string k = key;
      if (k == "label" || k == "type") {
        const char* text = "";
        dbus_message_iter_get_basic(&value, &text);
        (k == "label" ? entry.label : entry.type) = text;
      } else if (k == "enabled") {
        dbus_bool_t flag = FALSE;
        dbus_message_iter_get_basic(&value, &flag);
        entry.enabled = flag;
      }
      dbus_message_iter_next(&props);
    }
    out.push_back(entry);
    dbus_message_iter_next(&children);
  }
  return out;
}

}  // namespace kr::test
