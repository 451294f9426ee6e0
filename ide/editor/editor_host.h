// The editor-kernel host: the one object, alive from start-up to shutdown,
// that owns what every code-editor window shares: the edit kernel's
// interface record, the keyboard-macro engine with its key maps, the editor
// settings read from the settings file with the colour table, the character
// callbacks the kernel uses and the view that has the keyboard focus. Every
// editor window keeps a pointer to the host's settings record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ide/editor/kernel/command_registration.h"
#include "ide/editor/kernel/editor_commands.h"
#include "ide/editor/kernel/keyboard_frame.h"
#include "ide/editor/kernel/scriv_edit_window.h"
#include "ide/editor/kernel/service_registry.h"
#include "platform/win32/user/accelerator.h"

namespace editor {

using edit_kernel::EditorSettings;

// Key-map resources of the two sets.
constexpr uint16_t kKeyMapResources[2] = {966, 967};
constexpr uint32_t kOptionsDialogMask = 0x6F7F6;

class CScrivGlobal;

// A window's font object takes a font description ("Courier New, 10") through
// its interface 17. The font objects live on a floor this one may not use, so
// the floor that owns them installs the operation at start-up; until then no
// view's font can be set this way.
using FontDescriptionSetter = void (*)(void *fontInterface, const char *description);
void SetFontDescriptionSetter(FontDescriptionSetter setter);

// The keyboard frame's and the macro engine's callbacks into the host.
edit_kernel::macro_engine::HostContext *HostGetContext(void *host);
void HostReleaseContext(bool handled, void *host, edit_kernel::macro_engine::HostContext *context);
bool HostRunBinding(bool testOnly, uintptr_t data, uint32_t key, edit_kernel::macro_engine::HostContext *context);

// The keyboard part: whether the keyboard-macro engine loaded.
class CScrivKeyboard {
 protected:
  CScrivKeyboard();
  ~CScrivKeyboard();
  uint8_t loaded_ = 0;
};

class CScrivGlobal final : public CScrivKeyboard, public edit_kernel::EditorCommandHost {
 public:
  CScrivGlobal();
  ~CScrivGlobal();
  CScrivGlobal(const CScrivGlobal &) = delete;
  CScrivGlobal &operator=(const CScrivGlobal &) = delete;

  // The kernel, the colouring syntaxes, the keyboard frame and the command
  // table; false at the first step that fails.
  bool Start();

  // Settings operations.
  void LoadColorScheme(int scheme, EditorSettings &target) const;
  void ApplyColorScheme(int scheme, const EditorSettings &source);
  void ApplyEditorOptions(int keyMapSet, uint32_t bits, int16_t rightMargin, const char *tabStops,
                          int16_t indentSize, const char *undoLimit, int32_t mouseDelay);
  void ApplyEditSpeedSetting(int keyMapSet);
  void SetCursorShapes(bool on);
  static int GetLineLengthSetting();
  void SetLineLengthSetting(int length);
  static uint32_t GetDefaultOptionFlags(int keyMapSet) { return keyMapSet == 1 ? 0x2E0A6 : 0x2E4A6; }
  static uint32_t GetOptionsDialogMask() { return kOptionsDialogMask; }
  uint32_t ComputeOptionFlags() const;
  void ApplyHostSettingsToWindow(edit_kernel::CScrivEditWindow &window) const;
  static std::string GetClipboardFormatName();
  bool ReloadKeyMaps();
  // Hands the description to the font object of every open view's window;
  // answers how many took it (none while no setter is installed).
  int SetFontOfAllViews(const char *description);
  // The same for one view; false without a setter or a font object.
  bool SetFontOfView(edit_kernel::CScrivEditWindow &view, const char *description);

  // The views: the one with the focus, and every open one.
  void SetActiveView(edit_kernel::CScrivEditWindow *view) { activeView_ = view; }
  edit_kernel::CScrivEditWindow *ActiveView() const { return activeView_; }
  void AddView(edit_kernel::CScrivEditWindow *view) { views_.push_back(view); }
  void RemoveView(edit_kernel::CScrivEditWindow *view);

  // The main frame, which the frame and quit commands go to.
  void SetMainFrame(HWND frame) { mainFrame_ = frame; }

  EditorSettings settings;
  int32_t ColorScheme() const { return colorScheme_; }
  int32_t KeyMapSet() const { return keyMapSet_; }
  int LineLength() const { return lineLength_; }
  bool KeyboardLoaded() const { return loaded_ != 0; }
  edit_kernel::IDEKBDFrameAPIImpl *Frame() const;
  int16_t RightMargin() const { return rightMargin_; }
  bool RightMarginShown() const { return rightMarginShown_ != 0; }
  const uint8_t *CursorShapes() const { return cursorShapes_; }

  // EditorCommandHost: the commands of the key maps reach the active view.
  edit_kernel::IDEEditAPI *FocusedApi() override;
  edit_kernel::KernelView *FocusedView() override;
  bool TakePlaybackUndoBracket() override;
  bool PlaybackRunning() override;
  void SendToFocusedWindow(uint32_t message, uint32_t wParam) override;
  void SendCommand(uint16_t id) override;
  void PostCommand(uint32_t message, uint32_t wParam) override;
  void RemoveWaitingMessages() override;
  void ToggleInsertIndicator() override { insertIndicator_ = !insertIndicator_; }
  int16_t IndentSize() override { return indentSize_; }
  void ToggleSearchOption(edit_kernel::SearchOption option) override;
  bool AppendNextCut() override { return appendNextCut_; }
  void SetAppendNextCut(bool append) override { appendNextCut_ = append; }
  void MessageBeep() override;
  void RepaintEditor() override;
  // The next key is typed as it is (a control character too), read
  // through a one-shot map over every other map.
  void ReadLiteralKey(edit_kernel::MacroState &state) override;
  void EndOfKey() override;

 private:
  friend edit_kernel::macro_engine::HostContext *HostGetContext(void *host);
  friend void HostReleaseContext(bool handled, void *host, edit_kernel::macro_engine::HostContext *context);
  friend bool HostRunBinding(bool testOnly, uintptr_t data, uint32_t key,
                             edit_kernel::macro_engine::HostContext *context);
  void RegisterDefaultKeyHandlers();

  // Display settings.
  uint8_t autoColours_ = 1;
  uint8_t rightMarginShown_ = 1;
  uint32_t rightMarginColour_ = 0x808080;
  uint8_t zeroBytes_[2] = {0, 0};
  uint8_t scrivCursors_ = 1;
  uint8_t oneBytes_[2] = {1, 1};
  int16_t rightMargin_ = 80;
  int16_t indentSize_ = 3;
  uint8_t cursorShapes_[8] = {1, 2, 2, 2, 4, 3, 3, 3};
  uint8_t smartTabs_ = 0;
  edit_kernel::CScrivEditWindow *activeView_ = nullptr;
  edit_kernel::ApiPtr<edit_kernel::IDEKBDFrameAPI, edit_kernel::kServiceKeyboardFrame> frame_;
  int32_t colorScheme_ = 0;
  int32_t keyMapSet_ = 0;
  int lineLength_ = 300;
  bool appendNextCut_ = false;
  bool insertIndicator_ = true;
  bool playbackBracketSent_ = false;
  HWND mainFrame_ = nullptr;
  std::vector<edit_kernel::CScrivEditWindow *> views_;
  edit_kernel::macro_engine::KeyMap literalMap_{};
};

// The process's host; null before StartEditorHost and after StopEditorHost.
CScrivGlobal *EditorHost();
// Makes the host and starts it; false when the key maps or the kernel
// refused (the host stays in place either way).
bool StartEditorHost();
void StopEditorHost();

// Menu key texts of a document template: the accelerator table of the
// template's resource id + offset, written after the menu items' texts.
void UpdateMenuKeyTexts(UINT templateId, HMENU menu, int offset, std::vector<ACCEL> &accelerators);
// The item text cut at its last tab, then a tab and the accelerator's keys.
std::string AppendAcceleratorKeyText(const std::string &itemText, const ACCEL &accelerator);

}  // namespace editor
