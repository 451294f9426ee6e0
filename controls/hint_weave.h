// Every help request of the program goes through one object. It prefers the
// help-index library "HNTWVE32.DLL" beside the program, which looks topics
// up across help files through the index "VELMO.HDX", and falls back to the
// window layer's help call when that library is missing or refuses its
// index. No such library ships with the program, so the fallback serves.
#pragma once

#include "platform/win32/types.h"
#include "platform/win32/user/user_types.h"

// The help-index library's own commands: open and close its index, and the
// lookups its callers pass through.
constexpr UINT kHintWeaveOpenIndex = 4097;
constexpr UINT kHintWeaveCloseIndex = 4098;
constexpr UINT kHintWeaveFirstCommand = 4097;
constexpr UINT kHintWeaveLastCommand = 4103;

class CHintWeave {
 public:
  using EntryPoint = int (*)(HWND window, const char *path, UINT command, ULONG_PTR data);
  static constexpr const char *kLibraryName = "HNTWVE32.DLL";
  static constexpr const char *kEntryName = "HINTWEAVEAPI";
  static constexpr const char *kIndexName = "VELMO.HDX";

  CHintWeave() = default;
  // Closes the index the library accepted and frees the library.
  ~CHintWeave();
  CHintWeave(const CHintWeave &) = delete;
  CHintWeave &operator=(const CHintWeave &) = delete;

  // Shows help for the request on the program's help file; what the help
  // call answered, 0 when nothing was done. Data 0 does nothing; without a
  // help file name the user is told so. The library is loaded on the first
  // request, once a run.
  int Help(UINT command, ULONG_PTR data);

  bool Tried() const { return m_tried != 0; }
  bool Disabled() const { return m_disabled != 0; }

 private:
  void Load();

  HMODULE m_module = nullptr;
  EntryPoint m_entry = nullptr;
  int32_t m_disabled = 0;
  int32_t m_tried = 0;
  HWND m_frame = nullptr;
};

// The program's one help object.
CHintWeave &HintWeave();

// Sends the run time's help requests on the program's help file through the
// help object.
void InstallHintWeave();
