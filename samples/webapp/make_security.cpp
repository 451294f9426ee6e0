// The web sample's security helper: makes security/DBSYSTEM.DB in the sample's
// folder with the one group and user that SAMPLE.INI names, and protects
// staff.dbf for that group, through the engine's security calls (no script
// or served page can). The administrator's password is drawn at random and
// kept nowhere: the sample's security database is remade, not edited.
#include <sys/random.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "data/engine/database_layer.h"
#include "data/engine/dbf_security_system.h"
#include "data/engine/engine_object.h"
#include "data/engine/security_calls.h"
#include "data/engine/work_area_context.h"
#include "foundation/output_device_services.h"
#include "platform/engine/include/corda/records.h"
#include "platform/win32/kernel/drive_map.h"

namespace {

// The helper has no output devices: table names are plain file names.
class SampleFileNamesOnly : public IOutputDeviceServices {
 public:
  int CheckDeviceName(const char *) override { return 0; }
  bool IsPrintDriverName(const char *) override { return false; }
  void OpenScriptOutput(const char *, bool) override {}
};

struct SampleLogon {
  std::string group, user, password;
};

// The [Logon] section's Group, User and Password lines of SAMPLE.INI.
std::optional<SampleLogon> ReadSampleLogon(const std::string &path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  SampleLogon logon;
  bool inLogon = false;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      inLogon = line == "[Logon]";
      continue;
    }
    const size_t equals = line.find('=');
    if (!inLogon || equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "Group") logon.group = value;
    if (key == "User") logon.user = value;
    if (key == "Password") logon.password = value;
  }
  if (logon.group.empty() || logon.user.empty() || logon.password.empty()) return std::nullopt;
  return logon;
}

std::string RandomAdministratorPassword() {
  unsigned char bytes[8];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
  }
  std::string text;
  for (unsigned char byte : bytes) text += static_cast<char>('A' + byte % 26);
  return text;
}

// The sample's group reads, changes, adds and deletes every field at every
// level.
bool ProtectStaffTable(CDbSystem &admin, const SampleLogon &logon) {
  EngineTableRights rights{};
  std::strncpy(rights.group, logon.group.c_str(), sizeof rights.group - 1);
  rights.readLevel = rights.updateLevel = rights.extendLevel = rights.deleteLevel = 8;
  std::array<std::vector<EngineFieldRight>, 8> lists;
  for (uint16_t level = 1; level <= 8; ++level) {
    for (uint16_t field = 1; field <= 3; ++field) lists[level - 1].push_back({field, 31, {}});
    rights.levels[level - 1] = {level, lists[level - 1].data()};
  }
  return Ordinal390WithCharset(admin.GetHandle(), "staff", rights) == 0;
}

int Fail(const std::string &message) {
  std::fprintf(stderr, "make_security: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) return Fail("usage: make_security SAMPLE_FOLDER");
  const std::string folder = argv[1];
  const std::optional<SampleLogon> logon = ReadSampleLogon(folder + "/SAMPLE.INI");
  if (!logon) return Fail(folder + "/SAMPLE.INI names no Group, User and Password under [Logon]");
  if (logon->group.size() > 8 || logon->user.size() > 8 || logon->password.size() > 16)
    return Fail("the group and user take at most 8 characters, the password 16");
  struct stat info;
  if (stat((folder + "/staff.dbf").c_str(), &info) != 0) return Fail(folder + "/staff.dbf is missing");
  // A security database made earlier protects the table already; a second
  // would not know its rights.
  mkdir((folder + "/security").c_str(), 0700);
  if (stat((folder + "/security/DBSYSTEM.DB").c_str(), &info) == 0) return Fail("security/DBSYSTEM.DB exists already");
  const std::optional<std::string> windowsFolder = LinuxPathToWindowsName(folder);
  if (!windowsFolder) return Fail("no drive holds " + folder);

  static SampleFileNamesOnly fileNamesOnly;
  SetOutputDeviceServices(&fileNamesOnly);
  InstallDatabaseLayerServices();
  StartDatabaseLayer();
  SetSessionDirectory(CurrentContext(), windowsFolder->c_str());
  CDbSystem *admin = NewDbSystem(*windowsFolder + "\\security\\DBSYSTEM.DB");
  const std::string adminPassword = RandomAdministratorPassword();
  DbSystemUser user{};
  std::strncpy(user.user, logon->user.c_str(), sizeof user.user - 1);
  std::strncpy(user.group, logon->group.c_str(), sizeof user.group - 1);
  std::strncpy(user.password, logon->password.c_str(), sizeof user.password - 1);
  std::strncpy(user.fullName, "Sample user", sizeof user.fullName - 1);
  user.accessLevel = 1;
  const char *refused = nullptr;
  if (!admin->CreateDatabaseSystem(adminPassword.c_str()))
    refused = "the engine cannot make security/DBSYSTEM.DB";
  else if (!admin->AddUser(user))
    refused = "the engine refused the sample's user";
  else if (!ProtectStaffTable(*admin, *logon))
    refused = "the engine cannot protect staff.dbf (is it open elsewhere?)";
  admin->Release();
  StopDatabaseLayer();
  if (refused) {
    // Half a security database would refuse every later attempt.
    std::remove((folder + "/security/DBSYSTEM.DB").c_str());
    return Fail(refused);
  }
  return 0;
}
