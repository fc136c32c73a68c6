#include "platform/file_manager.hpp"

#include <dbus/dbus.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"
#include "platform/testing/private_bus.hpp"

namespace kr::platform {
namespace {

using namespace std::chrono_literals;

// The test's file manager: owns the service's name and answers ShowItems.
class FileManagerServer {
 public:
  explicit FileManagerServer(const std::string& address) {
    DBusError error;
    dbus_error_init(&error);
    connection_ = dbus_connection_open_private(address.c_str(), &error);
    if (connection_ && dbus_bus_register(connection_, &error)) {
      owner_ = dbus_bus_request_name(connection_, "org.freedesktop.FileManager1", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                     &error) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    }
    dbus_error_free(&error);
  }
  ~FileManagerServer() {
    if (!connection_) return;
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
  }
  bool ready() const { return owner_; }

  // Answers the next ShowItems call and gives its URIs and startup id.
  std::optional<std::pair<std::vector<std::string>, std::string>> answer_show_items(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      dbus_connection_read_write(connection_, 50);
      while (DBusMessage* message = dbus_connection_pop_message(connection_)) {
        std::optional<std::pair<std::vector<std::string>, std::string>> got;
        if (dbus_message_is_method_call(message, "org.freedesktop.FileManager1", "ShowItems") &&
            std::string(dbus_message_get_signature(message)) == "ass") {
          got.emplace();
          DBusMessageIter args, uris;
          dbus_message_iter_init(message, &args);
          dbus_message_iter_recurse(&args, &uris);
          while (dbus_message_iter_get_arg_type(&uris) == DBUS_TYPE_STRING) {
            const char* uri = nullptr;
            dbus_message_iter_get_basic(&uris, &uri);
            got->first.emplace_back(uri);
            dbus_message_iter_next(&uris);
          }
          dbus_message_iter_next(&args);
          const char* startup = nullptr;
          dbus_message_iter_get_basic(&args, &startup);
          got->second = startup;
          DBusMessage* reply = dbus_message_new_method_return(message);
          dbus_connection_send(connection_, reply, nullptr);
          dbus_connection_flush(connection_);
          dbus_message_unref(reply);
        }
        dbus_message_unref(message);
        if (got) return got;
      }
    }
    return std::nullopt;
  }

 private:
  DBusConnection* connection_ = nullptr;
  bool owner_ = false;
};

TEST(FileManager, FileUris) {
  EXPECT_EQ(file_uri("/home/a b/Kestrova Projects/Demo.mp4"), "file:///home/a%20b/Kestrova%20Projects/Demo.mp4");
  EXPECT_EQ(file_uri("/v/\xc3\xa9t\xc3\xa9 #1%.mp4"), "file:///v/%C3%A9t%C3%A9%20%231%25.mp4");
  EXPECT_EQ(file_uri("/v/bad\xff.mp4"), "file:///v/bad%FF.mp4") << "any bytes reach the bus as ASCII";
}

TEST(FileManager, ShowItemsOnTheSessionBus) {
  auto bus = test::start_private_bus();
  if (!bus) GTEST_SKIP() << "dbus-daemon is not available";
  test::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus->address);

  // No file manager on the bus: the caller hears of it and opens the folder.
  auto missing = show_in_file_manager("/v/Demo.mp4");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().text().starts_with("The file manager did not answer: ")) << missing.error().text();

  FileManagerServer server(bus->address);
  ASSERT_TRUE(server.ready());
  auto shown = std::async(std::launch::async, [] { return show_in_file_manager("/home/a b/Demo.mp4"); });
  auto call = server.answer_show_items(10s);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->first, std::vector<std::string>{"file:///home/a%20b/Demo.mp4"});
  EXPECT_EQ(call->second, "");
  auto result = shown.get();
  EXPECT_TRUE(result) << result.error().text();
}

TEST(FileManager, WithoutABus) {
  test::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kr-no-bus");
  auto shown = show_in_file_manager("/v/Demo.mp4");
  ASSERT_FALSE(shown);
  EXPECT_TRUE(shown.error().text().starts_with("Could not reach the session bus: ")) << shown.error().text();
}

}  // namespace
}  // namespace kr::platform
