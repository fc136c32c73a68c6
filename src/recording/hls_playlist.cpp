#include "recording/hls_playlist.hpp"

#include <algorithm>
#include <span>

#include "core/utf8.hpp"
#include "net/http_client.hpp"

namespace kr::recording {
namespace {

constexpr std::string_view kStreamTag = "#EXT-X-STREAM-INF:";
constexpr std::string_view kMediaTag = "#EXT-X-MEDIA:";
// Tags that only a master playlist holds.
constexpr std::string_view kMasterTags[] = {kStreamTag, kMediaTag, "#EXT-X-I-FRAME-STREAM-INF:",
                                            "#EXT-X-SESSION-DATA:", "#EXT-X-SESSION-KEY:"};
// Tags whose URI attribute names a file of the presentation.
constexpr std::string_view kFileTags[] = {"#EXT-X-MAP:", "#EXT-X-KEY:"};

bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

bool is_attribute_name_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'; }

// The one of `tags` that `line` begins with.
std::optional<std::string_view> tag_among(std::string_view line, std::span<const std::string_view> tags) {
  for (const auto tag : tags) {
    if (line.starts_with(tag)) return tag;
  }
  return std::nullopt;
}

bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The extension of a reference as local names keep it, or "bin".
std::string reference_extension(std::string_view reference) {
  reference = reference.substr(0, reference.find_first_of("?#"));
  const auto dot = reference.rfind('.');
  if (dot == std::string_view::npos) return "bin";
  const std::string_view extension = reference.substr(dot + 1);
  if (extension.empty() || extension.size() > 5) return "bin";
  for (const char c : extension) {
    if (!is_ascii_alnum(c)) return "bin";
  }
  return std::string(extension);
}

}  // namespace

std::vector<std::string_view> playlist_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {  // a final line feed starts no empty line
    const auto end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(core::trim_unicode_white_space(line));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

std::optional<std::string> hls_attribute_value(std::string_view line, std::string_view name) {
  std::string_view list = line;
  if (list.starts_with('#')) {
    const auto colon = list.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    list.remove_prefix(colon + 1);
  }
  std::size_t i = 0;
  while (i < list.size()) {
    std::size_t key_end = i;
    while (key_end < list.size() && list[key_end] != '=' && list[key_end] != ',') ++key_end;
    const std::string_view key = list.substr(i, key_end - i);
    if (key_end >= list.size() || list[key_end] == ',') {  // an attribute without a value
      i = key_end + 1;
      continue;
    }
    const std::size_t start = key_end + 1;
    std::string_view value;
    std::size_t next;
    if (start < list.size() && list[start] == '"') {
      const auto close = list.find('"', start + 1);
      value = list.substr(start + 1, close == std::string_view::npos ? std::string_view::npos : close - start - 1);
      next = close == std::string_view::npos ? std::string_view::npos : list.find(',', close);
    } else {
      next = list.find(',', start);
      value = list.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
    }
    if (key == name) return std::string(value);
    if (next == std::string_view::npos) break;
    i = next + 1;
  }
  return std::nullopt;
}

std::string resolve_playlist_url(std::string_view base, std::string_view reference) {
  if (reference.starts_with("https://") || reference.starts_with("http://")) return std::string(reference);
  const std::string_view head = base.substr(0, base.find('?'));
  const auto scheme_end = head.find("://");
  if (scheme_end != std::string_view::npos && reference.starts_with("//")) {
    return std::string(head.substr(0, scheme_end + 1)) + std::string(reference);
  }
  if (scheme_end != std::string_view::npos && reference.starts_with('/')) {
    return std::string(head.substr(0, head.find('/', scheme_end + 3))) + std::string(reference);
  }
  const auto slash = head.rfind('/');
  return std::string(slash == std::string_view::npos ? head : head.substr(0, slash + 1)) + std::string(reference);
}

std::vector<std::string_view> find_hls_audio_rendition(const std::vector<std::string_view>& lines,
                                                       std::string_view group) {
  std::vector<std::string_view> renditions;
  for (const auto line : lines) {
    if (!line.starts_with(kMediaTag)) continue;
    if (hls_attribute_value(line, "TYPE") != "AUDIO" || hls_attribute_value(line, "GROUP-ID") != group) continue;
    if (!hls_attribute_value(line, "URI")) continue;
    renditions.push_back(line);
  }
  return renditions;
}

std::optional<MasterChoice> read_master_playlist(std::string_view text, std::string_view url) {
  const auto lines = playlist_lines(text);
  std::optional<std::string_view> chosen_uri;
  std::optional<std::string> chosen_group;
  std::uint64_t best = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].starts_with(kStreamTag)) continue;
    const std::string_view attributes = lines[i].substr(kStreamTag.size());
    std::optional<std::string_view> uri;
    for (std::size_t j = i + 1; j < lines.size() && !uri; ++j) {
      if (!lines[j].empty() && !lines[j].starts_with('#')) uri = lines[j];
    }
    if (!uri) continue;
    const auto bandwidth_text = hls_attribute_value(attributes, "BANDWIDTH");
    const std::uint64_t bandwidth = bandwidth_text ? net::parse_unsigned_decimal(*bandwidth_text).value_or(0) : 0;
    if (!chosen_uri || bandwidth > best) {
      chosen_uri = uri;
      chosen_group = hls_attribute_value(attributes, "AUDIO");
      best = bandwidth;
    }
  }
  if (!chosen_uri) return std::nullopt;

  MasterChoice choice{resolve_playlist_url(url, *chosen_uri), std::nullopt};
  if (chosen_group) {
    const auto renditions = find_hls_audio_rendition(lines, *chosen_group);
    if (!renditions.empty()) {
      std::string_view pick = renditions.front();
      for (const auto rendition : renditions) {
        if (hls_attribute_value(rendition, "DEFAULT") == "YES") {
          pick = rendition;
          break;
        }
      }
      choice.audio_url = resolve_playlist_url(url, *hls_attribute_value(pick, "URI"));
    }
  }
  return choice;
}

std::string local_file_name(std::string_view reference, std::string_view playlist_url, std::string_view prefix,
                            std::vector<PlaylistFile>& files) {
  std::string url = resolve_playlist_url(playlist_url, reference);
  for (const auto& file : files) {
    if (file.url == url) return file.local_name;
  }
  std::string name = std::string(prefix) + std::to_string(files.size()) + "." + reference_extension(reference);
  files.push_back(PlaylistFile{std::move(url), name});
  return name;
}

Result<std::vector<HlsAttribute>, std::string> read_hls_attribute_list(std::string_view list) {
  const auto unreadable = [] { return fail(std::string("the attribute list cannot be read")); };
  std::vector<HlsAttribute> attributes;
  std::size_t i = 0;
  while (i < list.size()) {
    const std::size_t equals = list.find('=', i);
    if (equals == std::string_view::npos || equals == i) return unreadable();
    HlsAttribute attribute{list.substr(i, equals - i), {}, false};
    if (!std::all_of(attribute.name.begin(), attribute.name.end(), is_attribute_name_char)) return unreadable();
    std::size_t end = equals + 1;
    if (end < list.size() && list[end] == '"') {
      const auto close = list.find('"', end + 1);
      if (close == std::string_view::npos) return unreadable();
      attribute.value = list.substr(end + 1, close - end - 1);
      attribute.quoted = true;
      if (std::any_of(attribute.value.begin(), attribute.value.end(), [](char c) { return c == '\\' || is_control(c); })) {
        return unreadable();
      }
      end = close + 1;
    } else {
      end = std::min(list.find(',', end), list.size());
      attribute.value = list.substr(equals + 1, end - equals - 1);
      const auto bad = [](char c) { return c == '"' || c == ' ' || c == '\t' || is_control(c); };
      if (attribute.value.empty() || std::any_of(attribute.value.begin(), attribute.value.end(), bad)) {
        return unreadable();
      }
    }
    for (const auto& earlier : attributes) {
      if (earlier.name == attribute.name) return fail("the attribute " + std::string(attribute.name) + " appears twice");
    }
    attributes.push_back(attribute);
    if (end == list.size()) break;
    if (list[end] != ',' || end + 1 == list.size()) return unreadable();
    i = end + 1;
  }
  return attributes;
}

namespace {

// A map or key tag with its URI (if any) made the local name of that file:
// the attribute list written anew from what was read, so that ffmpeg reads
// exactly the attributes checked here.
Result<std::string, std::string> localize_file_tag(std::string_view line, std::string_view tag, std::string_view url,
                                                   std::string_view prefix, std::vector<PlaylistFile>& files) {
  KR_TRY_ASSIGN(const std::vector<HlsAttribute> attributes, read_hls_attribute_list(line.substr(tag.size())));
  std::string out(tag);
  for (const auto& attribute : attributes) {
    if (out.size() > tag.size()) out += ',';
    out += attribute.name;
    out += '=';
    if (attribute.name == "URI") {
      out += '"' + local_file_name(attribute.value, url, prefix, files) + '"';
    } else if (attribute.quoted) {
      out += '"' + std::string(attribute.value) + '"';
    } else {
      out += attribute.value;
    }
  }
  return out;
}

}  // namespace

Result<LocalizedPlaylist, std::string> localize_media_playlist(std::string_view text, std::string_view url,
                                                               std::string_view prefix) {
  LocalizedPlaylist out;
  const auto lines = playlist_lines(text);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    const auto refuse = [n](std::string_view why) { return fail("line " + std::to_string(n + 1) + ": " + std::string(why)); };
    if (line.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos) {
      return refuse("a carriage return or a zero byte inside the line");
    }
    if (const auto master = tag_among(line, kMasterTags)) {
      return refuse(std::string(master->substr(0, master->size() - 1)) + " belongs in a master playlist");
    }
    if (line.empty()) {
      // an empty line stays empty
    } else if (const auto tag = tag_among(line, kFileTags)) {
      auto local = localize_file_tag(line, *tag, url, prefix, out.files);
      if (!local) return refuse(local.error());
      out.text += *local;
    } else if (line.starts_with('#')) {
      out.text += line;
    } else {
      out.text += local_file_name(line, url, prefix, out.files);
    }
    out.text += '\n';
  }
  return out;
}

}  // namespace kr::recording
