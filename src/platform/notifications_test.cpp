#include "core/testing/watched.hpp"
#include "platform/notifications.hpp"

#include <dbus/dbus.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "platform/testing/private_bus.hpp"

namespace kr::platform {
namespace {

using namespace std::chrono_literals;

using test::start_private_bus;

// What reached the notification service in one Notify call.
struct Received {
  std::string app_name;
  std::uint32_t replaces_id = 1;
  std::string summary;
  std::string body;
  std::string desktop_entry;
  std::int32_t expire_timeout = 0;
};

// The test's notification service: owns the well-known name on the bus.
class NotificationServer {
 public:
  explicit NotificationServer(const std::string& address) {
    DBusError error;
    dbus_error_init(&error);
    connection_ = dbus_connection_open_private(address.c_str(), &error);
    if (connection_ && dbus_bus_register(connection_, &error)) {
      owner_ = dbus_bus_request_name(connection_, "org.freedesktop.Notifications", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                     &error) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    }
    dbus_error_free(&error);
  }
  ~NotificationServer() {
    if (!connection_) return;
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
  }
  bool ready() const { return owner_; }

  // The next Notify call, waiting at most `limit`.
  std::optional<Received> next_notify(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      dbus_connection_read_write(connection_, 50);
      while (DBusMessage* message = dbus_connection_pop_message(connection_)) {
        std::optional<Received> got;
        if (dbus_message_is_method_call(message, "org.freedesktop.Notifications", "Notify")) got = read(message);
        dbus_message_unref(message);
        if (got) return got;
      }
    }
    return std::nullopt;
  }

 private:
  static std::string string_at(DBusMessageIter* iter) {
    const char* text = "";
    if (dbus_message_iter_get_arg_type(iter) == DBUS_TYPE_STRING) dbus_message_iter_get_basic(iter, &text);
    return text;
  }

  static std::optional<Received> read(DBusMessage* message) {
    if (std::string(dbus_message_get_signature(message)) != "susssasa{sv}i") return std::nullopt;
    Received r;
    DBusMessageIter args;
    dbus_message_iter_init(message, &args);
    r.app_name = string_at(&args);
    dbus_message_iter_next(&args);
    dbus_message_iter_get_basic(&args, &r.replaces_id);
    dbus_message_iter_next(&args);
    dbus_message_iter_next(&args);  // the icon
    r.summary = string_at(&args);
    dbus_message_iter_next(&args);
    r.body = string_at(&args);
    dbus_message_iter_next(&args);
    dbus_message_iter_next(&args);  // the actions
    DBusMessageIter hints;
    dbus_message_iter_recurse(&args, &hints);
    while (dbus_message_iter_get_arg_type(&hints) == DBUS_TYPE_DICT_ENTRY) {
      DBusMessageIter entry, value;
      dbus_message_iter_recurse(&hints, &entry);
      const std::string key = string_at(&entry);
      dbus_message_iter_next(&entry);
      dbus_message_iter_recurse(&entry, &value);
      if (key == "desktop-entry") r.desktop_entry = string_at(&value);
      dbus_message_iter_next(&hints);
    }
    dbus_message_iter_next(&args);
    dbus_message_iter_get_basic(&args, &r.expire_timeout);
    return r;
  }

  DBusConnection* connection_ = nullptr;
  bool owner_ = false;
};

TEST(Notifications, ReachTheServiceOnThePrivateSessionBus) {
  auto bus = start_private_bus();
  if (!bus) GTEST_SKIP() << "dbus-daemon is not available";
  test::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus->address);
  NotificationServer server(bus->address);
  ASSERT_TRUE(server.ready());

  // The body is markup to the service; the title is plain text. A quote
  // arrives as it is.
  auto sent = system_notifier().notify("Tom & Jerry's <cut>", "Saved “Trip's end” <b>&</b> shared");
  ASSERT_TRUE(sent) << sent.error().text();
  auto got = server.next_notify(test::kEventWaitLimit);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->app_name, "Kestrova");
  EXPECT_EQ(got->replaces_id, 0u);
  EXPECT_EQ(got->summary, "Tom & Jerry's <cut>");
  EXPECT_EQ(got->body, "Saved “Trip's end” &lt;b&gt;&amp;&lt;/b&gt; shared");
  EXPECT_EQ(got->desktop_entry, "kestrova");
  EXPECT_EQ(got->expire_timeout, -1);

  // Ill-formed UTF-8 is shown with replacement characters instead of
  // upsetting the bus library.
  ASSERT_TRUE(system_notifier().notify("bad \xff title", "bad \xc3 body"));
  got = server.next_notify(test::kEventWaitLimit);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->summary, "bad \uFFFD title");
  EXPECT_EQ(got->body, "bad \uFFFD body");
}

TEST(Notifications, WithoutABusNothingIsShown) {
  test::TempFolder temp;
  {
    test::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", temp.path().string());
    auto sent = system_notifier().notify("Title", "Body");
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().text(), "There is no session bus to show the notification on.");
  }
  test::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (temp / "no-bus").string());
  auto sent = system_notifier().notify("Title", "Body");
  ASSERT_FALSE(sent);
  EXPECT_TRUE(sent.error().text().starts_with("Could not reach the session bus: ")) << sent.error().text();
}

TEST(Notifications, MarkupEscape) {
  EXPECT_EQ(notification_markup_escape("a & b <i>'x'</i> \"y\" &amp;"),
            "a &amp; b &lt;i&gt;'x'&lt;/i&gt; \"y\" &amp;amp;");
  EXPECT_EQ(notification_markup_escape(""), "");
}

}  // namespace
}  // namespace kr::platform
