#pragma once
// The computer's identifier: the text the operating system keeps to tell this
// installation from others, and `device_id`, the digest of it that backend
// requests carry in their `device` member.
//
// `device_id` is "the same computer" for the backend (a user's own voice and
// usage limits hang on it), never the raw system identifier: only its
// SHA-256 digest leaves the process.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kr::platform {

class MachineIdSource {
 public:
  virtual ~MachineIdSource() = default;

  // The system's identifier text as stored (surrounding white space may
  // remain), or none when the system keeps none. Reads it anew at each call.
  virtual std::optional<std::string> machine_id_text() const = 0;
};

// The system's own. On Linux the first line of /etc/machine-id, else of
// /var/lib/dbus/machine-id; a file that is missing, unreadable or whose first
// line is blank counts as none.
const MachineIdSource& system_machine_id_source();

// The same reading over other files, tried in order (for tests).
std::unique_ptr<MachineIdSource> machine_id_files(std::vector<std::filesystem::path> files);

// The identifier made from a system text: white space trimmed at both ends,
// ASCII letters lower-cased, the SHA-256 digest of its UTF-8 bytes written as
// 64 lower-case hexadecimal digits. None when nothing is left after trimming.
std::optional<std::string> device_id_from_text(std::string_view text);

// A computed-once identifier: the first `get` reads `source` and keeps the
// result, present or absent; callers on other threads wait for it, later
// calls return it without reading again.
class DeviceIdCell {
 public:
  const std::optional<std::string>& get(const MachineIdSource& source);

 private:
  std::once_flag once_;
  std::optional<std::string> value_;
};

// This computer's identifier, computed from `system_machine_id_source` on
// first use and kept for the rest of the process. Never logged. A feature
// that needs it and finds none reports a message of its own.
const std::optional<std::string>& device_id();

}  // namespace kr::platform
