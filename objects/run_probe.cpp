// A test helper started through the RUN service: it writes each of its
// arguments after the first on a line of its own into the file the first
// names, and ends with the exit status the environment variable
// RUN_PROBE_STATUS gives (0 without it).
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
  if (argc < 2) return 100;
  std::FILE *out = std::fopen(argv[1], "w");
  if (!out) return 101;
  for (int i = 2; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
  std::fclose(out);
  const char *status = std::getenv("RUN_PROBE_STATUS");
  return status ? std::atoi(status) : 0;
}
