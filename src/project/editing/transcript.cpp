#include "project/editing/transcript.hpp"

namespace kr::project {

template <>
struct RecordSchema<Location> {
  using R = Location;
  static constexpr std::string_view name = "Location";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("type", &R::type),
      field("sessionIndex", &R::sessionIndex, Absent::Omit),
      field("fileName", &R::fileName, Absent::Omit),
  };
};

template <>
struct RecordSchema<Generator> {
  using R = Generator;
  static constexpr std::string_view name = "Generator";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("type", &R::type),
      field("model", &R::model, Absent::Omit),
      field("language", &R::language, Absent::Omit),
      field("prompt", &R::prompt, Absent::Omit),
  };
};

template <>
struct RecordSchema<TranscriptItem> {
  using R = TranscriptItem;
  static constexpr std::string_view name = "TranscriptItem";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("index", &R::index),
      field("startMs", &R::startMs),
      field("endMs", &R::endMs),
      field("text", &R::text),
      field("type", &R::type, Absent::Omit),
  };
};

template <>
struct RecordSchema<TranscriptFile> {
  using R = TranscriptFile;
  static constexpr std::string_view name = "TranscriptFile";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("location", &R::location),
      field("generatedAt", &R::generatedAt),
      field("generator", &R::generator),
      field("transcript", &R::transcript),
  };
};

ReadResult<TranscriptFile> deserialize_transcript_file(Json value) {
  return read_record<TranscriptFile>(std::move(value));
}

Json serialize_transcript_file(const TranscriptFile& transcript) { return write_record(transcript); }

}  // namespace kr::project
