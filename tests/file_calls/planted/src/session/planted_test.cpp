// A test may make a named pipe itself.
#include <sys/stat.h>

int make_pipe(const char* path) { return ::mkfifo(path, 0600); }
