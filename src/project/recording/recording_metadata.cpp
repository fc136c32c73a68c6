#include "project/recording/recording_metadata.hpp"

#include "project/recording/record_reading.hpp"

namespace kr::project {
namespace {

using namespace recording_detail;

constexpr std::array<Field<Session>, 5> kSessionFields{{
    {"durationMs", true, [](JsonReader& r, Session& s, NoContext&) { return read_f64(r, s.durationMs); }},
    {"processTimeStartMs", true,
     [](JsonReader& r, Session& s, NoContext&) { return read_f64(r, s.processTimeStartMs); }},
    {"processTimeEndMs", true,
     [](JsonReader& r, Session& s, NoContext&) { return read_f64(r, s.processTimeEndMs); }},
    {"unixStartMs", true, [](JsonReader& r, Session& s, NoContext&) { return read_f64(r, s.unixStartMs); }},
    {"unixEndMs", true, [](JsonReader& r, Session& s, NoContext&) { return read_f64(r, s.unixEndMs); }},
}};

Status read_session_body(JsonReader& reader, Session& session) {
  return read_members(reader, session, kSessionFields, &session.extra);
}

Status read_recorder_body(JsonReader& reader, Recorder& recorder) {
  KR_TRY_ASSIGN(recorder, parse_recorder(reader));
  return {};
}

using M = RecordingMetadata;
constexpr std::array<Field<M>, 5> kMetadataFields{{
    {"recorders", true,
     [](JsonReader& r, M& m, NoContext&) {
       return read_record_list(r, m.recorders, "Recorder", read_recorder_body);
     }},
    {"sessions", false,
     [](JsonReader& r, M& m, NoContext&) { return read_record_list(r, m.sessions, "Session", read_session_body); }},
    {"state", false, [](JsonReader& r, M& m, NoContext&) { return read_optional_text(r, m.state); }},
    {"logFilename", false, [](JsonReader& r, M& m, NoContext&) { return read_optional_text(r, m.logFilename); }},
    {"ravazavizireVersion", false,
     [](JsonReader& r, M& m, NoContext&) { return read_optional_text(r, m.ravazavizireVersion); }},
}};

}  // namespace

Result<RecordingMetadata, core::JsonError> parse_recording_metadata(core::JsonReader& reader) {
  KR_TRY(begin_record(reader, "RecordingMetadata"));
  RecordingMetadata metadata;
  KR_TRY(read_members(reader, metadata, kMetadataFields, &metadata.extra));
  return metadata;
}

Result<RecordingMetadata, core::ProjectError> load_recording_metadata(const std::filesystem::path& recording_folder) {
  return read_json_file<RecordingMetadata>(recording_folder / "metadata.json", parse_recording_metadata);
}

}  // namespace kr::project
