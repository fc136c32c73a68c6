#pragma once
// The vector icons of the program. Every icon is a handful of lines, rounded
// rectangles, circles and paths laid out in unit coordinates around the centre
// of the target rectangle and scaled to half its smaller side, so one icon
// serves every size. Strokes are 1.6 points wide whatever the size, as are
// corner radii and the small dots, so a small icon stays crisp.

#include <cstdint>
#include <string_view>

#include <imgui.h>

namespace kr::ui {

// The icon kinds. The numbers are stored and passed as they stand; keep the
// order.
enum class IconKind : std::uint8_t {
  Display = 0,
  WindowFrame,
  AreaSelect,
  Phone,
  Crop,
  Panel,
  Undo,
  Redo,
  ChevronDown,
  Close,
  Camera,         // 10
  Microphone,
  Pause,
  Play,
  ChapterFlag,
  Chapters,
  Restart,
  ZoomIn,
  ZoomOut,
  Sparkle,
  BlurMask,       // 20
  General,
  Cursor,
  CameraLayout,
  CameraStyle,
  Captions,
  Narration,
  Speaker,
  Keyboard,
  Animations,
  DeviceFrame,    // 30
  Folder,
  Trash,
  Pencil,
  Sun,
  Shortcuts,
  Waveform,
  Scissors,
  Export,
  Sidebar,
  Record,         // 40
  Stop,
  Agent,
  Send,
  Check,
  Plus,
  ExternalLink,
  QrCode,
  Search,
  Heart,
  HeartFilled,    // 50
  Text,
  TitleCard,
  Image,
  TransitionCut,
  Copy,           // 55
};

inline constexpr int kIconKindCount = 56;

// The kind's name as in the enumeration ("WindowFrame").
std::string_view icon_kind_name(IconKind kind);

// Draws `kind` into the rectangle [min, max] of `painter` in `colour`, centred
// on the rectangle with unit half its smaller side (half the width when the
// height is not a number). A colour with zero alpha adds nothing.
void paint_icon(ImDrawList* painter, ImVec2 min, ImVec2 max, IconKind kind, ImU32 colour);

// The square of side `size` centred on `centre`, as (min, max), for callers
// that place an icon by its middle.
inline void icon_square(ImVec2 centre, float size, ImVec2& min, ImVec2& max) {
  min = {centre.x - size * 0.5f, centre.y - size * 0.5f};
  max = {centre.x + size * 0.5f, centre.y + size * 0.5f};
}

}  // namespace kr::ui
