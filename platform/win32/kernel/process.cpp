// Child processes over posix_spawn, watched through pid file descriptors so
// that a wait can time out without polling.
#include "platform/win32/kernel/process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/command_line.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/path_functions.h"
#include "platform/win32/kernel/path_model.h"
#include "platform/win32/kernel/string_result.h"
#include "platform/win32/kernel/wait.h"

extern char **environ;

namespace {

BOOL ProcessFail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Children whose handles were all closed before they ended; reaped later so
// they do not stay behind as zombies.
std::mutex orphanMutex;
// Guarded by orphanMutex. ProcessObject's destructor adds to it and ReapOrphans removes from it.
std::vector<pid_t> orphans;

// With WNOHANG, waitpid returns 0 while a child still runs, and only then is its pid kept; a
// collected child or an error takes it off the list. Spawn calls this first, so an ended orphan
// stays a zombie until the next program is started.
void ReapOrphans() {
  std::lock_guard<std::mutex> lock(orphanMutex);
  std::erase_if(orphans, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

// Holds one child for both its process handle and its thread handle. Ended only watches the
// descriptor and leaves the exit status alone, while Reap collects the status, which the kernel
// hands out just once. The result is therefore kept under mutex_, and reaped_ tells later callers
// to use it.
class ProcessObject : public KernelObject {
 public:
  ProcessObject(pid_t pid, int pidfd) : KernelObject(KernelObjectKind::Process), pid_(pid), pidfd_(pidfd) {}
  // Runs when the last reference goes. A child that still runs is not killed: its pid goes to the
  // orphans, because nobody else would collect it.
  ~ProcessObject() override {
    if (!Reap(false)) {
      std::lock_guard<std::mutex> lock(orphanMutex);
      orphans.push_back(pid_);
    }
    close(pidfd_);
  }

  DWORD Wait(DWORD milliseconds) override {
    if (Ended(milliseconds)) {
      // The descriptor has already reported the end, so this blocking call returns promptly.
      Reap(true);
      return WAIT_OBJECT_0;
    }
    return WAIT_TIMEOUT;
  }

  DWORD ExitCode() {
    if (Ended(0)) Reap(true);
    std::lock_guard<std::mutex> lock(mutex_);
    // An ordinary exit status is at most 255 and so cannot be taken for STILL_ACTIVE, which is
    // 259.
    return reaped_ ? exitCode_ : STILL_ACTIVE;
  }

  // Kills the child; false when it had already ended.
  bool Terminate(UINT code) {
    if (Ended(0)) return false;
    {
      // The code is stored before the signal is sent, because another thread may collect the child
      // as soon as it dies. Without it that thread would record 128 + 9 = 137.
      std::lock_guard<std::mutex> lock(mutex_);
      forcedCode_ = code;
    }
    // Signalling through the descriptor reaches this very child, whereas a pid could by then
    // belong to another process.
    if (syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0) != 0) return false;
    // Waits for the death, so that a caller asking for the exit code next does not still see
    // STILL_ACTIVE. A child that exited by itself just before the signal keeps its own status.
    Reap(true);
    return true;
  }

  pid_t pid() const { return pid_; }

 private:
  // Whether the child has ended, waiting at most the time given.
  bool Ended(DWORD milliseconds) {
    {
      // The lock covers only the flag and not the poll below, so a long wait in one thread does
      // not hold up ExitCode or Terminate in another.
      std::lock_guard<std::mutex> lock(mutex_);
      if (reaped_) return true;
    }
    for (;;) {
      pollfd p = {pidfd_, POLLIN, 0};
      // poll takes a signed int, where -1 means no limit. Longer times are waited in slices:
      // 3000000000 ms first waits 2147483647, and the loop then goes on with the remaining
      // 852516353.
      int timeout = milliseconds == INFINITE ? -1 : milliseconds > INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
      int ready = poll(&p, 1, timeout);
      if (ready > 0) return true;
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0 && milliseconds != INFINITE && milliseconds > INT_MAX) {
        milliseconds -= INT_MAX;
        continue;
      }
      return false;
    }
  }

  // Collects the child's status; true once it is collected.
  bool Reap(bool block) {
    // Held across waitpid so that two threads cannot both try to collect the status. Callers ask
    // to block only once the child has ended or has been sent SIGKILL, which keeps the lock short.
    std::lock_guard<std::mutex> lock(mutex_);
    if (reaped_) return true;
    int status = 0;
    pid_t result;
    do result = waitpid(pid_, &status, block ? 0 : WNOHANG);
    while (result < 0 && errno == EINTR);
    // Zero comes only with WNOHANG and means that the child is still running.
    if (result == 0) return false;
    reaped_ = true;
    // An error, such as the status having been collected elsewhere, also counts as the end, since
    // asking again would bring nothing. A normal exit reports its own status even after Terminate.
    // A death by signal reports the forced code if there is one, or else 128 plus the signal, such
    // as 139 for signal 11.
    if (result < 0) exitCode_ = forcedCode_.value_or(0);
    else if (WIFEXITED(status)) exitCode_ = static_cast<DWORD>(WEXITSTATUS(status));
    else if (WIFSIGNALED(status)) exitCode_ = forcedCode_.value_or(128 + WTERMSIG(status));
    return true;
  }

  pid_t pid_;
  // Owned by this object and closed in the destructor.
  int pidfd_;
  std::mutex mutex_;
  bool reaped_ = false;
  DWORD exitCode_ = STILL_ACTIVE;
  // The code passed to Terminate; empty as long as nobody has asked for the child's end through
  // this object.
  std::optional<DWORD> forcedCode_;
};

// The handle of a started program's only thread: signalled with the program.
class ThreadObject : public KernelObject {
 public:
  // Shares ownership of the process object, so the thread handle can still be waited on after the
  // process handle is closed.
  explicit ThreadObject(std::shared_ptr<ProcessObject> process)
      : KernelObject(KernelObjectKind::Thread), process_(std::move(process)) {}
  DWORD Wait(DWORD milliseconds) override { return process_->Wait(milliseconds); }

 private:
  std::shared_ptr<ProcessObject> process_;
};

// The dot has to come after the last separator: C:\dir.d\prog has its dot at 6 and its last
// backslash at 8, so it has no extension.
bool HasExtension(const std::string &name) {
  size_t slash = name.find_last_of("\\/");
  size_t dot = name.rfind('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

// The colon counts too, because C:prog names a place although it has no slash.
bool HasPath(const std::string &name) { return name.find_first_of("\\/:") != std::string::npos; }

// The Windows names of the directories along PATH (Linux directories).
std::vector<std::string> PathDirectories() {
  std::vector<std::string> dirs;
  const char *path = getenv("PATH");
  std::string_view rest(path ? path : "");
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::string entry(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // Relative entries are left out, and so are empty ones, which shells read as the current
    // directory. "/usr/bin::bin" thus yields only /usr/bin.
    if (entry.empty() || entry[0] != '/') continue;
    if (std::optional<std::string> dir = LinuxPathToWindowsName(entry)) dirs.push_back(*dir);
  }
  return dirs;
}

std::string JoinWindows(const std::string &dir, const std::string &name) {
  if (dir.empty()) return name;
  return dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

// The directory of the running program, as a Linux path.
std::string ProcessProgramLinuxDirectory() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "/";
  // readlink does not add a closing null, so the text is cut by the length it returned.
  std::string text(path, static_cast<size_t>(n));
  size_t slash = text.rfind('/');
  // For a program directly in the root the cut would leave an empty text, hence the special case.
  return slash == 0 ? "/" : text.substr(0, slash);
}

// Looks for a file under each name in each directory (or under the names
// alone); the first regular file that passes the test wins.
template <class Test>
bool SearchFile(const std::vector<std::string> &dirs, const std::vector<std::string> &names, Test test,
                ResolvedPath &found) {
  // Directories form the outer loop, so prog.exe in the first directory comes before prog in the
  // second. A name that does not resolve is passed over, so one bad directory does not end the
  // search.
  for (const std::string &dir : dirs)
    for (const std::string &name : names) {
      ResolvedPath path;
      if (ResolvePath(JoinWindows(dir, name).c_str(), path) && path.full.kind == PathKind::File && path.exists &&
          !path.isDirectory && test(path)) {
        found = path;
        return true;
      }
    }
  return false;
}

bool IsExecutable(const ResolvedPath &path) { return access(path.linuxPath.c_str(), X_OK) == 0; }

// The program a name stands for: see the header.
bool FindProgram(const std::string &name, ResolvedPath &found) {
  // The name as typed is tried before the one with ".exe" in each directory.
  std::vector<std::string> names = {name};
  if (!HasExtension(name)) names.push_back(name + ".exe");
  std::vector<std::string> dirs;
  if (HasPath(name)) {
    dirs.push_back("");
  } else {
    if (std::optional<std::string> own = LinuxPathToWindowsName(ProcessProgramLinuxDirectory())) dirs.push_back(*own);
    for (const std::string &dir : PathDirectories()) dirs.push_back(dir);
  }
  // Files that may not run are passed over here, so one early in PATH does not hide a program
  // further on. Only when nothing can run does a second search, which accepts every regular file,
  // choose the error.
  if (SearchFile(dirs, names, IsExecutable, found)) return true;
  // Tell a file that exists but may not run from one that does not exist.
  ResolvedPath any;
  SetLastError(SearchFile(dirs, names, [](const ResolvedPath &) { return true; }, any) ? ERROR_ACCESS_DENIED
                                                                                        : ERROR_FILE_NOT_FOUND);
  return false;
}

struct SpawnRequest {
  std::string program;                  // Linux path
  std::vector<std::string> arguments;   // code page 1252
  std::string directory;                // Linux path, empty for ours
  std::vector<std::string> environment; // UTF-8 "NAME=value"; empty for ours
  // Kept apart from the list because a caller may hand over a block without entries; the child
  // then gets an empty environment and not ours.
  bool ownEnvironment = true;
  // A value of -1 leaves the child with our descriptor of that number.
  int stdHandles[3] = {-1, -1, -1};
};

BOOL Spawn(const SpawnRequest &request, LPPROCESS_INFORMATION info) {
  ReapOrphans();
  std::vector<std::string> utf8Args;
  for (const std::string &arg : request.arguments) utf8Args.push_back(AnsiToUtf8(arg));
  // The pointers are taken only after utf8Args is complete: adding a string can move the earlier
  // ones and leave their pointers dangling. The null at the end is how the child's argument list
  // is known to stop.
  std::vector<char *> argv;
  for (std::string &arg : utf8Args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> envCopy = request.environment;
  std::vector<char *> envp;
  for (std::string &entry : envCopy) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Applies in the child only, so our own current directory is untouched.
  if (!request.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, request.directory.c_str());
  for (int i = 0; i < 3; ++i)
    if (request.stdHandles[i] >= 0) posix_spawn_file_actions_adddup2(&actions, request.stdHandles[i], i);
  pid_t pid;
  int error = posix_spawn(&pid, request.program.c_str(), &actions, nullptr, argv.data(),
                          request.ownEnvironment ? environ : envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error instead of setting errno. ENOEXEC means the file may be executed
  // but is in no format the kernel can run.
  if (error != 0) return ProcessFail(error == ENOEXEC ? ERROR_BAD_EXE_FORMAT : Win32ErrorFromErrno(error));

  // The pid cannot have been reused yet, even if the child is already dead, because nobody has
  // collected it.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    // Saved first, because kill and waitpid may change errno. A child that cannot be watched is
    // ended and collected at once.
    DWORD failure = Win32ErrorFromErrno(errno);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return ProcessFail(failure);
  }
  auto process = std::make_shared<ProcessObject>(pid, pidfd);
  HANDLE processHandle = InsertKernelObject(process);
  if (!processHandle) return FALSE;
  HANDLE threadHandle = InsertKernelObject(std::make_shared<ThreadObject>(process));
  if (!threadHandle) {
    CloseHandle(processHandle);
    return FALSE;
  }
  info->hProcess = processHandle;
  info->hThread = threadHandle;
  info->dwProcessId = static_cast<DWORD>(pid);
  // On Linux the id of a process's first thread equals the pid.
  info->dwThreadId = static_cast<DWORD>(pid);
  return TRUE;
}

// A Windows directory name for the child, as a Linux path.
bool ChildDirectory(LPCSTR name, std::string &linuxPath) {
  // linuxPath stays empty, which Spawn takes as keeping the current directory.
  if (!name) return true;
  ResolvedPath path;
  if (!ResolvePath(name, path)) return false;
  if (path.full.kind != PathKind::File || !path.isDirectory) {
    SetLastError(ERROR_DIRECTORY);
    return false;
  }
  linuxPath = path.linuxPath;
  return true;
}

std::shared_ptr<ProcessObject> FindProcess(HANDLE handle) {
  return FindKernelObjectOf<ProcessObject>(handle, KernelObjectKind::Process);
}

}  // namespace


// ---- CreateProcessA ----
BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL, DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                    LPSTARTUPINFOA lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation) {
  if (dwCreationFlags & (CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT)) return ProcessFail(ERROR_NOT_SUPPORTED);
  if (!lpProcessInformation || (!lpApplicationName && !lpCommandLine)) return ProcessFail(ERROR_INVALID_PARAMETER);
  SpawnRequest request;
  // The command line supplies the child's arguments, the first included, even when
  // lpApplicationName chooses the program.
  request.arguments = SplitCommandLine(lpCommandLine ? lpCommandLine : lpApplicationName);
  if (request.arguments.empty() || request.arguments[0].empty()) return ProcessFail(ERROR_FILE_NOT_FOUND);
  ResolvedPath program;
  if (lpApplicationName) {
    // The program is named exactly: no search.
    if (!ResolvePath(lpApplicationName, program)) return FALSE;
    if (program.full.kind != PathKind::File || !program.exists || program.isDirectory)
      return ProcessFail(program.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    if (!IsExecutable(program)) return ProcessFail(ERROR_ACCESS_DENIED);
  } else if (!FindProgram(request.arguments[0], program)) {
    return FALSE;
  }
  request.program = program.linuxPath;
  if (!ChildDirectory(lpCurrentDirectory, request.directory)) return FALSE;
  if (lpEnvironment) {
    request.ownEnvironment = false;
    // The block is a row of null-ended strings closed by an empty one. For "A=1\0B=2\0\0" the
    // pointer moves on by 4 twice and then meets the empty string.
    for (const char *entry = static_cast<const char *>(lpEnvironment); *entry; entry += strlen(entry) + 1)
      request.environment.push_back(AnsiToUtf8(entry));
  }
  // Held until the child has its copies of the descriptors.
  std::shared_ptr<KernelObject> stdObjects[3];
  if (lpStartupInfo && (lpStartupInfo->dwFlags & STARTF_USESTDHANDLES)) {
    HANDLE handles[3] = {lpStartupInfo->hStdInput, lpStartupInfo->hStdOutput, lpStartupInfo->hStdError};
    for (int i = 0; i < 3; ++i) {
      stdObjects[i] = FindKernelObject(handles[i]);
      // All three handles must have a descriptor, even if the child will use only one of them.
      if (!stdObjects[i] || stdObjects[i]->NativeDescriptor() < 0) return ProcessFail(ERROR_INVALID_HANDLE);
      request.stdHandles[i] = stdObjects[i]->NativeDescriptor();
    }
  }
  return Spawn(request, lpProcessInformation);
}

// The arguments go to the child without any splitting or quoting, and the program is looked for as
// for a command line without an application name.
BOOL StartProcess(const std::vector<std::string> &arguments, LPCSTR lpCurrentDirectory,
                  LPPROCESS_INFORMATION lpProcessInformation) {
  if (arguments.empty() || !lpProcessInformation) return ProcessFail(ERROR_INVALID_PARAMETER);
  SpawnRequest request;
  request.arguments = arguments;
  ResolvedPath program;
  if (!FindProgram(arguments[0], program)) return FALSE;
  request.program = program.linuxPath;
  if (!ChildDirectory(lpCurrentDirectory, request.directory)) return FALSE;
  return Spawn(request, lpProcessInformation);
}

// ---- GetExitCodeProcess ----
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  std::shared_ptr<ProcessObject> process = FindProcess(hProcess);
  if (!process) return FALSE;
  *lpExitCode = process->ExitCode();
  return TRUE;
}

// ---- TerminateProcess ----
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode) {
  std::shared_ptr<ProcessObject> process = FindProcess(hProcess);
  if (!process) return FALSE;
  // Covers both a child that had already ended and a signal that could not be sent.
  if (!process->Terminate(uExitCode)) return ProcessFail(ERROR_ACCESS_DENIED);
  return TRUE;
}

// ---- SearchPathA ----
DWORD SearchPathA(LPCSTR lpPath, LPCSTR lpFileName, LPCSTR lpExtension, DWORD nBufferLength, LPSTR lpBuffer,
                  LPSTR *lpFilePart) {
  if (!lpFileName || !*lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string name(lpFileName);
  if (lpExtension && !HasExtension(name)) name += lpExtension;
  std::vector<std::string> dirs;
  if (HasPath(name)) {
    dirs.push_back("");
  } else if (lpPath) {
    std::string_view rest(lpPath);
    while (!rest.empty()) {
      size_t semi = rest.find(';');
      // Empty entries are skipped: "C:\a;;D:\b" yields C:\a and D:\b.
      if (semi != 0) dirs.emplace_back(rest.substr(0, semi));
      rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    }
  } else {
    if (std::optional<std::string> own = LinuxPathToWindowsName(ProcessProgramLinuxDirectory())) dirs.push_back(*own);
    // The current directory is searched here, unlike in FindProgram, as the result is only a name
    // and nothing is started.
    dirs.push_back(".");
    if (std::optional<std::string> windows = LinuxPathToWindowsName(SettingsDirectory())) dirs.push_back(*windows);
    for (const std::string &dir : PathDirectories()) dirs.push_back(dir);
  }
  ResolvedPath found;
  if (!SearchFile(dirs, {name}, [](const ResolvedPath &) { return true; }, found)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  // The name as it is on disk.
  std::string text = found.full.text;
  // The full name carries the last component as it was typed, so that part is replaced by the one
  // on disk: D:\lib\helper.dll becomes D:\lib\Helper.DLL.
  text = text.substr(0, text.find_last_of('\\') + 1) + Utf8ToAnsi(found.linuxName);
  DWORD result = ReturnString(text, lpBuffer, nBufferLength);
  // A result below the buffer size means that the text was copied. Otherwise the buffer does not
  // hold it, and the caller's pointer is left alone.
  if (lpFilePart && result < nBufferLength) *lpFilePart = lpBuffer + text.find_last_of('\\') + 1;
  return result;
}
