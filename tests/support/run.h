// Test helpers: run a command and capture its output, read and write whole files,
// make a fresh scratch folder, list the files a run saved.
#pragma once
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct run_result {
  int status = -1;  // exit status, or -1 when the command did not exit normally
  std::string out;
  std::string err;
};

inline std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline bool file_exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

inline void write_file(const std::string &path, const std::string &data) {
  std::ofstream f(path, std::ios::binary);
  f << data;
}

// A new empty folder under the build tree's test-tmp, named after the test.
inline std::string scratch_dir(const std::string &name) {
  std::string dir = std::string(FL_TEST_TMP) + "/" + name;
  std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "'";
  if (system(cmd.c_str()) != 0) return "";
  return dir;
}

// Runs argv (no shell) in folder dir with the environment plus extra "K=V" entries;
// an entry "K" without "=" removes K.
inline run_result run_command(const std::vector<std::string> &argv, const std::string &dir = "",
                              const std::vector<std::string> &extra_env = {}) {
  run_result r;
  char out_path[] = "/tmp/fl_out_XXXXXX";
  char err_path[] = "/tmp/fl_err_XXXXXX";
  int out_fd = mkstemp(out_path);
  int err_fd = mkstemp(err_path);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
    for (const std::string &e : extra_env) {
      if (e.find('=') == std::string::npos)
        unsetenv(e.c_str());
      else
        putenv(strdup(e.c_str()));
    }
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  close(out_fd);
  close(err_fd);
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  unlink(out_path);
  unlink(err_path);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return r;
}

// Files in dir whose names begin with prefix, sorted.
inline std::vector<std::string> list_files(const std::string &dir, const std::string &prefix) {
  std::vector<std::string> names;
  std::string cmd = "ls -1 '" + dir + "' 2>/dev/null";
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return names;
  char line[4096];
  while (fgets(line, sizeof line, p)) {
    std::string s(line);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    if (s.compare(0, prefix.size(), prefix) == 0) names.push_back(s);
  }
  pclose(p);
  return names;
}

inline std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// The files named in the log's "saved:" lines, in the order they were written.
inline std::vector<std::string> saved_in_order(const std::string &err) {
  std::vector<std::string> names;
  const std::string prefix = "NOTICE\tsaved: ";
  for (const std::string &line : lines_of(err))
    if (line.compare(0, prefix.size(), prefix) == 0) names.push_back(line.substr(prefix.size()));
  return names;
}
