// A private temporary folder for one test: created empty with mkdtemp, removed
// with everything in it when the test ends. Tests write nowhere else.
#pragma once

#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  // The folder's absolute Linux path, without a trailing slash.
  const std::string &path() const { return path_; }
  // The path of a name inside the folder.
  std::string operator/(const std::string &name) const { return path_ + "/" + name; }

  // Writes a file inside the folder (creating the folders on its way) and
  // returns its path.
  std::string write(const std::string &name, const std::string &bytes) const;
  // Reads a whole file; fails the test when it cannot.
  static std::string read(const std::string &path);

 private:
  std::string path_;
};
