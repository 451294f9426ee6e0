// The lock files are RUN_DIR/.KEY.front beside the pipes' own sockets and
// owner files (KEY as the platform names the pipe's socket). flock ties the
// lock to the open file, so it ends with the process however that ends, and
// the file stays for the next front to lock and rewrite.
#include "platform/webfront/pipe_range_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/webfront/agent_connection.h"
#include "platform/win32/kernel/run_directory.h"

namespace {

// What the holder wrote into its lock file, on one line.
std::string HolderOf(int fd) {
  char text[1024];
  ssize_t length = pread(fd, text, sizeof text - 1, 0);
  std::string holder(text, static_cast<size_t>(std::max<ssize_t>(length, 0)));
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0')) holder.pop_back();
  return holder.empty() ? "another web front" : holder;
}

}  // namespace

PipeRangeLock::~PipeRangeLock() { Release(); }

void PipeRangeLock::Release() {
  for (int fd : files_) close(fd);
  files_.clear();
}

bool PipeRangeLock::Take(uint32_t first, unsigned count, const std::string &applicationDirectory,
                         std::string &error) {
  std::string runDir;
  if (!RunDirectory(runDir)) {
    error = "the run directory for the agents' pipes is not usable (see VELMORA_RUN_DIR)";
    return false;
  }
  std::string holder = "the web front of process " + std::to_string(getpid()) + " serving " + applicationDirectory;
  for (unsigned i = 0; i < count; ++i) {
    uint32_t pipe = first + i;
    std::string path = runDir + "/." + AgentPipeKey(pipe) + ".front";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      error = "cannot open " + path + ": " + strerror(errno);
      Release();
      return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      error = "pipe " + std::to_string(pipe) + " of the run directory " + runDir + " is in use by " + HolderOf(fd);
      close(fd);
      Release();
      return false;
    }
    files_.push_back(fd);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, holder.data(), holder.size(), 0) != static_cast<ssize_t>(holder.size())) {
      error = "cannot write " + path + ": " + strerror(errno);
      Release();
      return false;
    }
  }
  return true;
}
