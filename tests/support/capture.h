// Test helpers: capture what a piece of code writes on standard output (the file
// descriptor, so printf and fputs are both seen) or on the log stream.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/process.h"

inline std::string capture_read_all(FILE *f) {
  std::string s;
  fflush(f);
  rewind(f);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

template <class F>
std::string capture_stdout(F fn) {
  fflush(stdout);
  FILE *tmp = tmpfile();
  int saved = dup(1);
  dup2(fileno(tmp), 1);
  fn();
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::string s = capture_read_all(tmp);
  fclose(tmp);
  return s;
}

// log_target points at a temporary file while fn runs.
template <class F>
std::string capture_log(F fn) {
  FILE *saved = log_target;
  FILE *tmp = tmpfile();
  log_target = tmp;
  fn();
  log_target = saved;
  std::string s = capture_read_all(tmp);
  fclose(tmp);
  return s;
}
