// The ODBC driver manager's settings for a test program: a directory of its
// own holding odbcinst.ini and odbc.ini, named to the driver manager through
// ODBCSYSINI and ODBCINI (the system's files are never read or written).
// The driver manager may keep what it read, so the files are written once
// per program and stay the same for every test.
#pragma once

#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

// unixODBC's settings library keeps a little of every odbc.ini a driver
// reads through it; it is held loaded below so that the leak checker can name
// it. Included by one file of each test program.
extern "C" const char *__lsan_default_suppressions() { return "leak:libodbcinst.so\n"; }

class OdbcSources {
 public:
  // The texts of the two files, made from the directory's path.
  using Text = std::function<std::string(const std::string &directory)>;

  OdbcSources(const Text &drivers, const Text &sources) {
    char pattern[] = "/tmp/velmora-odbc-XXXXXX";
    directory_ = mkdtemp(pattern);
    std::ofstream(directory_ + "/odbcinst.ini") << drivers(directory_);
    std::ofstream(directory_ + "/odbc.ini") << sources(directory_);
    setenv("ODBCSYSINI", directory_.c_str(), 1);
    setenv("ODBCINI", (directory_ + "/odbc.ini").c_str(), 1);
    dlopen("libodbcinst.so.2", RTLD_NOW);
  }
  ~OdbcSources() { std::filesystem::remove_all(directory_); }
  OdbcSources(const OdbcSources &) = delete;
  OdbcSources &operator=(const OdbcSources &) = delete;

  const std::string &directory() const { return directory_; }

 private:
  std::string directory_;
};

// Where Debian's packages put the ODBC drivers the tests use.
inline constexpr const char *kSqliteOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
inline constexpr const char *kPostgresOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so";
