#include "output/safe_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/log.h"

// Suffixes tried before a save gives up on finding a free name.
enum { SUFFIX_MAX = 9999 };

// "FOLDER/.BASE.XXXXXX" for mkstemp: hidden, and in the target's folder so that the final
// rename stays within one file system.
static char *temporary_template(const char *name) {
  const char *slash = strrchr(name, '/');
  int folder = slash ? (int)(slash - name) + 1 : 0;
  size_t size = strlen(name) + 9;
  char *t = (char *)malloc(size);
  if (t) snprintf(t, size, "%.*s.%s.XXXXXX", folder, name, name + folder);
  return t;
}

char *safe_file_suffixed(const char *name, int n) {
  const char *slash = strrchr(name, '/');
  const char *dot = strrchr(name, '.');
  int stem = (int)(dot && (!slash || dot > slash + 1) ? dot - name : (long)strlen(name));
  size_t size = strlen(name) + 16;
  char *s = (char *)malloc(size);
  if (s) snprintf(s, size, "%.*s_%d%s", stem, name, n, name + stem);
  return s;
}

bool safe_file_write_bytes(FILE *out, void *context) {
  const safe_file_bytes *b = (const safe_file_bytes *)context;
  return b->size == 0 || fwrite(b->data, b->size, 1, out) == 1;
}

// Gives the complete temporary file the name; 0, or the errno (EEXIST when it is taken).
static int place(const char *temporary, const char *name) {
  if (renameat2(AT_FDCWD, temporary, AT_FDCWD, name, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system that cannot rename without replacing: a new link never replaces either.
  if (link(temporary, name) != 0) return errno;
  unlink(temporary);
  return 0;
}

// Writes the temporary file through write and closes it; 0, or the errno of the failure.
static int fill(int fd, safe_file_writer write, void *context) {
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);  // mkstemp made it private
  FILE *out = fdopen(fd, "wb");
  if (!out) {
    int error = errno;
    close(fd);
    return error;
  }
  errno = 0;
  bool ok = write(out, context) && fflush(out) == 0 && fsync(fileno(out)) == 0;
  int error = ok ? 0 : errno ? errno : EIO;
  if (fclose(out) != 0 && !error) error = errno ? errno : EIO;
  return error;
}

// Moves the temporary file to name or the first free suffixed name; the name used, or
// null after logging why none could be used.
static char *place_free(const char *temporary, const char *name) {
  for (int n = 0; n <= SUFFIX_MAX; ++n) {
    char *candidate = n == 0 ? strdup(name) : safe_file_suffixed(name, n);
    if (!candidate) {
      log_message(LOG_ERROR, "couldn't save file: %s: %s\n", name, strerror(ENOMEM));
      return nullptr;
    }
    int error = place(temporary, candidate);
    if (error == 0) return candidate;
    free(candidate);
    if (error != EEXIST) {
      log_message(LOG_ERROR, "couldn't save file: %s: %s\n", name, strerror(error));
      return nullptr;
    }
  }
  log_message(LOG_ERROR, "couldn't save file: %s: no free name up to suffix _%d\n", name,
              (int)SUFFIX_MAX);
  return nullptr;
}

char *safe_file_write(const char *name, safe_file_writer write, void *context) {
  char *temporary = temporary_template(name);
  int fd = temporary ? mkstemp(temporary) : -1;
  if (fd < 0) {
    log_message(LOG_ERROR, "couldn't open output file: %s: %s\n", name,
                strerror(temporary ? errno : ENOMEM));
    free(temporary);
    return nullptr;
  }
  int error = fill(fd, write, context);
  char *used = nullptr;
  if (error)
    log_message(LOG_ERROR, "error writing to file: %s: %s\n", name, strerror(error));
  else
    used = place_free(temporary, name);
  if (!used) unlink(temporary);
  free(temporary);
  if (used) log_message(LOG_NOTICE, "saved: %s\n", used);
  return used;
}
