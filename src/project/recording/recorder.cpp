#include "project/recording/recorder.hpp"

#include "core/json/envelope.hpp"
#include "project/recording/record_reading.hpp"

namespace kr::project {
namespace {

using namespace recording_detail;

// `bounds`: null gives none, else a rectangle in object or array form.
Status read_bounds(JsonReader& reader, std::optional<Rect>& out) {
  KR_TRY_ASSIGN(bool null, reader.take_null());
  if (null) {
    out.reset();
    return {};
  }
  KR_TRY_ASSIGN(auto n, read_number_record<4>(reader, "Rect", {"x", "y", "width", "height"}));
  out = Rect{n[0], n[1], n[2], n[3]};
  return {};
}

using S = RecorderSession;
constexpr std::array<Field<S>, 12> kSessionFields{{
    {"durationMs", true, [](JsonReader& r, S& s, NoContext&) { return read_f64(r, s.durationMs); }},
    {"processTimeStartMs", true,
     [](JsonReader& r, S& s, NoContext&) { return read_f64(r, s.processTimeStartMs); }},
    {"processTimeEndMs", true, [](JsonReader& r, S& s, NoContext&) { return read_f64(r, s.processTimeEndMs); }},
    {"unixStartMs", true, [](JsonReader& r, S& s, NoContext&) { return read_f64(r, s.unixStartMs); }},
    {"unixEndMs", true, [](JsonReader& r, S& s, NoContext&) { return read_f64(r, s.unixEndMs); }},
    {"outputFilename", false,
     [](JsonReader& r, S& s, NoContext&) { return read_optional_text(r, s.outputFilename); }},
    {"bounds", false, [](JsonReader& r, S& s, NoContext&) { return read_bounds(r, s.bounds); }},
    {"displayRefreshRate", false,
     [](JsonReader& r, S& s, NoContext&) { return read_optional_f64(r, s.displayRefreshRate); }},
    {"recordingScale", false,
     [](JsonReader& r, S& s, NoContext&) { return read_optional_f64(r, s.recordingScale); }},
    {"keyStrokesFilename", false,
     [](JsonReader& r, S& s, NoContext&) { return read_optional_text(r, s.keyStrokesFilename); }},
    {"mouseClicksFilename", false,
     [](JsonReader& r, S& s, NoContext&) { return read_optional_text(r, s.mouseClicksFilename); }},
    {"mouseMovesFilename", false,
     [](JsonReader& r, S& s, NoContext&) { return read_optional_text(r, s.mouseMovesFilename); }},
}};

Status read_session_body(JsonReader& reader, RecorderSession& session) {
  return read_members(reader, session, kSessionFields, &session.extra);
}

Status read_sessions(JsonReader& reader, std::vector<RecorderSession>& out) {
  return read_record_list(reader, out, "RecorderSession", read_session_body);
}

Status read_configuration(JsonReader& reader, JsonMap& out) {
  KR_TRY_ASSIGN(core::Json object, core::read_json_object(reader));
  out = JsonMap(std::move(*object.get_ptr<core::Json::object_t*>()));  // an object
  return {};
}

using R = Recorder;
constexpr std::array<Field<R>, 6> kRecorderFields{{
    {"id", true, [](JsonReader& r, R& rec, NoContext&) { return read_text(r, rec.id); }},
    {"type", true, [](JsonReader& r, R& rec, NoContext&) { return read_text(r, rec.type); }},
    {"configuration", false,
     [](JsonReader& r, R& rec, NoContext&) { return read_configuration(r, rec.configuration); }},
    {"sessions", false, [](JsonReader& r, R& rec, NoContext&) { return read_sessions(r, rec.sessions); }},
    {"cursorImagesFolder", false,
     [](JsonReader& r, R& rec, NoContext&) { return read_optional_text(r, rec.cursorImagesFolder); }},
    {"cursorsInfoFile", false,
     [](JsonReader& r, R& rec, NoContext&) { return read_optional_text(r, rec.cursorsInfoFile); }},
}};

}  // namespace

Result<Recorder, core::JsonError> parse_recorder(core::JsonReader& reader) {
  Recorder recorder;
  KR_TRY(read_members(reader, recorder, kRecorderFields, &recorder.extra));
  return recorder;
}

Result<RecorderSession, core::JsonError> parse_recorder_session(core::JsonReader& reader) {
  KR_TRY(begin_record(reader, "RecorderSession"));
  RecorderSession session;
  KR_TRY(read_session_body(reader, session));
  return session;
}

}  // namespace kr::project
