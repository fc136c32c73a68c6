#include "library/music/music_credit.hpp"

#include <array>

#include "core/files.hpp"
#include "core/json/json_writer.hpp"
#include "core/unicode_case.hpp"
#include "library/music/music_names.hpp"
#include "library/music/music_record.hpp"

namespace kr::library {
namespace {

using namespace music_detail;

const std::array<MusicField<Credit>, 4> kCreditFields = {{
    text_field<Credit, &Credit::title>("title"),
    text_field<Credit, &Credit::artist>("artist"),
    optional_text_field<Credit, &Credit::url>("url"),
    optional_text_field<Credit, &Credit::licenseUrl>("licenseUrl"),
}};

constexpr std::string_view kLicensesPath = "/licenses/";

// The text after the first `marker` in `address`, up to its next occurrence
// or the end; none when `address` does not hold `marker`.
std::optional<std::string_view> after_marker(std::string_view address, std::string_view marker) {
  const auto at = address.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = address.substr(at + marker.size());
  return rest.substr(0, rest.find(marker));
}

}  // namespace

std::string credit_side_file_name(std::string_view name) {
  std::string out(name_stem(last_name_part(name)));
  out += ".credit.json";
  return out;
}

Result<Credit, JsonError> parse_track_credit(std::string_view text) {
  JsonReader reader(text);
  KR_TRY_ASSIGN(Credit credit, read_music_record(reader, "Credit", kCreditFields));
  KR_TRY(reader.finish());
  return credit;
}

std::string track_credit_text(const Credit& credit) {
  return core::write_json_pretty(write_music_record(credit, kCreditFields));
}

std::optional<Credit> read_track_credit(const std::filesystem::path& folder, std::string_view name) {
  auto text = core::read_file(folder / credit_side_file_name(name));
  if (!text) return std::nullopt;
  auto credit = parse_track_credit(*text);
  if (!credit) return std::nullopt;
  return std::move(*credit);
}

Result<void, core::ProjectError> write_track_credit(const std::filesystem::path& folder, std::string_view name,
                                                    const Credit& credit) {
  // The side file's name holds no "/" and always ends in ".credit.json", so
  // it stays inside `folder`.
  return core::atomic_write(folder / credit_side_file_name(name), track_credit_text(credit));
}

std::optional<std::string> cc_licence_code(const std::optional<std::string>& licence_url) {
  if (!licence_url) return std::nullopt;
  const std::string marker = std::string(kCreativeCommonsHost) + std::string(kLicensesPath);
  const auto path = after_marker(*licence_url, marker);
  if (!path) return std::nullopt;
  std::string code = core::ascii_lower(path->substr(0, path->find('/')));
  if (code.empty()) return std::nullopt;
  return code;
}

std::optional<std::string> licence_label_of_url(const std::optional<std::string>& licence_url) {
  if (!licence_url) return std::nullopt;
  const auto path = after_marker(*licence_url, kLicensesPath);
  if (!path) return std::nullopt;
  const auto slash = path->find('/');
  std::string label = "CC " + upper_case(path->substr(0, slash));
  if (slash != std::string_view::npos) {
    const std::string_view rest = path->substr(slash + 1);
    label += ' ';
    label += rest.substr(0, rest.find('/'));
  }
  return label;
}

std::string music_credit_line(const Credit& credit) {
  std::string line = "Music: \"" + credit.title + "\" by " + credit.artist + " (";
  line += credit.url ? std::string_view(*credit.url) : kJamendoSite;
  line += ')';
  if (auto label = licence_label_of_url(credit.licenseUrl)) {
    std::string address = *credit.licenseUrl;
    // Only a leading "http://" changes: an address that already begins with
    // "https://" stays as it is, even when it holds "http://" further on.
    if (address.starts_with("http://")) address.replace(0, 7, "https://");
    line += ", licensed under " + *label + " (" + address + ")";
  }
  return line;
}

}  // namespace kr::library
