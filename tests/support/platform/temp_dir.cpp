/*
 * Creates, fills and clears a test's folder on disk. Trouble in creating, writing or reading goes
 * to ADD_FAILURE, which marks the test failed but lets it run on.
 */
#include "tests/support/platform/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

TempDir::TempDir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/velmora-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's in base itself, so path_ must be taken afterwards.
  if (!mkdtemp(base.data())) ADD_FAILURE() << "mkdtemp failed";
  path_ = base;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner rights come back first, in case a test took them from the folder. With ec, neither call
  // throws out of the destructor.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string &name, const std::string &bytes) const {
  std::string full = *this / name;
  std::filesystem::create_directories(std::filesystem::path(full).parent_path());
  std::ofstream out(full, std::ios::binary);
  out << bytes;
  if (!out) ADD_FAILURE() << "cannot write " << full;
  return full;
}

std::string TempDir::read(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ADD_FAILURE() << "cannot read " << path;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
