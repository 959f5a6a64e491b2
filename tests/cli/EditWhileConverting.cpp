// Loaded into larkspan-cli by a test (LD_PRELOAD): plays another program that edits one file
// while the run converts it. Once the run has opened the file named by
// LARKSPAN_TEST_EDITED_FILE to read it, the run's next creation of a file first appends a line
// to it, the way an editor saving it would.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

using OpenAt = int (*)(int, const char*, int, ...);

bool armed = false;
bool done = false;

void EditOnce() {
  const char* edited = std::getenv("LARKSPAN_TEST_EDITED_FILE");
  if (edited == nullptr || done) return;
  done = true;
  auto real = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, "openat"));
  const int file = real(AT_FDCWD, edited, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (file < 0) return;
  static const char kLine[] = "edited while converting\n";
  if (write(file, kLine, sizeof kLine - 1) < 0) std::abort();
  close(file);
}

int Intercepted(int folder, const char* name, int flags, mode_t mode) {
  const char* edited = std::getenv("LARKSPAN_TEST_EDITED_FILE");
  if (edited != nullptr && !done) {
    const char* base = std::strrchr(edited, '/');
    base = base ? base + 1 : edited;
    if ((flags & O_CREAT) && armed) {
      EditOnce();
    } else if (!(flags & O_CREAT) && std::strcmp(name, base) == 0) {
      armed = true;
    }
  }
  auto real = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, "openat"));
  return real(folder, name, flags, mode);
}

}  // namespace

extern "C" int openat(int folder, const char* name, int flags, ...) {
  mode_t mode = 0;
  if (flags & O_CREAT) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  return Intercepted(folder, name, flags, mode);
}

// The same call by its other name (they are one on 64-bit systems).
extern "C" int openat64(int folder, const char* name, int flags, ...)
    __attribute__((alias("openat")));

// The checked forms that fortified builds call in its place.
extern "C" int __openat_2(int folder, const char* name, int flags) {
  return Intercepted(folder, name, flags, 0);
}
extern "C" int __openat64_2(int folder, const char* name, int flags)
    __attribute__((alias("__openat_2")));
