#include "export/side_files.hpp"

#include "core/utf8.hpp"

namespace kr::export_ {

namespace fs = std::filesystem;

std::string side_file_stem(const fs::path& video) {
  const std::string name = video.filename().string();
  if (name.empty() || name == "." || name == "..") return "export";
  // The last extension goes; a leading dot alone is no extension (".mp4"
  // stays whole).
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  return core::utf8_lossy(stem);
}

namespace {

fs::path side_file_path(const fs::path& video, std::string_view suffix) {
  const fs::path folder = video.has_filename() ? video.parent_path() : video;
  return folder / (side_file_stem(video) + std::string(suffix));
}

}  // namespace

fs::path details_file_path(const fs::path& video) { return side_file_path(video, ".details.txt"); }

fs::path chapters_file_path(const fs::path& video) { return side_file_path(video, ".chapters.txt"); }

std::vector<engine::ChapterMark> export_chapters_in_range(const session::EditSession& session, double start_ms,
                                                          double end_ms) {
  const auto& scenes = session.package.project.scenes;
  if (scenes.empty()) return {};
  const auto marks = engine::chapters_on_timeline(scenes.front(), session.segments);
  return engine::chapters_in_range(marks, start_ms, end_ms);
}

std::optional<std::string> chapters_file_text(std::span<const engine::ChapterMark> chapters, double duration_ms) {
  if (chapters.empty()) return std::nullopt;
  return engine::youtube_chapters(chapters, duration_ms).text + "\n";
}

ExportDetailsSource export_details_source(const session::EditSession& session) {
  const double start = 0;
  const double end = session.segments.output_length_ms();
  ExportDetailsSource source;
  source.project_name = session.package.project.name;
  source.duration_ms = end - start;
  source.transcript_text = engine::range_transcript_text(session.captions.words, session.segments, start, end);
  const auto chapters = export_chapters_in_range(session, start, end);
  if (!chapters.empty()) source.chapter_list = engine::youtube_chapters(chapters, source.duration_ms).text;
  source.chapter_titles.reserve(chapters.size());
  for (const engine::ChapterMark& chapter : chapters) {
    // Titles are read from a document, which may hold any bytes.
    const std::string title = core::utf8_lossy(chapter.title);
    source.chapter_titles.emplace_back(core::trim_unicode_white_space(title));
  }
  return source;
}

engine::DetailsSource details_source_text(const ExportDetailsSource& source) {
  return {source.project_name, source.transcript_text, source.chapter_titles, source.chapter_list};
}

}  // namespace kr::export_
