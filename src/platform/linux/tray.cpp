// The tray on Linux: a StatusNotifierItem object with a dbusmenu menu, served
// on a private session-bus connection of its own by a thread of its own, and
// registered with the desktop's StatusNotifierWatcher (the tray host). When the
// watcher restarts, the item registers again with the new one.

#include "platform/tray.hpp"

#include <unistd.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/utf8.hpp"
#include "platform/linux/session_bus.hpp"

namespace kr::platform {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* kIntrospectableInterface = "org.freedesktop.DBus.Introspectable";
constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kWatcherInterface = "org.kde.StatusNotifierWatcher";
constexpr int kRegisterTimeoutMs = 2000;
constexpr int kDispatchTimeoutMs = 100;

using bus::append_bool;
using bus::append_int32;
using bus::append_object_path;
using bus::append_string;
using bus::append_uint32;
using bus::Message;

class EventQueue {
 public:
  void push(std::string id) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(id));
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out(events_.begin(), events_.end());
    events_.clear();
    return out;
  }

 private:
  std::mutex mutex_;
  std::deque<std::string> events_;
};

EventQueue& menu_events() {
  static EventQueue queue;
  return queue;
}

// Appends a variant of `signature` whose content `fill` writes.
template <class Fill>
bool append_variant(DBusMessageIter* iter, const char* signature, Fill&& fill) {
  DBusMessageIter variant;
  if (!dbus_message_iter_open_container(iter, DBUS_TYPE_VARIANT, signature, &variant)) return false;
  if (!fill(&variant)) {
    dbus_message_iter_abandon_container(iter, &variant);
    return false;
  }
  return dbus_message_iter_close_container(iter, &variant);
}

bool append_string_variant(DBusMessageIter* iter, const std::string& text) {
  return append_variant(iter, "s", [&](DBusMessageIter* v) { return append_string(v, text); });
}

// One `{sv}` entry of a property dictionary.
template <class Fill>
bool append_dict_entry(DBusMessageIter* dict, const std::string& key, const char* signature, Fill&& fill) {
  DBusMessageIter entry;
  if (!dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry)) return false;
  if (!append_string(&entry, key) || !append_variant(&entry, signature, fill)) {
    dbus_message_iter_abandon_container(dict, &entry);
    return false;
  }
  return dbus_message_iter_close_container(dict, &entry);
}

// `a(iiay)`: the icon as ARGB32 in network byte order, or an empty list.
bool append_pixmaps(DBusMessageIter* iter, const std::vector<std::uint8_t>* argb) {
  DBusMessageIter list;
  if (!dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, "(iiay)", &list)) return false;
  if (argb) {
    DBusMessageIter pixmap, bytes;
    if (!dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &pixmap)) return false;
    if (!append_int32(&pixmap, TrayIconImage::kSide) || !append_int32(&pixmap, TrayIconImage::kSide)) return false;
    if (!dbus_message_iter_open_container(&pixmap, DBUS_TYPE_ARRAY, "y", &bytes)) return false;
    const unsigned char* data = argb->data();
    if (!dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, static_cast<int>(argb->size())))
      return false;
    if (!dbus_message_iter_close_container(&pixmap, &bytes)) return false;
    if (!dbus_message_iter_close_container(&list, &pixmap)) return false;
  }
  return dbus_message_iter_close_container(iter, &list);
}

bool is_call(DBusMessage* message, const char* interface, const char* member) {
  return dbus_message_is_method_call(message, interface, member);
}

std::string next_bus_name() {
  static std::atomic<int> counter{0};
  return "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

class BusTrayIcon final : public TrayIcon {
 public:
  BusTrayIcon(const TrayMenu& menu, std::string tooltip, const TrayIconImage& image)
      : items_(menu.items()), tooltip_(std::move(tooltip)) {
    argb_.resize(image.rgba.size());
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
      argb_[i] = image.rgba[i + 3];
      argb_[i + 1] = image.rgba[i];
      argb_[i + 2] = image.rgba[i + 1];
      argb_[i + 3] = image.rgba[i + 2];
    }
    for (auto& item : items_) item.label = core::utf8_lossy(item.label);
  }

  ~BusTrayIcon() override {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (connection_) {
      dbus_connection_remove_filter(connection_.get(), &BusTrayIcon::on_filter, this);
      dbus_connection_unregister_object_path(connection_.get(), kItemPath);
      dbus_connection_unregister_object_path(connection_.get(), kMenuPath);
    }
  }

  Result<void> start() {
    auto address = bus::session_bus_address();
    if (!address) return fail_with("There is no session bus for the tray icon.");
    bus::Error error;
    connection_.reset(dbus_connection_open_private(address->c_str(), &error.error));
    if (!connection_) return fail_with("Could not reach the session bus: " + error.text() + ".");
    dbus_connection_set_exit_on_disconnect(connection_.get(), FALSE);
    if (!dbus_bus_register(connection_.get(), &error.error))
      return fail_with("Could not join the session bus: " + error.text() + ".");
    name_ = next_bus_name();
    if (dbus_bus_request_name(connection_.get(), name_.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &error.error) !=
        DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
      return fail_with("Could not take a name for the tray icon on the session bus.");
    static const DBusObjectPathVTable vtable = {nullptr, &BusTrayIcon::on_message, nullptr, nullptr, nullptr, nullptr};
    if (!dbus_connection_register_object_path(connection_.get(), kItemPath, &vtable, this) ||
        !dbus_connection_register_object_path(connection_.get(), kMenuPath, &vtable, this))
      return fail_with("Out of memory while setting up the tray icon.");
    // Hear when a tray host (re)starts, to register with it again.
    dbus_bus_add_match(connection_.get(),
                       "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                       "member='NameOwnerChanged',arg0='org.kde.StatusNotifierWatcher'",
                       nullptr);
    if (!dbus_connection_add_filter(connection_.get(), &BusTrayIcon::on_filter, this, nullptr))
      return fail_with("Out of memory while setting up the tray icon.");

    // The watcher may ask for the item's properties before it answers; the
    // serving thread answers them meanwhile.
    thread_ = std::thread([this] {
      while (!stop_ && dbus_connection_read_write_dispatch(connection_.get(), kDispatchTimeoutMs)) {
      }
    });

    Message call(dbus_message_new_method_call(kWatcherService, kWatcherPath, kWatcherInterface,
                                              "RegisterStatusNotifierItem"));
    if (!call) return fail_with("Out of memory while setting up the tray icon.");
    DBusMessageIter args;
    dbus_message_iter_init_append(call.get(), &args);
    if (!append_string(&args, name_)) return fail_with("Out of memory while setting up the tray icon.");
    Message reply(
        dbus_connection_send_with_reply_and_block(connection_.get(), call.get(), kRegisterTimeoutMs, &error.error));
    if (!reply) return fail_with("There is no tray on this desktop (" + error.text() + ").");
    return {};
  }

  Result<void> set_tooltip(std::string_view text) override {
    {
      std::lock_guard lock(mutex_);
      tooltip_ = core::utf8_lossy(text);
    }
    Message signal(dbus_message_new_signal(kItemPath, kItemInterface, "NewToolTip"));
    if (!signal || !dbus_connection_send(connection_.get(), signal.get(), nullptr))
      return fail_with("Could not tell the tray about the new tooltip.");
    if (!dbus_connection_get_is_connected(connection_.get()))
      return fail_with("The tray icon lost its connection to the session bus.");
    return {};
  }

 private:
  static DBusHandlerResult on_message(DBusConnection*, DBusMessage* message, void* data) {
    return static_cast<BusTrayIcon*>(data)->handle(message);
  }

  static DBusHandlerResult on_filter(DBusConnection*, DBusMessage* message, void* data) {
    auto* self = static_cast<BusTrayIcon*>(data);
    if (dbus_message_is_signal(message, "org.freedesktop.DBus", "NameOwnerChanged")) {
      const char* name = nullptr;
      const char* old_owner = nullptr;
      const char* new_owner = nullptr;
      if (dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &old_owner,
                                DBUS_TYPE_STRING, &new_owner, DBUS_TYPE_INVALID) &&
          std::string_view(name) == kWatcherService && *new_owner)
        self->register_again();
    }
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  }

  void register_again() {
    Message call(dbus_message_new_method_call(kWatcherService, kWatcherPath, kWatcherInterface,
                                              "RegisterStatusNotifierItem"));
    if (!call) return;
    dbus_message_set_no_reply(call.get(), TRUE);
    DBusMessageIter args;
    dbus_message_iter_init_append(call.get(), &args);
    if (append_string(&args, name_)) dbus_connection_send(connection_.get(), call.get(), nullptr);
  }

  DBusHandlerResult handle(DBusMessage* message) {
    const char* path = dbus_message_get_path(message);
    const bool item = path && std::string_view(path) == kItemPath;
    Message reply = item ? item_reply(message) : menu_reply(message);
    if (!reply) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    dbus_connection_send(connection_.get(), reply.get(), nullptr);
    return DBUS_HANDLER_RESULT_HANDLED;
  }

  static Message error_reply(DBusMessage* message, const char* name, const char* text) {
    return Message(dbus_message_new_error(message, name, text));
  }

  // --- the StatusNotifierItem object ---

  static constexpr const char* kItemProperties[] = {
      "Category",   "Id",          "Title",   "Status",          "WindowId",
      "IconName",   "IconPixmap",  "OverlayIconName", "OverlayIconPixmap", "AttentionIconName",
      "AttentionIconPixmap", "AttentionMovieName", "ToolTip", "ItemIsMenu", "Menu"};

  bool append_item_property(DBusMessageIter* iter, std::string_view name) {
    if (name == "Category") return append_string_variant(iter, "ApplicationStatus");
    if (name == "Id") return append_string_variant(iter, "kestrova");
    if (name == "Title") return append_string_variant(iter, "Kestrova");
    if (name == "Status") return append_string_variant(iter, "Active");
    if (name == "WindowId") return append_variant(iter, "i", [](DBusMessageIter* v) { return append_int32(v, 0); });
    if (name == "IconName" || name == "OverlayIconName" || name == "AttentionIconName" ||
        name == "AttentionMovieName")
      return append_string_variant(iter, "");
    if (name == "IconPixmap")
      return append_variant(iter, "a(iiay)", [&](DBusMessageIter* v) { return append_pixmaps(v, &argb_); });
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap")
      return append_variant(iter, "a(iiay)", [](DBusMessageIter* v) { return append_pixmaps(v, nullptr); });
    if (name == "ToolTip") {
      std::string tooltip;
      {
        std::lock_guard lock(mutex_);
        tooltip = tooltip_;
      }
      return append_variant(iter, "(sa(iiay)ss)", [&](DBusMessageIter* v) {
        DBusMessageIter tip;
        return dbus_message_iter_open_container(v, DBUS_TYPE_STRUCT, nullptr, &tip) && append_string(&tip, "") &&
               append_pixmaps(&tip, nullptr) && append_string(&tip, tooltip) && append_string(&tip, "") &&
               dbus_message_iter_close_container(v, &tip);
      });
    }
    if (name == "ItemIsMenu")
      return append_variant(iter, "b", [](DBusMessageIter* v) { return append_bool(v, true); });
    if (name == "Menu")
      return append_variant(iter, "o", [](DBusMessageIter* v) { return append_object_path(v, kMenuPath); });
    return false;
  }

  Message item_reply(DBusMessage* message) {
    if (is_call(message, kItemInterface, "Activate") || is_call(message, kItemInterface, "SecondaryActivate") ||
        is_call(message, kItemInterface, "ContextMenu") || is_call(message, kItemInterface, "Scroll"))
      return Message(dbus_message_new_method_return(message));
    if (is_call(message, kIntrospectableInterface, "Introspect")) return introspection(message, true);
    return properties_reply(message, kItemInterface, [this](DBusMessageIter* iter, std::string_view name) {
      return append_item_property(iter, name);
    }, kItemProperties);
  }

  // --- the dbusmenu object ---

  static constexpr const char* kMenuProperties[] = {"Version", "TextDirection", "Status", "IconThemePath"};

  bool append_menu_property(DBusMessageIter* iter, std::string_view name) {
    if (name == "Version") return append_variant(iter, "u", [](DBusMessageIter* v) { return append_uint32(v, 3); });
    if (name == "TextDirection") return append_string_variant(iter, "ltr");
    if (name == "Status") return append_string_variant(iter, "normal");
    if (name == "IconThemePath")
      return append_variant(iter, "as", [](DBusMessageIter* v) {
        DBusMessageIter list;
        return dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, "s", &list) &&
               dbus_message_iter_close_container(v, &list);
      });
    return false;
  }

  // Menu entries have the dbusmenu ids 1..n in order; the root is 0.
  bool known_entry(std::int32_t id) const { return id >= 0 && id <= static_cast<std::int32_t>(items_.size()); }

  static bool wanted(const std::vector<std::string>& names, std::string_view name) {
    if (names.empty()) return true;
    for (const auto& n : names)
      if (n == name) return true;
    return false;
  }

  // `a{sv}` of entry `id`, limited to `names` when that is not empty.
  bool append_entry_properties(DBusMessageIter* iter, std::int32_t id, const std::vector<std::string>& names) {
    DBusMessageIter dict;
    if (!dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, "{sv}", &dict)) return false;
    bool ok = true;
    if (id == 0) {
      if (wanted(names, "children-display"))
        ok = append_dict_entry(&dict, "children-display", "s",
                               [](DBusMessageIter* v) { return append_string(v, "submenu"); });
    } else {
      const TrayMenuItem& item = items_[static_cast<std::size_t>(id - 1)];
      if (item.separator) {
        if (wanted(names, "type"))
          ok = append_dict_entry(&dict, "type", "s", [](DBusMessageIter* v) { return append_string(v, "separator"); });
      } else {
        if (ok && wanted(names, "label"))
          ok = append_dict_entry(&dict, "label", "s", [&](DBusMessageIter* v) { return append_string(v, item.label); });
        if (ok && wanted(names, "enabled"))
          ok = append_dict_entry(&dict, "enabled", "b",
                                 [&](DBusMessageIter* v) { return append_bool(v, item.enabled); });
      }
      if (ok && wanted(names, "visible"))
        ok = append_dict_entry(&dict, "visible", "b", [](DBusMessageIter* v) { return append_bool(v, true); });
    }
    if (!ok) {
      dbus_message_iter_abandon_container(iter, &dict);
      return false;
    }
    return dbus_message_iter_close_container(iter, &dict);
  }

  // `(ia{sv}av)`: an entry and, for the root within `depth`, its children.
  bool append_layout(DBusMessageIter* iter, std::int32_t id, std::int32_t depth, const std::vector<std::string>& names) {
    DBusMessageIter node, children;
    if (!dbus_message_iter_open_container(iter, DBUS_TYPE_STRUCT, nullptr, &node)) return false;
    if (!append_int32(&node, id) || !append_entry_properties(&node, id, names)) return false;
    if (!dbus_message_iter_open_container(&node, DBUS_TYPE_ARRAY, "v", &children)) return false;
    if (id == 0 && depth != 0) {
      for (std::int32_t child = 1; child <= static_cast<std::int32_t>(items_.size()); ++child) {
        const bool ok = append_variant(&children, "(ia{sv}av)", [&](DBusMessageIter* v) {
          return append_layout(v, child, depth < 0 ? depth : depth - 1, names);
        });
        if (!ok) return false;
      }
    }
    return dbus_message_iter_close_container(&node, &children) && dbus_message_iter_close_container(iter, &node);
  }

  static std::vector<std::string> read_string_list(DBusMessageIter* iter) {
    std::vector<std::string> out;
    if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_ARRAY) return out;
    DBusMessageIter list;
    dbus_message_iter_recurse(iter, &list);
    while (dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRING) {
      const char* text = nullptr;
      dbus_message_iter_get_basic(&list, &text);
      out.emplace_back(text);
      dbus_message_iter_next(&list);
    }
    return out;
  }

  static std::vector<std::int32_t> read_int_list(DBusMessageIter* iter) {
    std::vector<std::int32_t> out;
    if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_ARRAY) return out;
    DBusMessageIter list;
    dbus_message_iter_recurse(iter, &list);
    while (dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_INT32) {
      std::int32_t value = 0;
      dbus_message_iter_get_basic(&list, &value);
      out.push_back(value);
      dbus_message_iter_next(&list);
    }
    return out;
  }

  // A "clicked" event on an enabled text item queues its identifier.
  bool take_event(std::int32_t id, std::string_view event) {
    if (!known_entry(id) || id == 0) return false;
    const TrayMenuItem& item = items_[static_cast<std::size_t>(id - 1)];
    if (event == "clicked" && !item.separator && item.enabled) menu_events().push(item.id);
    return true;
  }

  Message menu_reply(DBusMessage* message) {
    if (is_call(message, kIntrospectableInterface, "Introspect")) return introspection(message, false);
    DBusMessageIter args;
    const bool has_args = dbus_message_iter_init(message, &args);
    if (is_call(message, kMenuInterface, "GetLayout")) {
      std::int32_t parent = 0;
      std::int32_t depth = -1;
      if (!has_args || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_INT32)
        return error_reply(message, DBUS_ERROR_INVALID_ARGS, "GetLayout takes (i, i, as).");
      dbus_message_iter_get_basic(&args, &parent);
      dbus_message_iter_next(&args);
      if (dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_INT32) dbus_message_iter_get_basic(&args, &depth);
      dbus_message_iter_next(&args);
      const auto names = read_string_list(&args);
      if (!known_entry(parent)) return error_reply(message, DBUS_ERROR_INVALID_ARGS, "No such menu entry.");
      Message reply(dbus_message_new_method_return(message));
      DBusMessageIter out;
      dbus_message_iter_init_append(reply.get(), &out);
      if (!append_uint32(&out, kRevision) || !append_layout(&out, parent, depth, names)) return nullptr;
      return reply;
    }
    if (is_call(message, kMenuInterface, "GetGroupProperties")) {
      const auto ids = has_args ? read_int_list(&args) : std::vector<std::int32_t>{};
      if (has_args) dbus_message_iter_next(&args);
      const auto names = read_string_list(&args);
      Message reply(dbus_message_new_method_return(message));
      DBusMessageIter out, list;
      dbus_message_iter_init_append(reply.get(), &out);
      if (!dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "(ia{sv})", &list)) return nullptr;
      for (std::int32_t id : ids) {
        if (!known_entry(id)) continue;
        DBusMessageIter entry;
        if (!dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &entry) || !append_int32(&entry, id) ||
            !append_entry_properties(&entry, id, names) || !dbus_message_iter_close_container(&list, &entry))
          return nullptr;
      }
      if (!dbus_message_iter_close_container(&out, &list)) return nullptr;
      return reply;
    }
    if (is_call(message, kMenuInterface, "GetProperty")) {
      std::int32_t id = -1;
      const char* name = "";
      if (!dbus_message_get_args(message, nullptr, DBUS_TYPE_INT32, &id, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID) ||
          !known_entry(id))
        return error_reply(message, DBUS_ERROR_INVALID_ARGS, "No such menu entry.");
      // The property as a variant: the one entry of a filtered dictionary.
      Message reply(dbus_message_new_method_return(message));
      DBusMessageIter out;
      dbus_message_iter_init_append(reply.get(), &out);
      const std::string key = name;
      bool ok = false;
      if (id != 0 && !items_[static_cast<std::size_t>(id - 1)].separator && key == "label")
        ok = append_string_variant(&out, items_[static_cast<std::size_t>(id - 1)].label);
      else if (id != 0 && key == "enabled")
        ok = append_variant(&out, "b", [&](DBusMessageIter* v) {
          return append_bool(v, items_[static_cast<std::size_t>(id - 1)].enabled);
        });
      else if (key == "visible")
        ok = append_variant(&out, "b", [](DBusMessageIter* v) { return append_bool(v, true); });
      if (!ok) return error_reply(message, DBUS_ERROR_INVALID_ARGS, "No such property.");
      return reply;
    }
    if (is_call(message, kMenuInterface, "Event")) {
      std::int32_t id = -1;
      const char* event = "";
      if (has_args && dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_INT32) {
        dbus_message_iter_get_basic(&args, &id);
        dbus_message_iter_next(&args);
        if (dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_STRING) dbus_message_iter_get_basic(&args, &event);
      }
      if (!take_event(id, event)) return error_reply(message, DBUS_ERROR_INVALID_ARGS, "No such menu entry.");
      return Message(dbus_message_new_method_return(message));
    }
    if (is_call(message, kMenuInterface, "EventGroup")) {
      std::vector<std::int32_t> unknown;
      if (has_args && dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_ARRAY) {
        DBusMessageIter list;
        dbus_message_iter_recurse(&args, &list);
        while (dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT) {
          DBusMessageIter event;
          dbus_message_iter_recurse(&list, &event);
          std::int32_t id = -1;
          const char* name = "";
          if (dbus_message_iter_get_arg_type(&event) == DBUS_TYPE_INT32) dbus_message_iter_get_basic(&event, &id);
          dbus_message_iter_next(&event);
          if (dbus_message_iter_get_arg_type(&event) == DBUS_TYPE_STRING) dbus_message_iter_get_basic(&event, &name);
          if (!take_event(id, name)) unknown.push_back(id);
          dbus_message_iter_next(&list);
        }
      }
      Message reply(dbus_message_new_method_return(message));
      const std::int32_t* data = unknown.data();
      if (!dbus_message_append_args(reply.get(), DBUS_TYPE_ARRAY, DBUS_TYPE_INT32, &data,
                                    static_cast<int>(unknown.size()), DBUS_TYPE_INVALID))
        return nullptr;
      return reply;
    }
    if (is_call(message, kMenuInterface, "AboutToShow")) {
      Message reply(dbus_message_new_method_return(message));
      dbus_bool_t update = FALSE;
      if (!dbus_message_append_args(reply.get(), DBUS_TYPE_BOOLEAN, &update, DBUS_TYPE_INVALID)) return nullptr;
      return reply;
    }
    if (is_call(message, kMenuInterface, "AboutToShowGroup")) {
      Message reply(dbus_message_new_method_return(message));
      const std::int32_t* none = nullptr;
      if (!dbus_message_append_args(reply.get(), DBUS_TYPE_ARRAY, DBUS_TYPE_INT32, &none, 0, DBUS_TYPE_ARRAY,
                                    DBUS_TYPE_INT32, &none, 0, DBUS_TYPE_INVALID))
        return nullptr;
      return reply;
    }
    return properties_reply(message, kMenuInterface, [this](DBusMessageIter* iter, std::string_view name) {
      return append_menu_property(iter, name);
    }, kMenuProperties);
  }

  // org.freedesktop.DBus.Properties Get and GetAll of `interface`.
  template <class Append, std::size_t N>
  Message properties_reply(DBusMessage* message, const char* interface, Append append,
                           const char* const (&names)[N]) {
    if (is_call(message, kPropertiesInterface, "Get")) {
      const char* asked_interface = "";
      const char* name = "";
      if (!dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &asked_interface, DBUS_TYPE_STRING, &name,
                                 DBUS_TYPE_INVALID))
        return error_reply(message, DBUS_ERROR_INVALID_ARGS, "Get takes (s, s).");
      Message reply(dbus_message_new_method_return(message));
      DBusMessageIter out;
      dbus_message_iter_init_append(reply.get(), &out);
      if (std::string_view(asked_interface) != interface || !append(&out, name))
        return error_reply(message, DBUS_ERROR_UNKNOWN_PROPERTY, "No such property.");
      return reply;
    }
    if (is_call(message, kPropertiesInterface, "GetAll")) {
      const char* asked_interface = "";
      if (!dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &asked_interface, DBUS_TYPE_INVALID))
        return error_reply(message, DBUS_ERROR_INVALID_ARGS, "GetAll takes (s).");
      Message reply(dbus_message_new_method_return(message));
      DBusMessageIter out, dict;
      dbus_message_iter_init_append(reply.get(), &out);
      if (!dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &dict)) return nullptr;
      if (std::string_view(asked_interface) == interface) {
        for (const char* name : names) {
          DBusMessageIter entry;
          if (!dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) ||
              !append_string(&entry, name) || !append(&entry, name) ||
              !dbus_message_iter_close_container(&dict, &entry))
            return nullptr;
        }
      }
      if (!dbus_message_iter_close_container(&out, &dict)) return nullptr;
      return reply;
    }
    if (is_call(message, kPropertiesInterface, "Set"))
      return error_reply(message, DBUS_ERROR_PROPERTY_READ_ONLY, "The tray's properties are read-only.");
    return nullptr;
  }

  static Message introspection(DBusMessage* message, bool item) {
    static const std::string item_xml =
        "<node><interface name=\"org.kde.StatusNotifierItem\">"
        "<property name=\"Category\" type=\"s\" access=\"read\"/><property name=\"Id\" type=\"s\" access=\"read\"/>"
        "<property name=\"Title\" type=\"s\" access=\"read\"/><property name=\"Status\" type=\"s\" access=\"read\"/>"
        "<property name=\"WindowId\" type=\"i\" access=\"read\"/>"
        "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
        "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
        "<property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>"
        "<property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
        "<property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>"
        "<property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
        "<property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>"
        "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>"
        "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>"
        "<property name=\"Menu\" type=\"o\" access=\"read\"/>"
        "<method name=\"ContextMenu\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/></method>"
        "<method name=\"Activate\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/></method>"
        "<method name=\"SecondaryActivate\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/>"
        "</method><method name=\"Scroll\"><arg type=\"i\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "</method><signal name=\"NewToolTip\"/></interface></node>";
    static const std::string menu_xml =
        "<node><interface name=\"com.canonical.dbusmenu\">"
        "<property name=\"Version\" type=\"u\" access=\"read\"/>"
        "<property name=\"TextDirection\" type=\"s\" access=\"read\"/>"
        "<property name=\"Status\" type=\"s\" access=\"read\"/>"
        "<property name=\"IconThemePath\" type=\"as\" access=\"read\"/>"
        "<method name=\"GetLayout\"><arg type=\"i\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/>"
        "<arg type=\"as\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/>"
        "<arg type=\"(ia{sv}av)\" direction=\"out\"/></method>"
        "<method name=\"GetGroupProperties\"><arg type=\"ai\" direction=\"in\"/><arg type=\"as\" direction=\"in\"/>"
        "<arg type=\"a(ia{sv})\" direction=\"out\"/></method>"
        "<method name=\"GetProperty\"><arg type=\"i\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"v\" direction=\"out\"/></method>"
        "<method name=\"Event\"><arg type=\"i\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"v\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/></method>"
        "<method name=\"EventGroup\"><arg type=\"a(isvu)\" direction=\"in\"/><arg type=\"ai\" direction=\"out\"/>"
        "</method><method name=\"AboutToShow\"><arg type=\"i\" direction=\"in\"/><arg type=\"b\" direction=\"out\"/>"
        "</method><method name=\"AboutToShowGroup\"><arg type=\"ai\" direction=\"in\"/>"
        "<arg type=\"ai\" direction=\"out\"/><arg type=\"ai\" direction=\"out\"/></method>"
        "<signal name=\"LayoutUpdated\"><arg type=\"u\"/><arg type=\"i\"/></signal></interface></node>";
    Message reply(dbus_message_new_method_return(message));
    const char* xml = item ? item_xml.c_str() : menu_xml.c_str();
    if (!reply || !dbus_message_append_args(reply.get(), DBUS_TYPE_STRING, &xml, DBUS_TYPE_INVALID)) return nullptr;
    return reply;
  }

  static constexpr std::uint32_t kRevision = 1;

  std::vector<TrayMenuItem> items_;
  std::vector<std::uint8_t> argb_;
  std::mutex mutex_;
  std::string tooltip_;
  std::string name_;
  bus::Connection connection_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class BusTrayService final : public TrayService {
 public:
  BusTrayService() { dbus_threads_init_default(); }

  Result<std::unique_ptr<TrayIcon>> create_icon(const TrayMenu& menu, std::string_view tooltip,
                                                const TrayIconImage& image) override {
    constexpr std::size_t kBytes = std::size_t{TrayIconImage::kSide} * TrayIconImage::kSide * 4;
    if (image.rgba.size() != kBytes)
      return fail_with("The tray icon image must be " + std::to_string(TrayIconImage::kSide) + " by " +
                       std::to_string(TrayIconImage::kSide) + " pixels.");
    auto icon = std::make_unique<BusTrayIcon>(menu, core::utf8_lossy(tooltip), image);
    KR_TRY(icon->start());
    return std::unique_ptr<TrayIcon>(std::move(icon));
  }

  std::vector<std::string> take_menu_events() override { return menu_events().take(); }
};

}  // namespace

TrayService& system_tray() {
  static BusTrayService service;
  return service;
}

}  // namespace kr::platform
