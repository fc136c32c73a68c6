#include "platform/tray.hpp"

#include <dbus/dbus.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/scoped_env.hpp"
#include "core/testing/temp_folder.hpp"
#include "core/testing/watched.hpp"
#include "platform/testing/private_bus.hpp"
#include "platform/testing/tray_host.hpp"

namespace kr::platform {
namespace {

using namespace std::chrono_literals;
using test::ItemClient;
using test::read_layout_children;
using test::start_private_bus;
using test::TestWatcher;

TrayMenu program_menu() {
  TrayMenu menu;
  menu.append_item("New Recording…");
  menu.append_item("Open Project…");
  menu.append_separator();
  menu.append_item("Quit Kestrova");
  return menu;
}

TrayIconImage solid_icon(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  TrayIconImage image;
  for (int i = 0; i < TrayIconImage::kSide * TrayIconImage::kSide; ++i) image.rgba.insert(image.rgba.end(), {r, g, b, a});
  return image;
}

TEST(TrayMenu, ItemsGetDistinctIdentifiersInOrder) {
  TrayMenu menu = program_menu();
  ASSERT_EQ(menu.items().size(), 4u);
  EXPECT_EQ(menu.items()[0].id, "1");
  EXPECT_EQ(menu.items()[1].id, "2");
  EXPECT_TRUE(menu.items()[2].separator);
  EXPECT_EQ(menu.items()[2].id, "");
  EXPECT_EQ(menu.items()[3].id, "4");
  EXPECT_EQ(menu.items()[3].label, "Quit Kestrova");
}

TEST(Tray, ServesItsMenuTooltipAndIconToTheTrayHost) {
  auto bus = start_private_bus();
  if (!bus) GTEST_SKIP() << "dbus-daemon is not available";
  test::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus->address);
  TestWatcher watcher(bus->address);
  ASSERT_TRUE(watcher.ready());

  auto icon = system_tray().create_icon(program_menu(), "Kestrova", solid_icon(200, 100, 50, 255));
  ASSERT_TRUE(icon) << icon.error().text();
  auto names = watcher.registered();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].starts_with("org.kde.StatusNotifierItem-")) << names[0];
  ItemClient host(bus->address, names[0]);

  // The menu the host shows, in order.
  DBusMessage* layout = host.call("/MenuBar", "com.canonical.dbusmenu", "GetLayout", [](DBusMessageIter* iter) {
    std::int32_t parent = 0, depth = -1;
    dbus_message_iter_append_basic(iter, DBUS_TYPE_INT32, &parent);
    dbus_message_iter_append_basic(iter, DBUS_TYPE_INT32, &depth);
    DBusMessageIter names;
    dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, "s", &names);
    dbus_message_iter_close_container(iter, &names);
  });
  ASSERT_NE(layout, nullptr) << host.last_error();
  EXPECT_STREQ(dbus_message_get_signature(layout), "u(ia{sv}av)");
  const auto entries = read_layout_children(layout);
  dbus_message_unref(layout);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].label, "New Recording…");
  EXPECT_TRUE(entries[0].enabled);
  EXPECT_EQ(entries[1].label, "Open Project…");
  EXPECT_EQ(entries[2].type, "separator");
  EXPECT_EQ(entries[3].label, "Quit Kestrova");

  // The icon arrives as ARGB in network byte order.
  std::vector<std::uint8_t> pixels;
  std::int32_t width = 0, height = 0;
  ASSERT_TRUE(host.get_property("/StatusNotifierItem", "org.kde.StatusNotifierItem", "IconPixmap",
                                [&](DBusMessageIter* v) {
                                  DBusMessageIter list, pixmap, bytes;
                                  dbus_message_iter_recurse(v, &list);
                                  dbus_message_iter_recurse(&list, &pixmap);
                                  dbus_message_iter_get_basic(&pixmap, &width);
                                  dbus_message_iter_next(&pixmap);
                                  dbus_message_iter_get_basic(&pixmap, &height);
                                  dbus_message_iter_next(&pixmap);
                                  dbus_message_iter_recurse(&pixmap, &bytes);
                                  const unsigned char* data = nullptr;
                                  int n = 0;
                                  dbus_message_iter_get_fixed_array(&bytes, &data, &n);
                                  pixels.assign(data, data + n);
                                }));
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 32);
  ASSERT_EQ(pixels.size(), 32u * 32u * 4u);
  EXPECT_EQ((std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 4)),
            (std::vector<std::uint8_t>{255, 200, 100, 50}));

  // Tooltip, first as built, then changed.
  EXPECT_EQ(host.tooltip_title(), "Kestrova");
  ASSERT_TRUE((*icon)->set_tooltip("Kestrova \u25CF 62:05"));
  EXPECT_EQ(host.tooltip_title(), "Kestrova \u25CF 62:05");

  // Clicks queue the chosen items' identifiers in order; a separator and an
  // unknown entry queue nothing (the latter is refused).
  EXPECT_TRUE(system_tray().take_menu_events().empty());
  ASSERT_TRUE(host.click(2));
  ASSERT_TRUE(host.click(3));
  ASSERT_TRUE(host.click(4));
  EXPECT_FALSE(host.click(17));
  EXPECT_EQ(system_tray().take_menu_events(), (std::vector<std::string>{"2", "4"}));
  EXPECT_TRUE(system_tray().take_menu_events().empty());

  // The icon leaves the tray with its object.
  icon->reset();
  for (const auto limit = std::chrono::steady_clock::now() + kr::test::kEventWaitLimit;
       host.item_on_bus() && std::chrono::steady_clock::now() < limit;)
    std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(host.item_on_bus());
}

TEST(Tray, WithoutATrayHostThereIsNoIcon) {
  auto bus = start_private_bus();
  if (!bus) GTEST_SKIP() << "dbus-daemon is not available";
  {
    test::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus->address);
    auto icon = system_tray().create_icon(program_menu(), "Kestrova", solid_icon(0, 0, 0, 255));
    ASSERT_FALSE(icon);
    EXPECT_TRUE(icon.error().text().starts_with("There is no tray on this desktop")) << icon.error().text();

    auto wrong = system_tray().create_icon(program_menu(), "Kestrova", TrayIconImage{});
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().text(), "The tray icon image must be 32 by 32 pixels.");
  }
  test::TempFolder temp;
  test::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  test::ScopedEnv runtime("XDG_RUNTIME_DIR", temp.path().string());
  auto icon = system_tray().create_icon(program_menu(), "Kestrova", solid_icon(0, 0, 0, 255));
  ASSERT_FALSE(icon);
  EXPECT_EQ(icon.error().text(), "There is no session bus for the tray icon.");
}

}  // namespace
}  // namespace kr::platform
