#pragma once
// The box that hands the user a share link: the link in a read-only field, a
// copy button, optionally a button that shows or hides a QR code of the link,
// and a button that opens the link in the browser; with the code shown, a
// 168-point square to scan under the box.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "platform/shell_open.hpp"
#include "ui/widgets.hpp"

namespace kr::ui {

// A QR code as a square of n × n modules, row by row, true for dark.
struct QrModules {
  int size = 0;
  std::vector<bool> dark;

  bool at(int row, int column) const {
    return dark[static_cast<std::size_t>(row) * static_cast<std::size_t>(size) +
                static_cast<std::size_t>(column)];
  }
};

// The link's bytes as a QR code with error-correction level M; none when the
// link is too long for any QR code.
std::optional<QrModules> encode_qr(std::string_view link);

// The side of the drawn code, in points; the code keeps a quiet zone of four
// modules on every side inside it.
inline constexpr float kQrSide = 168;

// The row inside the box: the link field (13 points, in `text_colour`, as wide
// as the row less 27 points for each button but at least 40), the copy
// button, the QR button when `show_qr` is given (a click flips it), and the
// open-in-browser button, which hands the link to `opener`. Returns what the
// link field occupied.
Response link_box_row(std::string_view link, bool* show_qr, ImU32 text_colour,
                  platform::ShellOpener& opener);

// The framed box with its row and, while `*show_qr` is set, the code under it
// (nothing more when the link cannot be encoded). `show_qr` may be null: then
// there is no QR button and no code.
void qr_code_view(std::string_view link, bool* show_qr,
                  platform::ShellOpener& opener = platform::system_shell_opener());

}  // namespace kr::ui
