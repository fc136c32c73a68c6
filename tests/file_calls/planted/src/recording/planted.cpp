// A library above core reading a file by hand: the check names this line.
#include <unistd.h>

long first_byte(int fd, char* byte) { return ::pread(fd, byte, 1, 0); }
