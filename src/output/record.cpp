/*
 * Keeps a reusable pixel buffer for saves, hands finished pictures to the writer of the chosen
 * format, and tells whether a file at a given name was saved by this program. The writers run
 * inside safe_file_write, which handles naming and temporary files. looks_saved_here relies on
 * marks the three writers leave, so a change to their headers must be matched there.
 */
#include "output/record.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/log.h"
#include "output/exr_channels.h"
#include "output/exr_write.h"
#include "output/png_write.h"
#include "output/ppm_write.h"
#include "output/safe_file.h"

void record_init(record *r) {
  r->buffer = nullptr;
  r->size = 0;
}

void record_free(record *r) {
  free(r->buffer);
  record_init(r);
}

unsigned char *record_buffer(record *r, int width, int height, const char *path) {
  size_t bytes = 3 * (size_t)width * (size_t)height;
  // Reused only at exactly the same byte count: 4 x 6 and 6 x 4 both take 72 bytes and share it.
  // Otherwise the old pointer becomes invalid, and its pixels are not carried over.
  if (!r->buffer || r->size != bytes) {
    free(r->buffer);
    r->buffer = (unsigned char *)malloc(bytes);
    r->size = r->buffer ? bytes : 0;
    if (!r->buffer) {
      log_message(LOG_ERROR, "couldn't allocate %zu bytes to save: %s\n", bytes, path);
      return nullptr;
    }
  }
  return r->buffer;
}

bool record_write(const picture *shown, const char *path, record_format format) {
  picture copy = *shown;  // the writers take a context they do not change
  safe_file_writer writer = format == RECORD_PNG   ? png_write
                            : format == RECORD_EXR ? exr_write
                                                   : ppm_write;
  // The returned name may carry a suffix and so differ from path; here it only tells success from
  // failure.
  char *used = safe_file_write(path, writer, &copy);
  free(used);
  return used != nullptr;
}

// The bytes a file of ours begins with: the PPM header's comment, a PNG whose text
// chunks (written before the image data) name the program, or an OpenEXR file whose
// header holds the program's view attribute.
static bool looks_saved_here(const char *head, size_t n) {
  // Some marks contain zero bytes, so they are compared by length with memcmp and memmem; the - 1
  // drops only the literal's closing zero.
  static const char ppm[] = "P6\n# fathomlens ";
  static const char png[] = "\x89PNG\r\n\x1a\n";
  static const char software[] = "tEXtSoftware\0fathomlens";
  static const char exr[] = "\x76\x2f\x31\x01";
  static const char view[] = "\0" EXR_VIEW_ATTRIBUTE "\0string\0";
  if (n >= sizeof ppm - 1 && memcmp(head, ppm, sizeof ppm - 1) == 0) return true;
  if (n >= sizeof exr - 1 && memcmp(head, exr, sizeof exr - 1) == 0)
    return memmem(head, n, view, sizeof view - 1) != nullptr;
  if (n < sizeof png - 1 || memcmp(head, png, sizeof png - 1) != 0) return false;
  return memmem(head, n, software, sizeof software - 1) != nullptr;
}

record_found record_find(const char *path) {
  struct stat st;
  // lstat looks at a link itself, not its target. Errors other than a missing name count as
  // foreign, so that absent is reported only when that is certain.
  if (lstat(path, &st) != 0) return errno == ENOENT ? RECORD_ABSENT : RECORD_FOREIGN;
  if (!S_ISREG(st.st_mode)) return RECORD_FOREIGN;
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return RECORD_FOREIGN;
  // Only this first block is searched, so a mark must lie within 4096 bytes. An empty or
  // unreadable file counts as foreign.
  char head[4096];
  ssize_t n = read(fd, head, sizeof head);
  close(fd);
  return n > 0 && looks_saved_here(head, (size_t)n) ? RECORD_SAVED : RECORD_FOREIGN;
}
