// A test fixture for program files: the virtual machine's run time with a
// temporary folder that is also the search path, so that a program finds the
// program files it calls there. It writes sources, sets file times, finds the
// object files the system writes (their names are the system's: the source's
// resolved, upper-cased name with the extension's last letter "O") and runs
// DO, with or without arguments, and SET PROCEDURE as the interpreter runs
// them.
#pragma once

#include "foundation/command_settings.h"
#include "foundation/runtime_settings.h"
#include "script/compiler/code_emitter.h"
#include "script/compiler/opcodes.h"
#include "script/vm/program_files.h"
#include "tests/support/objects/script_runtime.h"
#include "tests/support/platform/temp_dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

class ProgramFilesTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    savedSettings_ = GetRuntimeSettings();
    savedPath_ = GetFileSearchPath();
    SetFileSearchPath(dir.path().c_str());
  }

  void TearDown() override {
    SetFileSearchPath(savedPath_.c_str());
    GetRuntimeSettings() = savedSettings_;
    ScriptRuntimeTest::TearDown();
  }

  // The path of a file of the folder.
  std::string Path(const std::string &name) const { return dir / name; }

  // The object file of a program of the folder ("prog" for prog.js), found
  // without regard to case; "" when there is none.
  std::string ObjectFile(const std::string &program) const {
    const std::string wanted = program + ".jo";
    DIR *folder = opendir(dir.path().c_str());
    std::string found;
    while (dirent *entry = folder ? readdir(folder) : nullptr)
      if (strcasecmp(entry->d_name, wanted.c_str()) == 0) found = Path(entry->d_name);
    if (folder) closedir(folder);
    return found;
  }

  // A file's identity: a file written anew (as every compile writes its
  // object file, through a twin renamed over it) is a new inode.
  static ino_t Inode(const std::string &path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
  }

  // Sets the file's modification time to `secondsAgo` before now.
  static void SetAge(const std::string &path, int secondsAgo) {
    timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= secondsAgo;
    times[1] = times[0];
    ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
  }

  // What a run printed, then "! " and the message that ended it.
  template <typename Runner>
  std::string Collect(Runner runner) {
    TakeOutput();
    presenter.boxText.clear();
    presenter.dialogMessage.clear();
    const bool completed = runner();
    std::string out = TakeOutput();
    if (!completed) out += "! " + (presenter.boxText.empty() ? presenter.dialogMessage : presenter.boxText);
    return out;
  }

  // DO of the name, with integer arguments.
  std::string Do(const std::string &name, const std::vector<int> &arguments = {}) {
    return Collect([&] {
      return RunAtCommandLevel([&](CCodeEmitter &emitter) {
        StartCode(emitter);
        for (int argument : arguments) emitter.EmitOp(OP_PUSH_CONST, {emitter.AddIntConstant(argument)});
        emitter.EmitOp(OP_PUSH_INT16, {static_cast<int>(arguments.size())});
        EmitText(emitter, name);
        emitter.EmitOp(OP_DO_FILE, {1});
        emitter.EmitOpUnchecked(OP_RETURN_TO_HOST);
      });
    });
  }

  // SET PROCEDURE TO the name (ADDITIVE).
  std::string SetProcedure(const std::string &name, bool additive) {
    return Collect([&] {
      return RunAtCommandLevel([&](CCodeEmitter &emitter) {
        StartCode(emitter);
        EmitText(emitter, name);
        emitter.EmitOp(OP_SET_PROCEDURE, {additive ? 1 : 0, 1});
        emitter.EmitOpUnchecked(OP_RETURN_TO_HOST);
      });
    });
  }

  TempDir dir;

 private:
  static void StartCode(CCodeEmitter &emitter) {
    emitter.SetBlockMode(false, nullptr);
    emitter.AllocStartupBuffer();
    emitter.ResetCodeBuffer(emitter.BufferCapacity());
  }
  static void EmitText(CCodeEmitter &emitter, const std::string &text) {
    emitter.EmitOp(OP_PUSH_CONST, {emitter.AddStringConstant(text.c_str(), static_cast<int32_t>(text.size()))});
  }

  RuntimeSettings savedSettings_;
  std::string savedPath_;
};
