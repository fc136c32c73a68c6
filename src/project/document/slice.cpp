#include "project/document/slice.hpp"

namespace kr::project {

template <>
struct RecordSchema<Transition> {
  static constexpr std::string_view name = "Transition";
  static inline const auto fields = std::tuple{
      field("kind", &Transition::kind),
      field("durationMs", &Transition::durationMs),
  };
};

template <>
struct RecordSchema<Card> {
  static constexpr std::string_view name = "Card";
  static inline const auto fields = std::tuple{
      field("durationMs", &Card::durationMs),
      field("background", &Card::background, Absent::Omit),
  };
};

template <>
struct RecordSchema<Slice> {
  using R = Slice;
  static constexpr std::string_view name = "Slice";
  static constexpr auto extra = &R::extra;
  static inline const auto fields = std::tuple{
      field("id", &R::id),
      field("timeScale", &R::timeScale),
      field("sourceStartMs", &R::sourceStartMs),
      field("sourceEndMs", &R::sourceEndMs),
      field("volume", &R::volume),
      field("systemAudioVolume", &R::systemAudioVolume),
      field("externalDeviceAudioVolume", &R::externalDeviceAudioVolume),
      field("hideCursor", &R::hideCursor),
      field("disableSmoothMouseMovement", &R::disableSmoothMouseMovement),
      field("krTransition", &R::krTransition, Absent::Omit),
      field("krCard", &R::krCard, Absent::Omit),
  };
};

ReadResult<Transition> deserialize_transition(Json value) {
  return read_record<Transition>(std::move(value));
}
Json serialize_transition(const Transition& transition) { return write_record(transition); }

ReadResult<Card> deserialize_card(Json value) { return read_record<Card>(std::move(value)); }
Json serialize_card(const Card& card) { return write_record(card); }

ReadResult<Slice> deserialize_slice(Json value) { return read_record<Slice>(std::move(value)); }
Json serialize_slice(const Slice& slice) { return write_record(slice); }

}  // namespace kr::project
