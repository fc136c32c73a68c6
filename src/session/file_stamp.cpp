#include "session/file_stamp.hpp"

#include <system_error>

namespace kr::session {

namespace fs = std::filesystem;

FileStamp file_stamp(const fs::path& path) {
  FileStamp stamp;
  std::error_code error;
  stamp.type = fs::status(path, error).type();
  if (stamp.type != fs::file_type::regular) return stamp;
  stamp.size = fs::file_size(path, error);
  if (error) stamp.size = 0;
  stamp.modified = fs::last_write_time(path, error);
  if (error) stamp.modified = {};
  return stamp;
}

}  // namespace kr::session
