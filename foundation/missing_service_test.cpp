// The interfaces that the floors above install: while none is installed,
// each call fails with the run-time error of its service instead of
// answering as if it had been served; once installed, the call reaches the
// installed one.
#include "foundation/missing_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/database_layer_services.h"
#include "foundation/editor_services.h"
#include "foundation/file_name_dialogs.h"
#include "foundation/output_device_services.h"
#include "foundation/recent_directory_list.h"
#include "foundation/value_objects.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/foundation/upper_floor_doubles.h"

namespace {

// Each setter hands back what was installed before, which is kept so that the end of the test can
// restore it. The editor services are not cleared here, so their cases count on nothing having
// installed them earlier.
TEST(MissingService, EachCallFailsWithTheErrorOfItsService) {
  IDatabaseLayerServices *database = SetDatabaseLayerServices(nullptr);
  IRecentDirectoryList *recent = SetRecentDirectoryList(nullptr);
  IFileNameDialogs *dialogs = SetFileNameDialogs(nullptr);
  IOutputDeviceServices *devices = SetOutputDeviceServices(nullptr);
  IValueObjects *values = SetValueObjects(nullptr);
  struct Case {
    const char *call;
    // Holding each call as a function lets a single loop run calls with different interfaces and
    // signatures.
    std::function<void()> action;
    int error;
  } cases[] = {
      {"CurrentSession", [] { DatabaseLayerServices().CurrentSession(); }, kErrorDatabaseLayerMissing},
      {"IsSharingCheckOn", [] { DatabaseLayerServices().IsSharingCheckOn(); }, kErrorDatabaseLayerMissing},
      {"Load", [] { RecentDirectoryList().Load(); }, kErrorServiceMissing},
      {"Save", [] { RecentDirectoryList().Save(); }, kErrorServiceMissing},
      {"ShowFileDialog",
       [] {
         // The arguments only have to make the call compile, since it is expected to fail before
         // giving an answer.
         CFileName name;
         FileNameDialogs().ShowFileDialog(name, "", "", ".txt", kFileDialogOpen, nullptr, 0);
       },
       kErrorServiceMissing},
      {"CheckDeviceName", [] { OutputDeviceServices().CheckDeviceName("PRN"); }, kErrorServiceMissing},
      {"PlayFunctionKey", [] { EditorCommands().PlayFunctionKey(1, false, false); }, kErrorServiceMissing},
      {"ExecuteCommand", [] { EditorCommands().ExecuteCommand("? 1"); }, kErrorServiceMissing},
      {"BuildExpression", [] { EditorTools().BuildExpression("1 + 1"); }, kErrorServiceMissing},
      {"CompileHook", [] { EditorTools().CompileHook("a.js"); }, kErrorServiceMissing},
      {"NewStringObject",
       [] {
         TextRecord *record = nullptr;
         ValueObjects().NewStringObject(TextRecord{nullptr, 0}, &record);
       },
       kErrorServiceMissing},
  };
  // An EXPECT lets the loop go on after a mismatch, so the remaining cases still run and the
  // services below are still restored; the call's name tells which case failed.
  for (const Case &c : cases) EXPECT_EQ(RaisedError(c.action), c.error) << c.call;
  SetValueObjects(values);
  SetOutputDeviceServices(devices);
  SetFileNameDialogs(dialogs);
  SetRecentDirectoryList(recent);
  SetDatabaseLayerServices(database);
}

TEST(MissingService, AnInstalledServiceAnswers) {
  // Nothing here calls a setter: the double is reached through DatabaseLayerServices() as soon as
  // it exists, so it must stay alive while the calls below are made.
  FakeDatabaseLayer database;
  database.currentSession = 4;
  // The switch answers with the session that was current before, 4, and the next call shows that 2
  // has taken its place.
  EXPECT_EQ(DatabaseLayerServices().SwitchSession(2), 4);
  EXPECT_EQ(DatabaseLayerServices().CurrentSession(), 2);
  {
    // The inner scope ends this double's life before the last check, while the database double
    // lives on to the end of the test.
    RecordingRecentDirectories recent;
    RecentDirectoryList().Add("D:\\WORK");
    EXPECT_EQ(recent.added, std::vector<std::string>{"D:\\WORK"});
  }
  // The error comes back only if no list was installed before the scope, so this relies on other
  // tests leaving none behind.
  EXPECT_EQ(RaisedError([] { RecentDirectoryList().Load(); }), kErrorServiceMissing) << "the scope put back none";
}

}  // namespace
