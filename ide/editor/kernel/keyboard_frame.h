// The keyboard-emulation frame and its children. Every key message of an
// editor window goes to the frame, which turns it into one 32-bit key code,
// looks the code up in the macro engine's key maps and runs what is bound to
// it; it also records keys for play-back and writes the keys of menu
// commands into menu texts. A child per editor window keeps the window's key
// map on the engine's stack while the window has the focus. The frame is
// service 11 (version 1.2), the child service 12 (version 1.1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ide/editor/kernel/key_macro_engine.h"
#include "platform/win32/user/user_types.h"

namespace edit_kernel {

constexpr uint32_t kKeyboardFrameVersion = 0x01020000;
constexpr uint32_t kKeyboardChildVersion = 0x01010000;
constexpr int kMaxRecordedKeys = 512;

// The texts of key names, in this order; an empty or null text is not written.
enum KeyNameText : int {
  kKeyNameShift, kKeyNameCtrl, kKeyNameAlt, kKeyNameEnter, kKeyNameBackspace, kKeyNameCode7,
  kKeyNameHome, kKeyNameEnd, kKeyNamePageUp, kKeyNamePageDown, kKeyNameLeft, kKeyNameRight,
  kKeyNameUp, kKeyNameDown, kKeyNameInsert, kKeyNameDelete, kKeyNameKeypadStar, kKeyNameKeypadMinus,
  kKeyNameKeypadPlus, kKeyNameEscape, kKeyNameSpace, kKeyNameSeparator, kKeyNameTextCount
};

struct KeyNameTexts {
  const char *texts[kKeyNameTextCount];
};

using HostGetContext = macro_engine::HostContext *(*)(void *hostData);
using HostReleaseContext = void (*)(bool handled, void *hostData, macro_engine::HostContext *context);

// Loads resource 966 ("BINARY") of the module and starts the engine over it;
// 1 when it did, 0 when the resource is missing or the engine refused.
int LoadKeyMacroEngine(HINSTANCE module, const macro_engine::KeyMacroHostOps *host, const KeyNameTexts *names);
void ShutdownKeyMacroEngine();
// The engine of the frames; null before LoadKeyMacroEngine.
macro_engine::KeyMacroEngine *KeyMacroEngineInUse();

class IDEKBDChildAPIImpl;

class IDEKBDFrameAPI {
 public:
  virtual void SetHost(void *hostData, HostReleaseContext releaseContext, HostGetContext getContext) = 0;
  virtual bool ExecuteKey(bool testOnly, uint32_t key) = 0;
  // message: WM_KEYDOWN, WM_SYSKEYDOWN, or 0 with the key code given as
  // flagsHigh * 0x10000 + repeatCount. ansiMode keeps characters in the
  // Windows character set; otherwise they are converted to the internal one.
  virtual bool TranslateKey(bool ansiMode, uint16_t flagsHigh, uint16_t repeatCount, uint32_t virtualKey,
                            uint32_t message) = 0;
  virtual void AppendKeyNamesToMenu(HMENU menu) = 0;

 protected:
  ~IDEKBDFrameAPI() = default;
};

class IDEKBDFrameAPIImpl final : public IDEKBDFrameAPI {
 public:
  IDEKBDFrameAPIImpl();
  ~IDEKBDFrameAPIImpl();
  IDEKBDFrameAPIImpl(const IDEKBDFrameAPIImpl &) = delete;
  IDEKBDFrameAPIImpl &operator=(const IDEKBDFrameAPIImpl &) = delete;

  void SetHost(void *hostData, HostReleaseContext releaseContext, HostGetContext getContext) override;
  bool ExecuteKey(bool testOnly, uint32_t key) override;
  bool TranslateKey(bool ansiMode, uint16_t flagsHigh, uint16_t repeatCount, uint32_t virtualKey,
                    uint32_t message) override;
  void AppendKeyNamesToMenu(HMENU menu) override;
  // "\t " and the names of the keys of a menu command and " ", or "".
  void GetKeyText(uint16_t commandId, std::string &buffer);
  // Cuts an earlier key text off the item text, then appends the keys.
  void AppendKeyText(uint16_t commandId, std::string &text);
  bool ProcessKey(macro_engine::HostContext *context, uint32_t key, bool testOnly);

  // Recording and play-back, driven by the host's commands.
  void BeginRecording();
  void EndRecording();
  void PlayBack();
  bool Recording() const { return recording_; }
  bool PlayingBack() const { return playingBack_; }
  bool UndoGroupOpen() const { return undoGroupOpen_; }
  // A view that gains or loses the focus during play-back closes the group.
  void SetUndoGroupOpen(bool open) { undoGroupOpen_ = open; }
  int RecordedCount() const { return recordedCount_; }

  // What the host writes while a binding runs.
  void SetMacroState(macro_engine::MacroState *state) { macroState_ = state; }
  macro_engine::MacroState *MacroState() const { return macroState_; }

  void SetShowKeys(bool show) { showKeys_ = show; }
  void SetAltLetterIsVirtual(bool on) { altLetterVirtual_ = on; }

  macro_engine::KeyMacroEngine *Engine() const { return engine_; }
  IDEKBDChildAPIImpl *FocusChild() const { return focusChild_; }

 private:
  friend class IDEKBDChildAPIImpl;
  friend int LoadKeyMacroEngine(HINSTANCE, const macro_engine::KeyMacroHostOps *, const KeyNameTexts *);
  friend void ShutdownKeyMacroEngine();
  bool Peek(MSG &message, UINT number, bool remove);
  bool RunKeyCode(uint32_t code, uint16_t repeatCount);
  std::string KeyName(uint32_t key) const;

  HWND focusWindow_ = nullptr;
  IDEKBDChildAPIImpl *focusChild_ = nullptr;
  macro_engine::KeyMacroEngine *engine_;
  macro_engine::MacroState *macroState_ = nullptr;
  bool recording_ = false;
  bool playingBack_ = false;
  int16_t recordedCount_ = 0;
  uint32_t *recorded_ = nullptr;  // kMaxRecordedKeys codes, from the C run-time heap
  bool undoGroupOpen_ = false;
  bool showKeys_ = true;
  bool altLetterVirtual_ = true;
  HostGetContext getContext_ = nullptr;
  HostReleaseContext releaseContext_ = nullptr;
  void *hostData_ = nullptr;
};

class IDEKBDChildAPI {
 public:
  virtual void KillFocus() = 0;
  virtual bool ProcessKey(uint16_t flagsHigh, uint16_t repeatCount, uint32_t virtualKey, uint32_t message) = 0;
  virtual void SetFocus(HWND window) = 0;
  virtual void Activate() = 0;
  virtual void AppendKeyNamesToMenu(HMENU menu) = 0;
  virtual void InitChild(const char *keyMapName) = 0;
  virtual void RestoreKeyMaps() = 0;

 protected:
  ~IDEKBDChildAPI() = default;
};

class IDEKBDChildAPIImpl final : public IDEKBDChildAPI {
 public:
  IDEKBDChildAPIImpl() = default;
  ~IDEKBDChildAPIImpl();
  IDEKBDChildAPIImpl(const IDEKBDChildAPIImpl &) = delete;
  IDEKBDChildAPIImpl &operator=(const IDEKBDChildAPIImpl &) = delete;

  void KillFocus() override;
  bool ProcessKey(uint16_t flagsHigh, uint16_t repeatCount, uint32_t virtualKey, uint32_t message) override;
  void SetFocus(HWND window) override;
  void Activate() override;
  void AppendKeyNamesToMenu(HMENU menu) override;
  void InitChild(const char *keyMapName) override;
  void RestoreKeyMaps() override;

  bool Active() const { return active_; }
  bool Focused() const { return focused_; }

 private:
  using SetAsideMaps = std::vector<macro_engine::KeyMap *>;
  macro_engine::KeyMacroEngine *Engine() const { return frame_ ? frame_->engine_ : nullptr; }

  IDEKBDFrameAPIImpl *frame_ = nullptr;
  const char *keyMapName_ = nullptr;
  bool active_ = false;
  bool focused_ = false;
  SetAsideMaps *setAside_ = nullptr;
  bool *destroyed_ = nullptr;
};

}  // namespace edit_kernel
