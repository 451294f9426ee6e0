// Settings of the web front, read through the platform's INI functions.
#include "platform/webfront/front_settings.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/webfront/agent_connection.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/kernel/profile.h"

namespace {

constexpr const char *kSection = "WebFront";

// Ties the two profile calls to one file and the one section, so that the loader below names only
// a key and its fallback.
struct IniFile {
  std::string name;

  // The fallback comes back when the key is missing. The buffer bounds a value at 1023 characters
  // and its NUL; a longer one is cut, not refused.
  std::string Text(const char *key, const char *fallback) const {
    char buffer[1024];
    GetPrivateProfileStringA(kSection, key, fallback, buffer, sizeof buffer, name.c_str());
    return buffer;
  }
  unsigned Number(const char *key, unsigned fallback) const {
    return GetPrivateProfileIntA(kSection, key, static_cast<int>(fallback), name.c_str());
  }
};

}  // namespace

// Values go into settings as they are read, so after a false return it is partly filled and must
// not be used; error is written only then.
bool LoadFrontSettings(const std::string &applicationDirectory, const std::string &programDirectory,
                       FrontSettings &settings, std::string &error) {
  char real[PATH_MAX];
  if (!realpath(applicationDirectory.c_str(), real)) {
    error = "the application directory " + applicationDirectory + " does not exist";
    return false;
  }
  settings.applicationDirectory = real;
  // The profile functions take a Windows name, so the directory must lie under a mapped drive
  // before any key can be read.
  std::optional<std::string> iniName = LinuxPathToWindowsName(settings.applicationDirectory + "/VELMOSRV.INI");
  if (!iniName) {
    error = "no drive holds the application directory " + settings.applicationDirectory;
    return false;
  }
  IniFile ini{*iniName};

  settings.address = ini.Text("Address", "127.0.0.1");
  in_addr parsed;
  // Only dotted IPv4 text passes; a host name such as "localhost" is refused. HttpFront::Start
  // converts the same text again without looking at the result, and relies on this check.
  if (inet_pton(AF_INET, settings.address.c_str(), &parsed) != 1) {
    error = "Address=" + settings.address + " is not an IPv4 address";
    return false;
  }
  unsigned port = ini.Number("Port", 8080);
  // Compared before the narrowing to 16 bits, where 65536 would turn into 0 and so ask for any
  // free port.
  if (port > 65535) {
    error = "Port=" + std::to_string(port) + " is not a port number";
    return false;
  }
  settings.port = static_cast<uint16_t>(port);
  settings.threads = ini.Number("Threads", 4);
  settings.clientTimeout = std::chrono::seconds(ini.Number("ClientTimeout", 30));
  settings.arrivalTimeout = std::chrono::seconds(ini.Number("ArrivalTimeout", 60));
  settings.connectionsPerAddress = ini.Number("ConnectionsPerAddress", 64);
  settings.certificateFile = ini.Text("Certificate", "");
  settings.keyFile = ini.Text("Key", "");
  // HttpFront switches TLS on by the certificate alone, so a key without one would otherwise be
  // served as plain HTTP.
  if (settings.certificateFile.empty() != settings.keyFile.empty()) {
    error = "HTTPS needs both Certificate= and Key=";
    return false;
  }

  PoolSettings &pool = settings.pool;
  pool.agentCount = ini.Number("Agents", 2);
  pool.firstPipe = ini.Number("FirstPipe", 1);
  pool.sessionTimeout = std::chrono::seconds(ini.Number("SessionTimeout", 1200));
  pool.maxSessions = ini.Number("MaxSessions", 10000);
  pool.sessionsPerAddress = ini.Number("SessionsPerAddress", 100);
  pool.agent.applicationDirectory = settings.applicationDirectory;
  pool.agent.requestTimeout = std::chrono::seconds(ini.Number("RequestTimeout", 30));
  pool.agent.startTimeout = std::chrono::seconds(ini.Number("StartTimeout", 10));
  std::string program = ini.Text("AgentProgram", "velmo");
  // With programs in /opt/front, "velmo" becomes "/opt/front/velmo"; a text holding a slash is
  // used unchanged.
  pool.agent.program = program.find('/') == std::string::npos ? programDirectory + "/" + program : program;
  if (pool.agentCount == 0 || pool.agentCount > 64 || settings.threads == 0 || settings.threads > 256) {
    error = "Agents= must lie between 1 and 64 and Threads= between 1 and 256";
    return false;
  }
  if (pool.maxSessions == 0 || pool.sessionsPerAddress == 0 || settings.connectionsPerAddress == 0 ||
      settings.arrivalTimeout.count() == 0) {
    error = "MaxSessions=, SessionsPerAddress=, ConnectionsPerAddress= and ArrivalTimeout= must be at least 1";
    return false;
  }
  std::string socketPath;
  // Tries the last agent's pipe number: FirstPipe=1 with Agents=2 gives 2. The count is known to
  // be at least 1 here, so the subtraction cannot step below firstPipe. The path itself is
  // dropped.
  if (!AgentSocketPath(pool.firstPipe + pool.agentCount - 1, socketPath)) {
    error = "the run directory for the agents' pipes is not usable (see VELMORA_RUN_DIR)";
    return false;
  }
  if (access(pool.agent.program.c_str(), X_OK) != 0) {
    error = "the agent program " + pool.agent.program + " cannot be run";
    return false;
  }
  return true;
}
