#include "output/safe_file.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/log.h"

// Suffixes tried before a save gives up on finding a free name.
enum { SUFFIX_MAX = 9999 };

// The temporary files being written, for the signal handler to remove: a slot's name is
// set with the signals blocked, and the slot is on while its name is complete. A video
// and a keyframe saved beside it are two at once.
enum { PENDING_MAX = 4 };
static char pending_names[PENDING_MAX][PATH_MAX + 16];
static volatile sig_atomic_t pending[PENDING_MAX];

// The signals that end a run from outside (Ctrl-C, kill, a scheduler's cancel or time
// limit, a closed terminal).
static const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

static void on_ending_signal(int number) {
  for (int i = 0; i < PENDING_MAX; ++i)
    if (pending[i]) unlink(pending_names[i]);
  signal(number, SIG_DFL);
  raise(number);  // the status a shell and a scheduler expect of that signal
}

void safe_file_signals_install() {
  // Past a file size limit a write fails with EFBIG, as on a full disk, instead of the
  // signal ending the run mid-save.
  signal(SIGXFSZ, SIG_IGN);
  for (int number : ending_signals) {
    struct sigaction a = {};
    a.sa_handler = on_ending_signal;
    sigemptyset(&a.sa_mask);
    sigaction(number, &a, nullptr);
  }
}

static void block_ending_signals(int how, sigset_t *old) {
  sigset_t set;
  sigemptyset(&set);
  for (int number : ending_signals) sigaddset(&set, number);
  sigprocmask(how, &set, old);
}

// mkstemp on t with the name kept for the signal handler; the descriptor or -1. The
// writer holds a lock on it, which tells a live temporary file from a stale one.
static int open_pending(char *t) {
  if (strlen(t) >= sizeof pending_names[0]) {
    errno = ENAMETOOLONG;
    return -1;
  }
  sigset_t old;
  block_ending_signals(SIG_BLOCK, &old);
  int slot = 0;
  while (slot < PENDING_MAX && pending[slot]) ++slot;
  int fd = slot < PENDING_MAX ? mkstemp(t) : -1;
  if (slot == PENDING_MAX) errno = EMFILE;
  if (fd >= 0) {
    flock(fd, LOCK_EX);
    strcpy(pending_names[slot], t);
    pending[slot] = 1;
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return fd;
}

// The signal handler no longer removes t (placed under its name, or removed).
static void close_pending(const char *t) {
  for (int i = 0; i < PENDING_MAX; ++i)
    if (pending[i] && strcmp(pending_names[i], t) == 0) pending[i] = 0;
}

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

char *safe_file_temporary(const char *name, int *fd) {
  char *temporary = temporary_template(name);
  *fd = temporary ? open_pending(temporary) : -1;
  if (*fd < 0) {
    log_message(LOG_ERROR, "couldn't open output file: %s: %s\n", name,
                strerror(temporary ? errno : ENOMEM));
    free(temporary);
    return nullptr;
  }
  mode_t mask = umask(0);
  umask(mask);
  fchmod(*fd, 0666 & ~mask);  // mkstemp made it private
  return temporary;
}

char *safe_file_place(const char *temporary, const char *name) {
  char *used = place_free(temporary, name);
  if (used) close_pending(temporary);
  return used;
}

void safe_file_discard(const char *temporary) {
  unlink(temporary);
  close_pending(temporary);
}

char *safe_file_write(const char *name, safe_file_writer write, void *context) {
  char *temporary = temporary_template(name);
  int fd = temporary ? open_pending(temporary) : -1;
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
  close_pending(temporary);
  free(temporary);
  if (used) log_message(LOG_NOTICE, "saved: %s\n", used);
  return used;
}

// A name of mkstemp's from template_base ".BASE.": six letters or digits after it.
static bool is_temporary_of(const char *entry, const char *prefix, size_t length) {
  if (strncmp(entry, prefix, length) != 0 || strlen(entry) != length + 6) return false;
  for (const char *c = entry + length; *c; ++c)
    if (!isalnum((unsigned char)*c)) return false;
  return true;
}

// Removes path when it is a regular file that no writer holds (the lock of open_pending).
static bool remove_if_stale(const char *path) {
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool stale = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
               unlink(path) == 0;
  close(fd);
  return stale;
}

int safe_file_remove_stale(const char *name) {
  char *t = temporary_template(name);
  if (!t) return 0;
  char *slash = strrchr(t, '/');
  const char *folder = slash ? t : ".";
  if (slash) *slash = 0;
  const char *prefix = slash ? slash + 1 : t;
  size_t length = strlen(prefix) - 6;  // ".BASE." without the XXXXXX
  int removed = 0;
  if (DIR *d = opendir(folder)) {
    while (dirent *e = readdir(d)) {
      if (!is_temporary_of(e->d_name, prefix, length)) continue;
      size_t size = strlen(folder) + strlen(e->d_name) + 2;
      char *path = (char *)malloc(size);
      if (!path) break;
      snprintf(path, size, "%s/%s", folder, e->d_name);
      if (remove_if_stale(path)) {
        log_message(LOG_NOTICE, "removed a temporary file left by an earlier run: %s\n",
                    slash ? path : e->d_name);
        removed += 1;
      }
      free(path);
    }
    closedir(d);
  }
  free(t);
  return removed;
}
