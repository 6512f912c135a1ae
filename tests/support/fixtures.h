// Tests: paths of the shared fixtures and reference pictures. When the folder is missing
// the test fails naming it, rather than later with a load that merely failed.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

// FL_SHARED_DIR/folder/name; folder is "fixtures/params" or "reference".
inline std::string shared_path(const std::string &folder, const std::string &name) {
  std::string dir = std::string(FL_SHARED_DIR) + "/" + folder;
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    ADD_FAILURE() << "fixture folder missing: " << dir;
  return dir + "/" + name;
}

// A parameter file under the fixtures, "kfr/NAME" for instance.
inline std::string fixture_path(const std::string &name) {
  return shared_path("fixtures/params", name);
}
