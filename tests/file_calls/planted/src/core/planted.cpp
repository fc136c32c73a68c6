// Core's own file helpers call the system.
#include <sys/stat.h>

int status_of(const char* path) {
  struct stat st {};
  return ::stat(path, &st);
}
