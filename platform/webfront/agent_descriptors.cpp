// The agents' descriptor count, read from outside through /proc: the agent
// needs no part in it, and its pipe messages stay as they are.
#include "platform/webfront/agent_descriptors.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace {

constexpr rlim_t kLeastKept = 16;
constexpr rlim_t kKeptShare = 8;  // one descriptor in this many

}  // namespace

bool HasDescriptorsToSpare(pid_t pid) {
  rlimit limit;
  if (pid <= 0 || prlimit(pid, RLIMIT_NOFILE, nullptr, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  DIR *open = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (!open) return errno != EMFILE && errno != ENFILE;
  rlim_t used = 0;
  while (const dirent *entry = readdir(open))
    if (entry->d_name[0] != '.') ++used;
  closedir(open);
  return used + std::max(kLeastKept, limit.rlim_cur / kKeptShare) < limit.rlim_cur;
}
