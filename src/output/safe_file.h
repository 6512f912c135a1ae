// Saving a file so that no picture is ever lost or mistaken for another: the bytes go to
// a hidden temporary file in the target's folder, which takes the target's name only once
// it is complete (flushed, synced, closed). An existing name is never replaced nor
// followed (a symbolic link included): the file takes the first free name with a suffix
// _1, _2, ... before the extension instead. When anything fails the temporary file is
// removed, so a failed save leaves no file behind.
//
// A run ended by SIGINT, SIGTERM or SIGHUP removes the temporary file it was writing
// (safe_file_signals_install), and a later save of the same name removes what a run
// killed harder left (safe_file_remove_stale).
//
// Every image format saves through safe_file_write with a writer that puts the encoded
// bytes on the stream it is given.
#pragma once
#include <cstddef>
#include <cstdio>

// Writes the whole file to out; false when a write failed.
typedef bool (*safe_file_writer)(FILE *out, void *context);

// Saves through write under name or a suffixed free name. On success logs NOTICE
// "saved: NAME" with the name used and returns it (malloc'd, free it); on failure logs
// the ERROR with the system's reason and returns null.
char *safe_file_write(const char *name, safe_file_writer write, void *context);

// name with "_N" before its extension (after the last "/", the last "."), or at the end
// when it has none; malloc'd, null when memory runs out.
char *safe_file_suffixed(const char *name, int n);

// For files written over a long time by a library of their own (a video): the hidden
// temporary file for name, created empty (*fd open on it), malloc'd, or null after an
// ERROR; then, once it is complete, safe_file_place gives it name or the first free
// suffixed name, as safe_file_write does, returning the name used (malloc'd) or null
// after an ERROR (the caller then discards the temporary file). Until it is placed or
// discarded, SIGINT, SIGTERM and SIGHUP remove it as they do safe_file_write's.
char *safe_file_temporary(const char *name, int *fd);
char *safe_file_place(const char *temporary, const char *name);
// Removes a temporary file of safe_file_temporary's that will not be placed.
void safe_file_discard(const char *temporary);

// A writer for bytes already encoded in memory: context points to a safe_file_bytes.
struct safe_file_bytes {
  const void *data;
  size_t size;
};
bool safe_file_write_bytes(FILE *out, void *context);

// Ignores SIGXFSZ (a file size limit then fails the write, as a full disk does) and has
// SIGINT, SIGTERM and SIGHUP remove the temporary file being written before they end the
// process as usual. Once, at start-up.
void safe_file_signals_install();

// Removes the temporary files of earlier saves of name (".BASE.XXXXXX" in its folder)
// that no process is writing, each with a NOTICE line; how many.
int safe_file_remove_stale(const char *name);
