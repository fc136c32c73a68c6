#include "project/timeline/chapter.hpp"

namespace kr::project {

template <>
struct RecordSchema<Chapter> {
  using R = Chapter;
  static constexpr std::string_view name = "Chapter";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("id", &R::id),
      field("title", &R::title),
      defaulted("sourceMs", &R::sourceMs, 0.0),
      field("card", &R::card, Absent::Omit),
  };
};

ReadResult<Chapter> deserialize_chapter(Json value) { return read_record<Chapter>(std::move(value)); }
Json serialize_chapter(const Chapter& chapter) { return write_record(chapter); }

}  // namespace kr::project
