// The platform's random source for the native build (the Windows build uses RandomWin32.cpp):
// the kernel's generator through getrandom, or /dev/urandom where that call is missing.
#include "KeyedHash.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

bool PlatformRandomBytes(void* buffer, size_t size) {
  auto* p = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    const ssize_t n = getrandom(p, size, 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    p += n;
    size -= (size_t)n;
  }
  if (size == 0)
    return true;
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  while (size > 0) {
    const ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    p += n;
    size -= (size_t)n;
  }
  close(fd);
  return size == 0;
}
