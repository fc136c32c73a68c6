#pragma once
// The two text files written beside every exported video for the people who
// publish it: the details file (title, description, tags; the text of
// engine::format_video_details) and, when the video has chapters, the
// chapters file (one "time title" line per chapter, the form video sites read
// from a description). This file names them and gathers what they are made
// of: the chapters of the exported video and the text its details are
// written from.
//
// Nothing here fails or writes; the export and share workers write the files.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/chapters.hpp"
#include "engine/video_details.hpp"
#include "session/edit_session.hpp"

namespace kr::export_ {

// The text a video's title, description and tags are written from.
struct ExportDetailsSource {
  std::string project_name;  // as stored
  // What is said in the video: its transcript words in output order, one
  // space between words.
  std::string transcript_text;
  std::vector<std::string> chapter_titles;  // each trimmed
  // The chapter lines without the final line feed; empty without chapters.
  std::string chapter_list;
  double duration_ms = 0;

  friend bool operator==(const ExportDetailsSource&, const ExportDetailsSource&) = default;
};

// The stem of a video's side files: its file name without the last
// extension (a name whose only dot is its first character stays whole),
// invalid UTF-8 replaced; "export" for a path without a file name.
std::string side_file_stem(const std::filesystem::path& video);

// The video's folder / stem + ".details.txt": Demo.final.mp4 has
// Demo.final.details.txt.
std::filesystem::path details_file_path(const std::filesystem::path& video);
// The video's folder / stem + ".chapters.txt".
std::filesystem::path chapters_file_path(const std::filesystem::path& video);

// The chapters of the output range [start_ms, end_ms), with times relative
// to its start: the first scene's chapters placed on the output timeline
// (those in cut parts dropped), restricted to the range; whenever any is
// kept, the first one stands at 0. None for a project without scenes.
std::vector<engine::ChapterMark> export_chapters_in_range(const session::EditSession& session, double start_ms,
                                                          double end_ms);

// The chapters file of a video of `duration_ms` with these chapters (sorted,
// relative to its start): the chapter lines, each ended by a line feed. None
// without chapters, when no file is written.
std::optional<std::string> chapters_file_text(std::span<const engine::ChapterMark> chapters, double duration_ms);

// What the details of the whole video are written from: from 0 to the
// output end of the last timeline segment, the transcript words said there
// (cut parts left out; words at one time keep their order), the chapters'
// trimmed titles and their lines, and the project's name.
ExportDetailsSource export_details_source(const session::EditSession& session);

// The same text in the form the local details writer and the details model
// take.
engine::DetailsSource details_source_text(const ExportDetailsSource& source);

}  // namespace kr::export_
