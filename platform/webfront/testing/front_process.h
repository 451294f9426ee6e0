// Runs velmosrv for the tests and the benchmark: an application directory with
// its VELMOSRV.INI, a private run directory for the agents' pipes, and the
// front as a child process whose first output line gives the port it got.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class FrontProcess {
 public:
  FrontProcess() = default;
  ~FrontProcess();
  FrontProcess(const FrontProcess &) = delete;
  FrontProcess &operator=(const FrontProcess &) = delete;

  // Starts `program` on the application directory with the extra environment
  // ("NAME=value") and waits for its address line; false (with the reason)
  // when it ends or stays silent instead. With a log file, what the front
  // writes to its standard error is appended there; with a descriptor limit,
  // the front may open no more files and sockets than that.
  bool Start(const std::string &program, const std::string &applicationDirectory,
             const std::vector<std::string> &environment, std::string &error, const std::string &logFile = "",
             unsigned descriptorLimit = 0);
  // SIGTERM, then waits for the exit; true when it ended with status 0.
  bool Stop();

  pid_t pid() const { return pid_; }
  unsigned port() const { return port_; }
  // "http://127.0.0.1:PORT" (or https), as velmosrv printed it.
  const std::string &base() const { return base_; }

 private:
  pid_t pid_ = -1;
  unsigned port_ = 0;
  std::string base_;
};

// The resident memory of a process in kilobytes, 0 when it cannot be read.
long ResidentKilobytes(pid_t pid);
