#include "app/editor/insert_menu.hpp"

namespace kr::app {

InsertEntryLook insert_entry_look(InsertEntry entry, bool take_recording) {
  switch (entry) {
    case InsertEntry::TitleCard:
      return {"Title card", "A blank clip with a title, before the clip at the playhead", 52};
    case InsertEntry::AutomaticZooms:
      return {"Automatic zooms", "Automatic zooms from clicks", 19};
    case InsertEntry::BlurMask:
      return {"Blur mask", "Add blur mask at playhead (M)", 20};
    case InsertEntry::TitleOverVideo:
      return {"Title over the video", "A title over the video at the playhead (T)", 51};
    case InsertEntry::ImageOrVideo:
      return {"Image or video", "Add image or video over the recording (I)", 53};
    case InsertEntry::Transition:
      return {"Transition", "Add transition at the nearest cut", 54};
    case InsertEntry::VoiceOver:
      break;
  }
  return {"Voice-over", take_recording ? "Stop voice-over (Space)" : "Voice-over (R)", 11};
}

std::vector<InsertEntry> insert_menu_list(std::size_t group_position) {
  std::vector<InsertEntry> entries;
  for (std::size_t g = group_position; g < INSERT_GROUPS.size(); ++g) {
    const InsertGroup& group = INSERT_GROUPS[g];
    entries.insert(entries.end(), group.entries.begin(), group.entries.begin() + group.count);
  }
  return entries;
}

platform::FileFilter image_or_video_filter() {
  return {"Images and videos", {"png", "jpg", "jpeg", "webp", "gif", "mp4", "mov", "m4v", "webm"}};
}

}  // namespace kr::app
