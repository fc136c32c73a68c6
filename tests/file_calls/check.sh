#!/usr/bin/env bash
# Fails when a source under src/ outside src/core and src/platform calls the
# system's file functions itself (open, read, pread, write, close, stat,
# mkdir, unlink, rename, opendir, fopen, flock, ...) instead of core's file
# helpers (core/posix_file.hpp, core/files.hpp) or std::filesystem. Tests and
# test support may call them, to make files of odd kinds or fake a fault.
#   tests/file_calls/check.sh [SRC]     SRC defaults to the repository's src/
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/../.." && pwd)/src}

# Files that still read their samples with the system's calls until the
# waveform work moves them onto core's readers.
waiting="
audio/track_samples.cpp"

# Global-scope calls ("::open(") of the functions that act on files and
# folders, and the ones with names no method of ours shares, called bare.
qualified='open|openat|creat|read|pread|pread64|readv|write|pwrite|writev|close|lseek|stat|fstat|lstat|fstatat|statx'
qualified+='|mkdir|mkdirat|rmdir|unlink|unlinkat|rename|renameat|renameat2|link|symlink|readlink|chmod|fchmod|chown'
qualified+='|truncate|ftruncate|fsync|fdatasync|fallocate|posix_fallocate|flock|mkfifo|mkstemp|mkstemps|mkostemp'
qualified+='|mkostemps|mkdtemp|opendir|fdopendir|readdir|closedir|fopen|fdopen|fread|fwrite|fclose|access'
bare='fstat|lstat|fstatat|pread|pwrite|ftruncate|posix_fallocate|flock|mkfifo|mkstemps?|mkostemps?|mkdtemp|opendir'
bare+='|fdopendir|readdir|closedir|fopen|fdopen|fread|fwrite|fclose|unlinkat|renameat2?|fchmod'
pattern="(^|[^A-Za-z0-9_>.:])::($qualified)[[:space:]]*\\(|(^|[^A-Za-z0-9_>.:])(std::)?($bare)[[:space:]]*\\(|struct[[:space:]]+stat[[:space:]]"

cd "$src"
status=0
while IFS= read -r hit; do
  file=${hit%%:*}; file=${file#./}; rest=${hit#*:}; number=${rest%%:*}; line=${rest#*:}
  case $file in
    core/*|platform/*|*_test.cpp|*test_support.hpp|*live_support.hpp|*/testing/*) continue ;;
  esac
  case " $(echo $waiting) " in *" $file "*) continue ;; esac
  line=$(sed -E 's/^[[:space:]]+//' <<<"$line")
  echo "src/$file:$number: calls the system's file functions itself ($line); use core/posix_file.hpp, core/files.hpp or std::filesystem"
  status=1
done < <(grep -rnE --include='*.hpp' --include='*.cpp' --include='*.h' --include='*.c' "$pattern" . || true)
exit $status
