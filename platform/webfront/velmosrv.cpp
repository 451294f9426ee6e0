// velmosrv, the web front: serves an application directory over HTTP and
// carries page requests to a pool of server agents over their request pipes.
//
//   velmosrv <application directory>
//
// Settings come from the directory's VELMOSRV.INI (front_settings.h). Once it
// listens it prints its address on one line; SIGINT or SIGTERM closes the
// agents and ends it.
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/webfront/agent_pool.h"
#include "platform/webfront/front_settings.h"
#include "platform/webfront/http_front.h"
#include "platform/webfront/pipe_range_lock.h"
#include "platform/webfront/web_front.h"

namespace {

std::string ProgramDirectory() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  std::string text(path, static_cast<size_t>(length));
  return text.substr(0, text.rfind('/'));
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: velmosrv <application directory>\n");
    return 2;
  }
  // Handled by sigwait below, in every thread started from here on.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  signal(SIGPIPE, SIG_IGN);

  FrontSettings settings;
  std::string error;
  if (!LoadFrontSettings(argv[1], ProgramDirectory(), settings, error)) {
    fprintf(stderr, "velmosrv: %s\n", error.c_str());
    return 1;
  }
  PipeRangeLock pipes;
  if (!pipes.Take(settings.pool.firstPipe, settings.pool.agentCount, settings.applicationDirectory, error)) {
    fprintf(stderr, "velmosrv: %s\n", error.c_str());
    return 1;
  }
  AgentPool pool(settings.pool);
  WebFront front(pool, settings.applicationDirectory);
  HttpFront http(settings, front);
  pool.Start();
  if (!http.Start(error)) {
    fprintf(stderr, "velmosrv: %s\n", error.c_str());
    pool.Stop();
    return 1;
  }
  printf("velmosrv serves %s at %s://%s:%u/\n", settings.applicationDirectory.c_str(),
         settings.certificateFile.empty() ? "http" : "https", settings.address.c_str(), http.port());
  fflush(stdout);

  int signal = 0;
  sigwait(&stop, &signal);
  // Agents first: their pending requests are answered, which wakes the
  // suspended connections, so the HTTP side can then close.
  pool.Stop();
  http.Stop();
  return 0;
}
