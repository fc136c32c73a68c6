// libraries: core platform net session
// sources: library/music/music_credit.cpp library/music/music_library.cpp library/music/music_search.cpp library/music/music_files.cpp library/music/music_names.cpp library/music/music_track.cpp
// The music library file, credit side files and search replies from any
// text: never a crash, and whatever reads writes back to a text that reads
// as the same records.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library/music/music_credit.hpp"
#include "library/music/music_library.hpp"
#include "library/music/music_search.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kr::library;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto library = parse_music_library(text)) {
    auto again = parse_music_library(music_library_text(*library));
    if (!again || !(*again == *library)) std::abort();
  }
  if (auto credit = parse_track_credit(text)) {
    auto again = parse_track_credit(track_credit_text(*credit));
    if (!again || !(*again == *credit)) std::abort();
    (void)music_credit_line(*credit);
    (void)cc_licence_code(credit->licenseUrl);
  }
  if (auto reply = parse_music_search_reply_text(text)) {
    for (const Track& track : reply->results) (void)licence_allows_video(track, true);
  }
  return 0;
}
