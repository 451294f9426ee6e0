// The `_sys` objects that serve the system rather than a kind of document:
// protection, os, scriptOut and env, with their class descriptors and
// factories.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/current_directory.h"
#include "foundation/file_name.h"
#include "foundation/full_path.h"
#include "foundation/home_directory.h"
#include "foundation/locale.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_settings.h"
#include "foundation/scratch_files.h"
#include "foundation/text_helpers.h"
#include "foundation/volume_roots.h"
#include "objects/class_descriptor.h"
#include "objects/designer_services.h"
#include "objects/extern_function.h"
#include "foundation/interface_ids.h"
#include "objects/property_ids.h"
#include "objects/property_rows.h"
#include "objects/sys_arguments.h"
#include "objects/sys_objects.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/kernel/last_error.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "script/vm/conversions.h"
#include "script/vm/directory_listing.h"
#include "foundation/interpreter_exceptions.h"
#include "script/vm/output_devices.h"
#include "script/vm/print_devices.h"
#include "script/vm/program_files.h"
#include "script/vm/run_command.h"
#include "script/vm/runtime_texts.h"

namespace {

// Error numbers for RaiseSysError. MakeDir reports kDirectoryAccessDenied when the system refuses
// access and kInvalidName for every other failure, so a missing parent directory also ends up
// there.
constexpr int kInvalidName = 185;
constexpr int kDirectoryCannotBeEntered = 210;
constexpr int kDriveNotFound = 211;
constexpr int kDirectoryAccessDenied = 319;
// RUN's modes for exec: waiting, through the command interpreter, quiet;
// and quiet alone.
constexpr int kExecWait = kRunWait | kRunThroughShell | kRunQuiet;
constexpr int kExecNoWait = kRunQuiet;

class CSysProtection : public CSupports, public ISysProtection {
 public:
  void *GetInterface(int id) override {
    // The cast selects the interface's own part of the object. The class has two bases and the
    // result travels as a bare void pointer, so returning plain `this` could hand the caller the
    // wrong base. Other ids get null.
    return id == IID_ISysProtection ? static_cast<ISysProtection *>(this) : nullptr;
  }
  // The 1 says that the call was made, not how it ended; a wrong argument count gives 0 and runs
  // nothing.
  int32_t Protect(const CMethodArguments &arguments) override {
    if (!arguments.CheckCount(0, 0)) return 0;
    DesignerServices().RunTableSecurity();
    return 1;
  }
};

// Methods check the argument count first, then fetch the text, and return before any effect when
// either fails. An omitted optional text passes TextArgument and leaves the string empty, which
// the methods then read as "use the current directory".
class CSysOS : public CSupports, public ISysOS {
 public:
  void *GetInterface(int id) override { return id == IID_ISysOS ? static_cast<ISysOS *>(this) : nullptr; }

  // Enters the directory, then brings the rest of the program into line with it. The answer and
  // the printed text are the trimmed argument, not the full path: changeDir("sub") answers "sub".
  void ChangeDir(CVar &result, const CMethodArguments &arguments) override {
    std::string directory;
    if (!arguments.CheckCount(0, 1) || !TextArgument(arguments, 0, directory)) return;
    directory = TrimBlanks(directory.c_str());
    CFileName current;
    // Blanks alone count as no directory, since the text is trimmed first. The current directory
    // is then entered again, and its path becomes the answer.
    if (directory.empty()) {
      GetCurrentDirectoryPart(current);
      RemoveTrailingSlash(current.Buffer());
      directory = current.Text();
    }
    if (!SetDefaultDirectory(directory.c_str())) RaiseSysError(kDirectoryCannotBeEntered, directory);
    // Read back only after the change, so that the calls below get the directory as the system now
    // reports it, even when the argument was relative.
    GetCurrentDirectoryNoSlash(current);
    ApplyDefaultDirectory(current);
    FreeUnusedPrograms();
    RuntimeHost().NotifyNavigatorOfFile(current.Text());
    // The echo depends on whether an argument was given, not on its text: a blank argument is
    // printed only under talk, a missing one in either case.
    if (GetRuntimeSettings().talk || !arguments.Has(0)) {
      PrintDevices().OutputText(directory, 0, 0);
      PrintDevices().OutputLineBreaks(1);
    }
    CVar::SetCString(result, directory.c_str());
  }

  int32_t MakeDir(const CMethodArguments &arguments) override {
    std::string directory;
    if (!arguments.CheckCount(1, 1) || !TextArgument(arguments, 0, directory)) return 0;
    // The name goes to the system untrimmed, unlike in ChangeDir. The error code must be read
    // directly after the failed call, before another system call can replace it.
    if (!CreateDirectoryA(directory.c_str(), nullptr))
      RaiseSysError(GetLastError() == ERROR_ACCESS_DENIED ? kDirectoryAccessDenied : kInvalidName, directory);
    return 1;
  }

  int32_t Dir(const CMethodArguments &arguments) override {
    std::string mask;
    if (!arguments.CheckCount(0, 1) || !TextArgument(arguments, 0, mask)) return 0;
    mask = TrimBlanks(mask.c_str());
    // A mask that ends in a wildcard and has no extension is widened to all extensions: "cust*"
    // becomes "cust*.*", while "*.txt" and "data" stay as they are. The test for an empty mask has
    // to come first because back() on an empty string is undefined.
    if (!mask.empty() && !FindFileExtensionOrNull(mask.c_str()) && (mask.back() == '*' || mask.back() == '?'))
      mask += ".*";
    CFileName current;
    GetCurrentDirectoryNoSlash(current);
    DirectoryListing(mask.empty() ? nullptr : mask.c_str(), current, false);
    return 1;
  }

  // The free bytes of the drive as DIR counts them. A volume larger than a
  // 32-bit integer holds is answered with the largest one, not a wrapped
  // number.
  int32_t DiskSpace(const CMethodArguments &arguments) override {
    // A 0 can mean a full volume, bad arguments or a volume whose space could not be read; the
    // caller cannot tell these apart.
    std::string drive;
    if (!arguments.CheckCount(0, 1) || !TextArgument(arguments, 0, drive)) return 0;
    drive = TrimBlanks(drive.c_str());
    if (!drive.empty() && !HasVolumeRoot(drive.c_str())) RaiseSysError(kDriveNotFound, drive);
    CFileName path;
    // The path is filled only when no drive is named, and the VolumeSpace call below picks its
    // text under the same condition. The two must change together.
    if (drive.empty()) GetCurrentDirectoryNoSlash(path);
    long double freeBytes = 0, totalBytes = 0;
    if (!VolumeSpace(drive.empty() ? path.Text() : drive.c_str(), freeBytes, totalBytes)) return 0;
    // The comparison is made in long double before the cast, because casting a value outside the
    // integer range is undefined. With 3000000000 bytes free the answer is 2147483647.
    return freeBytes >= INT_MAX ? INT_MAX : static_cast<int32_t>(freeBytes);
  }

  int32_t Exec(const CMethodArguments &arguments) override {
    std::string command;
    if (!arguments.CheckCount(1, 2) || !TextArgument(arguments, 0, command)) return 0;
    // The second argument switches the whole set of flags: true waits and goes through the command
    // interpreter, false does neither. Both run quietly.
    return static_cast<int32_t>(RunCommand(command.c_str(), LogicalArgument(arguments, 1) ? kExecWait : kExecNoWait));
  }

  int32_t Delete(const CMethodArguments &arguments) override {
    std::string name;
    if (!arguments.CheckCount(1, 1) || !TextArgument(arguments, 0, name)) return 0;
    // The navigator hears of the file only after a successful deletion; a failure is answered with
    // 0.
    const bool deleted = DeleteFileChecked(name.c_str(), true);
    if (deleted) RuntimeHost().NotifyNavigatorOfFile(name);
    return deleted ? 1 : 0;
  }
};

class CSysScriptOutput : public CSupports, public ISysScriptOutput {
 public:
  void *GetInterface(int id) override {
    return id == IID_ISysScriptOutput ? static_cast<ISysScriptOutput *>(this) : nullptr;
  }

  // Serves both reading and writing the property. A non-zero `set` moves the column first, and the
  // answer is then read back from the device, so a write returns the column the device reports
  // rather than the value passed in.
  int32_t Column(int32_t value, int set) override {
    if (set) PrintDevices().SetOutputColumn(value);
    return PrintDevices().OutputColumn();
  }

  // Only the first character of the text is used as the fill: clear("abc") fills with "a".
  int32_t Clear(const CMethodArguments &arguments) override {
    std::string text;
    if (!arguments.CheckCount(0, 1) || !TextArgument(arguments, 0, text)) return 0;
    // No text fills with 255; an empty one with a blank.
    PrintDevices().ClearResultsPane(!arguments.Has(0) ? static_cast<char>(255) : text.empty() ? ' ' : text[0]);
    return 1;
  }

  // Takes any number of arguments, so there is no count check. They are gathered into a vector
  // because OutputValueList wants one contiguous array.
  int32_t Write(const CMethodArguments &arguments) override {
    std::vector<CVar> values;
    for (int32_t i = 0; i < arguments.Count(); ++i) values.push_back(arguments[i]);
    OutputValueList(values.data(), arguments.Count());
    return 1;
  }

  // The break follows the values, so a call without arguments still ends the line.
  int32_t WriteLine(const CMethodArguments &arguments) override {
    Write(arguments);
    PrintDevices().OutputLineBreaks(1);
    return 1;
  }
};

// These methods write into `result` and return nothing, so a failed argument check shows only in a
// result left untouched.
class CSysEnv : public CSupports, public ISysEnv {
 public:
  void *GetInterface(int id) override { return id == IID_ISysEnv ? static_cast<ISysEnv *>(this) : nullptr; }

  void Os(CVar &result, const CMethodArguments &arguments) override {
    if (!arguments.CheckCount(0, 1)) return;
    // Has is asked first so that a missing argument is never read. A text argument raises the type
    // error before any result is set.
    if (arguments.Has(0) && !(CVar::Flags(arguments[0]) & TF_NUMERIC)) {
      RaiseTypeError(130);  // a number is expected
      return;
    }
    CVar::SetCString(result, OperatingSystemText().c_str());
  }

  void Home(CVar &result, const CMethodArguments &arguments) override {
    if (!arguments.CheckCount(0, 0)) return;
    CVar::SetCString(result, GetHomeDirectory());
  }

  // The program has no forms open yet, so 1001 counts none and 1002 lists
  // none.
  void Memory(CVar &result, const CMethodArguments &arguments) override {
    if (!arguments.CheckCount(0, 1)) return;
    if (!arguments.Has(0)) {
      SetNumber(result, AvailableMemoryKilobytes(0));
      return;
    }
    const int32_t code = ValueToInt32(arguments[0]);
    if (code == kMemoryText) {
      // The middle figure is the total less the physical one: 4096 and 10240 give "Phys 4096k VM
      // 6144k 10240k". Three 64-bit numbers of up to 20 characters and the fixed text need at most
      // 75 bytes, so the buffer holds them.
      const int64_t physical = AvailableMemoryKilobytes(1);
      const int64_t total = AvailableMemoryKilobytes(0);
      char text[96];
      std::snprintf(text, sizeof text, "Phys %lldk VM %lldk %lldk\n", static_cast<long long>(physical),
                    static_cast<long long>(total - physical), static_cast<long long>(total));
      CVar::SetCString(result, text);
    } else if (code == kOpenFormCount) {
      CVar::SetInt(result, 0);
    } else if (code == kOpenFormList) {
      CVar::SetCString(result, "");
    } else {
      // Any code not listed above lands here and gets the same figure that the text form labels
      // "Phys", whereas a call without an argument gets the total.
      SetNumber(result, AvailableMemoryKilobytes(1));
    }
  }

  void GetEnv(CVar &result, const CMethodArguments &arguments) override {
    std::string name;
    if (!arguments.CheckCount(1, 1) || !TextArgument(arguments, 0, name)) return;
    // Names are looked up in capitals, so getEnv("path") asks for "PATH". The cast to unsigned
    // char is needed because toupper is undefined for negative characters.
    for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const char *value = GetEnvironmentValue(name.c_str());
    // An unset variable and an empty one both come out as empty text.
    CVar::SetCString(result, value ? value : "");
  }

  void Version(CVar &result, const CMethodArguments &arguments) override {
    if (!arguments.CheckCount(0, 1)) return;
    CVar::SetCString(result, VersionText(arguments.Has(0) ? ValueToInt32(arguments[0]) : 0).c_str());
  }

  // The engine's own text: empty while the program has no database engine,
  // as it is when the engine reports an error.
  void Id(CVar &result, const CMethodArguments &arguments) override {
    if (!arguments.CheckCount(0, 0)) return;
    CVar::SetCString(result, "");
  }

 private:
  // memory(): the text of both figures, the open forms' count and list.
  static constexpr int32_t kMemoryText = 1234;
  static constexpr int32_t kOpenFormCount = 1001;
  static constexpr int32_t kOpenFormList = 1002;

  // A count beyond the integer range becomes a number.
  static void SetNumber(CVar &result, int64_t value) {
    // 2147483647 is still an integer; 2147483648 becomes a float.
    if (value > INT32_MAX)
      CVar::SetFloat(result, static_cast<long double>(value));
    else
      CVar::SetInt(result, static_cast<int32_t>(value));
  }
};

// ---- Class descriptors ----

MethodDescriptor protectionMethods[] = {
    SysLogicalMethod<ISysProtection, IID_ISysProtection, &ISysProtection::Protect>("protect"),
    kSysEndOfMethods,
};
// The wrapper decides what kind of value a script receives. The logical and integer ones accept
// the same C++ signature, so a wrong choice still compiles. New rows go before the closing
// kSysEndOfMethods.
MethodDescriptor osMethods[] = {
    SysValueMethod<ISysOS, IID_ISysOS, &ISysOS::ChangeDir>("changeDir"),
    SysLogicalMethod<ISysOS, IID_ISysOS, &ISysOS::MakeDir>("makeDir"),
    SysLogicalMethod<ISysOS, IID_ISysOS, &ISysOS::Dir>("dir"),
    SysIntegerMethod<ISysOS, IID_ISysOS, &ISysOS::DiskSpace>("diskSpace"),
    SysIntegerMethod<ISysOS, IID_ISysOS, &ISysOS::Exec>("exec"),
    SysLogicalMethod<ISysOS, IID_ISysOS, &ISysOS::Delete>("delete"),
    kSysEndOfMethods,
};
PropertyDescriptor columnRow = PlainPropertyRow(kPropIdScriptOutColumn, "column", kPropTypeInteger, 0,
                                                IID_ISysScriptOutput, Accessor<&ISysScriptOutput::Column>);
// The list ends at the null pointer, so further rows belong before it. Of the four classes only
// this one has a property beyond those in kSysClassNameOnly.
PropertyDescriptor *const scriptOutProperties[] = {&ClassNameRow, &columnRow, nullptr};
MethodDescriptor scriptOutMethods[] = {
    SysLogicalMethod<ISysScriptOutput, IID_ISysScriptOutput, &ISysScriptOutput::Clear>("clear"),
    SysLogicalMethod<ISysScriptOutput, IID_ISysScriptOutput, &ISysScriptOutput::Write>("write"),
    SysLogicalMethod<ISysScriptOutput, IID_ISysScriptOutput, &ISysScriptOutput::WriteLine>("writeln"),
    kSysEndOfMethods,
};

MethodDescriptor envMethods[] = {
    SysValueMethod<ISysEnv, IID_ISysEnv, &ISysEnv::Os>("os"),
    SysValueMethod<ISysEnv, IID_ISysEnv, &ISysEnv::Home>("home"),
    SysValueMethod<ISysEnv, IID_ISysEnv, &ISysEnv::Memory>("memory"),
    SysValueMethod<ISysEnv, IID_ISysEnv, &ISysEnv::GetEnv>("getEnv"),
    SysValueMethod<ISysEnv, IID_ISysEnv, &ISysEnv::Version>("version"),
    SysValueMethod<ISysEnv, IID_ISysEnv, &ISysEnv::Id>("id"),
    kSysEndOfMethods,
};

const ClassDescriptor protectionClass = {"protection", kSysClassNameOnly, protectionMethods, kSysNoEvents};
const ClassDescriptor osClass = {"os", kSysClassNameOnly, osMethods, kSysNoEvents};
const ClassDescriptor scriptOutClass = {"scriptOut", scriptOutProperties, scriptOutMethods, kSysNoEvents};
const ClassDescriptor envClass = {"env", kSysClassNameOnly, envMethods, kSysNoEvents};
// One map slot for each class, null at the start and passed to NewSysObject together with that
// class's descriptor.
CDispatchMap *protectionMap = nullptr;
CDispatchMap *envMap = nullptr;
CDispatchMap *osMap = nullptr;
CDispatchMap *scriptOutMap = nullptr;

}  // namespace

// In each factory the class, descriptor and map must belong together: the descriptor's rows name
// an interface id that only the matching class's GetInterface answers.
ISupports *NewSysProtection() { return NewSysObject<CSysProtection>(protectionClass, protectionMap); }
ISupports *NewSysOS() { return NewSysObject<CSysOS>(osClass, osMap); }
ISupports *NewSysScriptOutput() { return NewSysObject<CSysScriptOutput>(scriptOutClass, scriptOutMap); }
ISupports *NewSysEnv() { return NewSysObject<CSysEnv>(envClass, envMap); }
