// The keyboard frame: key messages to key codes, lookup and recording, menu
// key texts; the children that keep their window's key map on the stack; and
// the providers of services 11 and 12.
#include "ide/editor/kernel/keyboard_frame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "foundation/locale.h"
#include "ide/editor/kernel/service_registry.h"
#include "ide/editor/kernel/keymap_image.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/nls/ansi_text.h"
#include "platform/win32/user/keyboard_state.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/messages.h"

namespace edit_kernel {

using macro_engine::HostContext;
using macro_engine::KeyBinding;
using macro_engine::KeyMacroEngine;
using macro_engine::KeyMacroHostOps;
using macro_engine::KeyMap;
using macro_engine::KeyAlt;
using macro_engine::KeyCtrl;
using macro_engine::KeyExtended;
using macro_engine::KeyShift;
using macro_engine::KeyVirtual;
using macro_engine::kKeyMacroEngineVersion;

namespace {

KeyMacroEngine *theEngine = nullptr;
// Only the text pointers are copied here, not the characters, so the strings passed to
// LoadKeyMacroEngine must stay alive as long as key names are written.
KeyNameTexts theKeyNames{};
// The frame constructed last, which InitChild binds new children to. When that frame is destroyed
// this becomes null; an older live frame does not take its place.
IDEKBDFrameAPIImpl *currentFrame = nullptr;
// Every live frame, so that an engine shut down is forgotten by all of them.
std::vector<IDEKBDFrameAPIImpl *> liveFrames;

constexpr uint32_t kKeyMapResource = 966;
// These three codes have a zero low word, because a modifier pressed alone carries no key.
constexpr uint32_t kShiftAlone = 0xC00000;
constexpr uint32_t kCtrlAlone = 0x900000;
constexpr uint32_t kAltAlone = 0xA00000;

enum class KeyKind { Ignored, Modifier, Extended, Virtual, Character };

// The order of the tests matters: Character is what remains, so letters, digits, keypad digits
// (0x60-0x69) and punctuation end there. Navigation keys are Extended so that TranslateKey adds
// the KeyExtended bit to their codes.
KeyKind KindOfKey(uint32_t key) {
  if ((key >= 1 && key <= 4) || key == 0x13 || key == 0x14 || key == 0x90 || key == 0x91) return KeyKind::Ignored;
  if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) return KeyKind::Modifier;
  if (key == VK_INSERT || key == VK_DELETE || (key >= 0x21 && key <= 0x28)) return KeyKind::Extended;
  if (key == VK_BACK || key == VK_TAB || key == 0x0C || key == VK_RETURN || key == VK_ESCAPE || key == VK_SPACE ||
      (key >= 0x29 && key <= 0x2C) || key == 0x2F || (key >= 0x6A && key <= 0x87))
    return KeyKind::Virtual;
  return KeyKind::Character;
}

// The character a punctuation key stands for with Ctrl or Alt down.
uint32_t PunctuationOfKey(uint32_t key) {
  // Each string is indexed by the distance from the first key of its range: 0xBC - 0xBA = 2 gives
  // ','. A result of 0 means that the key is no punctuation key and the caller keeps the virtual
  // key.
  static const char kLow[] = ";=,-./`";   // 0xBA-0xC0
  static const char kHigh[] = "[\\]'";     // 0xDB-0xDE
  if (key >= 0xBA && key <= 0xC0) return static_cast<uint8_t>(kLow[key - 0xBA]);
  if (key >= 0xDB && key <= 0xDE) return static_cast<uint8_t>(kHigh[key - 0xDB]);
  return 0;
}

// A null text becomes an empty one, so the callers can append the result without a test.
const char *NameText(int index) {
  const char *text = theKeyNames.texts[index];
  return text ? text : "";
}

void ProvideFrame(void *, void *record) {
  ApiRequest *request = ApiRequestOf(record);
  if (!request->acquire) {
    // The pointer goes back through the interface type it was stored as and then to the
    // implementation, since the interface has no public or virtual destructor to delete through.
    delete static_cast<IDEKBDFrameAPIImpl *>(static_cast<IDEKBDFrameAPI *>(request->interface));
  } else if (SameServiceVersion(request->version, kKeyboardFrameVersion)) {
    request->interface = static_cast<IDEKBDFrameAPI *>(new IDEKBDFrameAPIImpl);
  }
}

void ProvideChild(void *, void *record) {
  ApiRequest *request = ApiRequestOf(record);
  if (!request->acquire) {
    delete static_cast<IDEKBDChildAPIImpl *>(static_cast<IDEKBDChildAPI *>(request->interface));
  } else if (SameServiceVersion(request->version, kKeyboardChildVersion)) {
    request->interface = static_cast<IDEKBDChildAPI *>(new IDEKBDChildAPIImpl);
  }
}

// The providers are defined after the engine pointer and the frame list, so those are initialized
// before them.
const StaticApiRegister frameProvider(kServiceKeyboardFrame, ProvideFrame, nullptr);
const StaticApiRegister childProvider(kServiceKeyboardChild, ProvideChild, nullptr);

}  // namespace

// ---- the loader ---------------------------------------------------------------

int LoadKeyMacroEngine(HINSTANCE module, const KeyMacroHostOps *host, const KeyNameTexts *names) {
  theKeyNames = names ? *names : KeyNameTexts{};
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(kKeyMapResource), "BINARY");
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const auto *image = static_cast<const uint8_t *>(loaded ? LockResource(loaded) : nullptr);
  // The engine keeps the image unparsed: it must hold at least its own size.
  if (!image || SizeofResource(module, found) < 2 || ReadImageWord(image) > SizeofResource(module, found)) return 0;
  KeyMacroEngine *engine = INITKBDMAC(image, host, kKeyMacroEngineVersion);
  if (!engine) return 0;
  // The old engine is shut down only after the new one has started, so a failed load leaves it in
  // use. The shutdown clears theEngine and the frames' pointers, so the new engine is stored after
  // it.
  ShutdownKeyMacroEngine();
  theEngine = engine;
  for (IDEKBDFrameAPIImpl *frame : liveFrames) frame->engine_ = engine;
  return 1;
}

void ShutdownKeyMacroEngine() {
  // Calling this with no engine is harmless. Children keep no engine pointer of their own but read
  // the frame's, so clearing the frames covers them too.
  if (theEngine) theEngine->Shutdown(theEngine);
  theEngine = nullptr;
  for (IDEKBDFrameAPIImpl *frame : liveFrames) frame->engine_ = nullptr;
}

KeyMacroEngine *KeyMacroEngineInUse() { return theEngine; }

// ---- the frame ------------------------------------------------------------------

IDEKBDFrameAPIImpl::IDEKBDFrameAPIImpl() : engine_(theEngine) {
  // A frame made before the engine is loaded starts with a null engine and gets it later through
  // liveFrames.
  currentFrame = this;
  liveFrames.push_back(this);
}

IDEKBDFrameAPIImpl::~IDEKBDFrameAPIImpl() {
  // The buffer comes from calloc in BeginRecording, so free releases it; null is allowed when
  // nothing was ever recorded. Children read their frame when they are destroyed, so a frame must
  // outlive the children bound to it.
  std::free(recorded_);
  if (currentFrame == this) currentFrame = nullptr;
  liveFrames.erase(std::remove(liveFrames.begin(), liveFrames.end(), this), liveFrames.end());
}

void IDEKBDFrameAPIImpl::SetHost(void *hostData, HostReleaseContext releaseContext, HostGetContext getContext) {
  hostData_ = hostData;
  releaseContext_ = releaseContext;
  getContext_ = getContext;
}

// False means that no binding was found or that its handler declined the key, which lets a child's
// ProcessKey try again with one key map fewer.
bool IDEKBDFrameAPIImpl::ProcessKey(HostContext *context, uint32_t key, bool testOnly) {
  if (!engine_) return false;
  KeyBinding *binding = engine_->FindBinding(key, engine_);
  if (!binding) return false;
  // The state is taken before the handler runs and tested again afterwards, so neither the key
  // that starts a recording nor the key that ends it is recorded. Handled keys after the 512th
  // still run but are not stored.
  bool wasRecording = recording_;
  bool handled = binding->handler && binding->handler(testOnly, binding->data, key, context);
  if (!testOnly && handled && wasRecording && recording_ && recordedCount_ < kMaxRecordedKeys && recorded_)
    recorded_[recordedCount_++] = key;
  return handled;
}

bool IDEKBDFrameAPIImpl::ExecuteKey(bool testOnly, uint32_t key) {
  if (!getContext_) return false;
  HostContext *context = getContext_(hostData_);
  bool handled = ProcessKey(context, key, testOnly);
  if (releaseContext_) releaseContext_(true, hostData_, context);
  return handled;
}

bool IDEKBDFrameAPIImpl::RunKeyCode(uint32_t code, uint16_t repeatCount) {
  if (!getContext_) return false;
  HostContext *context = getContext_(hostData_);
  bool handled = false;
  // The result is that of the last repetition. A repeat count of 0 runs nothing and returns false,
  // though the context is still fetched and released.
  for (uint16_t i = 0; i < repeatCount; ++i) handled = ProcessKey(context, code, false);
  if (releaseContext_) releaseContext_(handled, hostData_, context);
  return handled;
}

bool IDEKBDFrameAPIImpl::Peek(MSG &message, UINT number, bool remove) {
  const KeyMacroHostOps *host = engine_ ? engine_->host : nullptr;
  if (!host || !host->peekMessage) return false;
  // The same number serves as both ends of the message range, so only that one message of the
  // focus window can match.
  return host->peekMessage(remove, number, number, focusWindow_, &message);
}

bool IDEKBDFrameAPIImpl::TranslateKey(bool ansiMode, uint16_t flagsHigh, uint16_t repeatCount, uint32_t virtualKey,
                                      uint32_t message) {
  // Message 0 brings a finished key code in two halves, as PlayBack sends it: 0x00C0 and 0x0000
  // make 0x00C00000. The keyboard state and the message queue are not consulted, and the key runs
  // once.
  if (message == 0) {
    if (!getContext_) return false;
    HostContext *context = getContext_(hostData_);
    bool handled = ProcessKey(context, static_cast<uint32_t>(flagsHigh) << 16 | repeatCount, false);
    if (releaseContext_) releaseContext_(true, hostData_, context);
    return handled;
  }
  // GetKeyState sets the high bit of its 16-bit result while the key is down, which makes the
  // value negative.
  bool shift = GetKeyState(VK_SHIFT) < 0;
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  bool alt = GetKeyState(VK_MENU) < 0;
  uint32_t modifiers = (shift ? KeyShift : 0) | (ctrl ? KeyCtrl : 0) | (alt ? KeyAlt : 0);
  bool system = message == WM_SYSKEYDOWN;
  UINT characterMessage = system ? WM_SYSCHAR : WM_CHAR;
  UINT deadMessage = system ? WM_SYSDEADCHAR : WM_DEADCHAR;
  // The key message is rebuilt from its parts because TranslateMessage below needs a whole one.
  MSG keyMessage{};
  keyMessage.hwnd = focusWindow_;
  keyMessage.message = message;
  keyMessage.wParam = virtualKey;
  keyMessage.lParam = static_cast<LPARAM>(static_cast<uint32_t>(flagsHigh) << 16 | repeatCount);
  MSG waiting{};
  uint32_t code = 0;
  switch (KindOfKey(virtualKey)) {
    case KeyKind::Ignored:
      return false;
    case KeyKind::Modifier:
      code = virtualKey == VK_SHIFT ? kShiftAlone : virtualKey == VK_CONTROL ? kCtrlAlone : kAltAlone;
      break;
    case KeyKind::Extended:
    case KeyKind::Virtual:
      // A plain space whose character is already waiting counts as handled but leaves the message
      // in the queue, to arrive as typed text. For the other keys here the character is removed,
      // so that it does not arrive as well.
      if (virtualKey == VK_SPACE && !modifiers && Peek(waiting, characterMessage, false)) return true;
      Peek(waiting, characterMessage, true);
      // Escape keeps its character code 0x1B without KeyVirtual, the form KeyName looks for.
      // KeyExtended separates navigation keys from punctuation with the same low word: Insert and
      // Ctrl with '-' both have 0x2D.
      code = (virtualKey == VK_ESCAPE ? 0x1B : (virtualKey | KeyVirtual)) |
             (KindOfKey(virtualKey) == KeyKind::Extended ? KeyExtended : 0) | modifiers;
      break;
    case KeyKind::Character: {
      // A dead key only prepares the next character, so its message is taken and the key counts as
      // handled without running a binding.
      if (Peek(waiting, deadMessage, true)) return true;
      // TranslateMessage posts the character message that the next Peek takes. This also serves a
      // child's second attempt at the same key, when the first attempt has already removed the
      // character.
      if (!Peek(waiting, characterMessage, false)) TranslateMessage(&keyMessage);
      // The character message is taken in every case, so that a key read as
      // a virtual key does not also arrive later as a typed character.
      bool removed = Peek(waiting, characterMessage, true);
      int held = shift + ctrl + alt;
      // Three cases use the virtual key instead of the character: Alt while altLetterVirtual_ is
      // on, two or more modifiers, and no character message. Ctrl+A alone passes on to the
      // character path and gives code 0x01.
      if ((alt && altLetterVirtual_) || held >= 2 || !removed) {
        uint32_t low = virtualKey;
        // With Ctrl or Alt down, punctuation is coded by its character: key 0xBC becomes 0x2C,
        // ','. The code then fits KeyName, which writes the low byte as a character.
        if ((ctrl || alt) && PunctuationOfKey(virtualKey)) low = PunctuationOfKey(virtualKey);
        code = low | KeyVirtual | modifiers;
        break;
      }
      auto character = static_cast<char>(waiting.wParam & 0xFF);
      if (!ansiMode) character = LocaleWindowsToInternal(character);
      // The character message has its own repeat count, which replaces the one of the key message.
      repeatCount = static_cast<uint16_t>(waiting.lParam & 0xFFFF);
      if (system) {
        MSG keyUp{};
        Peek(keyUp, WM_SYSKEYUP, true);
        // Upper case makes this code agree with the virtual-key path, where letters have their
        // upper-case values: 'f' becomes 0x46 with KeyVirtual and KeyAlt either way.
        char upper = IsCharLowerA(character) ? static_cast<char>(CharToUpper(character)) : character;
        code = static_cast<uint8_t>(upper) | KeyVirtual | KeyAlt | (shift ? KeyShift : 0);
      } else {
        code = static_cast<uint8_t>(character);
      }
      break;
    }
  }
  return RunKeyCode(code, repeatCount);
}

// Codes with KeyVirtual get their modifier texts first and then a special name, F1 to F12, or the
// low byte as a character. Codes without it are plain or control characters.
std::string IDEKBDFrameAPIImpl::KeyName(uint32_t key) const {
  std::string name;
  uint32_t low = key & 0xFFFF;
  if (key & KeyVirtual) {
    if (key & KeyShift) name += NameText(kKeyNameShift);
    if (key & KeyCtrl) name += NameText(kKeyNameCtrl);
    if (key & KeyAlt) name += NameText(kKeyNameAlt);
    static const struct {
      uint32_t key;
      int text;
    } kSpecial[] = {{0x0D, kKeyNameEnter},
                    {0x08, kKeyNameBackspace},
                    {0x07, kKeyNameCode7},
                    {VK_HOME | KeyExtended, kKeyNameHome},
                    {VK_END | KeyExtended, kKeyNameEnd},
                    {VK_PRIOR | KeyExtended, kKeyNamePageUp},
                    {VK_NEXT | KeyExtended, kKeyNamePageDown},
                    {VK_LEFT | KeyExtended, kKeyNameLeft},
                    {VK_RIGHT | KeyExtended, kKeyNameRight},
                    {VK_UP | KeyExtended, kKeyNameUp},
                    {VK_DOWN | KeyExtended, kKeyNameDown},
                    {VK_INSERT | KeyExtended, kKeyNameInsert},
                    {VK_DELETE | KeyExtended, kKeyNameDelete},
                    {0x6A, kKeyNameKeypadStar},
                    {0x6D, kKeyNameKeypadMinus},
                    {0x6B, kKeyNameKeypadPlus},
                    {0x20, kKeyNameSpace}};
    // The KeyExtended bit takes part in the comparison, because Home without it would be 0x24, the
    // character '$'.
    for (const auto &special : kSpecial)
      if ((low | (key & KeyExtended)) == special.key) return name + NameText(special.text);
    // For example, 0x74 - 0x70 + 1 gives F5.
    if (low >= VK_F1 && low <= VK_F12) return name + "F" + std::to_string(low - VK_F1 + 1);
    return name + static_cast<char>(low & 0xFF);
  }
  // Escape must be tested before the control characters, or 0x1B would be written as Ctrl with
  // '['.
  if (low == 0x1B) return NameText(kKeyNameEscape);
  if (low == 0x20) return NameText(kKeyNameSpace);
  // Adding 0x40 turns a control code back into its letter: 0x13 becomes 0x53, 'S'.
  if (low < 0x20) return std::string(NameText(kKeyNameCtrl)) + static_cast<char>(low + 0x40);
  return std::string(1, static_cast<char>(low & 0xFF));
}

void IDEKBDFrameAPIImpl::GetKeyText(uint16_t commandId, std::string &buffer) {
  buffer.clear();
  uint32_t first = 0, second = 0;
  if (!engine_ || !engine_->GetCommandKeys(&second, &first, commandId, engine_)) return;
  // The tab and space in front and the space at the end are the marks by which AppendKeyText finds
  // and cuts this text later, so both methods must change together.
  buffer = "\t " + KeyName(first);
  if (second) buffer += NameText(kKeyNameSeparator) + KeyName(second);
  buffer += " ";
}

void IDEKBDFrameAPIImpl::AppendKeyText(uint16_t commandId, std::string &text) {
  // The cut needs a final space and a tab followed by a space, with at least one more character
  // between. "Cut\t X " becomes "Cut", while a tabbed text without these marks is kept. It happens
  // before the showKeys_ test, so refreshing a menu with keys switched off removes the old names.
  if (!text.empty() && text.back() == ' ') {
    size_t tab = text.rfind('\t');
    if (tab != std::string::npos && tab + 1 < text.size() - 1 && text[tab + 1] == ' ') text.erase(tab);
  }
  if (!showKeys_) return;
  std::string keys;
  GetKeyText(commandId, keys);
  text += keys;
}

void IDEKBDFrameAPIImpl::AppendKeyNamesToMenu(HMENU menu) {
  int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    // Popups are handled first because GetMenuState packs an item count into its result for them,
    // and they have no command id.
    if (HMENU popup = GetSubMenu(menu, position)) {
      AppendKeyNamesToMenu(popup);
      continue;
    }
    UINT state = GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION);
    if (state & (MF_SEPARATOR | MF_MENUBREAK | MF_MENUBARBREAK)) continue;
    UINT id = GetMenuItemID(menu, position);
    // The item text is read with the limit of 39 bytes; the buffer it is
    // written back from holds the key text as well.
    char item[39];
    int length = GetMenuStringA(menu, static_cast<UINT>(position), item, sizeof item, MF_BYPOSITION);
    std::string text(item, length > 0 ? static_cast<size_t>(length) : 0);
    AppendKeyText(static_cast<uint16_t>(id), text);
    // ModifyMenuA replaces the item's flags along with its text, so the grayed, disabled and
    // checked states are passed on.
    ModifyMenuA(menu, id, MF_BYCOMMAND | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)), id,
                text.c_str());
  }
}

void IDEKBDFrameAPIImpl::BeginRecording() {
  // The buffer is allocated once and reused, so starting again discards the earlier keys. If the
  // allocation fails, recording stays off.
  if (!recorded_) recorded_ = static_cast<uint32_t *>(std::calloc(kMaxRecordedKeys, sizeof(uint32_t)));
  recordedCount_ = 0;
  recording_ = recorded_ != nullptr;
}

void IDEKBDFrameAPIImpl::EndRecording() { recording_ = false; }

void IDEKBDFrameAPIImpl::PlayBack() {
  playingBack_ = true;
  // The flag is up for the whole run, but SetUndoGroupOpen may lower it in the middle.
  undoGroupOpen_ = true;
  for (int16_t i = 0; i < recordedCount_; ++i) {
    uint32_t code = recorded_[i];
    auto high = static_cast<uint16_t>(code >> 16);
    auto low = static_cast<uint16_t>(code & 0xFFFF);
    // The focus child is looked up again for each key, since a replayed key may move the focus.
    // Going through the child also lets it try the lower key maps; without one the frame runs the
    // code directly.
    if (focusChild_)
      focusChild_->ProcessKey(high, low, 0, 0);
    else
      TranslateKey(true, high, low, 0, 0);
  }
  playingBack_ = false;
  undoGroupOpen_ = false;
}

// ---- the children ------------------------------------------------------------------

IDEKBDChildAPIImpl::~IDEKBDChildAPIImpl() {
  // This flag is a local of the ProcessKey call in progress, which reads it to learn that the
  // members are gone.
  if (destroyed_) *destroyed_ = true;
  // Another child may have taken the focus already, and its entry must stay.
  if (frame_ && frame_->focusChild_ == this) {
    frame_->focusChild_ = nullptr;
    frame_->focusWindow_ = nullptr;
  }
}

void IDEKBDChildAPIImpl::InitChild(const char *keyMapName) {
  frame_ = currentFrame;
  // The pointer is kept without a copy, so the name must outlive the child. With no live frame,
  // frame_ is null and the other methods do without it.
  keyMapName_ = keyMapName;
  active_ = false;
  focused_ = false;
  setAside_ = nullptr;
  destroyed_ = nullptr;
}

void IDEKBDChildAPIImpl::Activate() {
  if (KeyMacroEngine *engine = Engine()) engine->SelectKeyMap(keyMapName_, engine);
  active_ = true;
}

void IDEKBDChildAPIImpl::SetFocus(HWND window) {
  // While ProcessKey has maps set aside the stack is incomplete, and they will be pushed back, so
  // no map is selected then.
  if (!active_ && !(setAside_ && !setAside_->empty())) Activate();
  focused_ = true;
  if (frame_) {
    frame_->focusChild_ = this;
    frame_->focusWindow_ = window;
  }
}

void IDEKBDChildAPIImpl::KillFocus() {
  KeyMacroEngine *engine = Engine();
  if (active_ && engine) {
    engine->RemoveKeyMaps(keyMapName_, engine);
    // Maps set aside by a running ProcessKey are off the stack and out of reach of RemoveKeyMaps.
    // They are dropped here by name, ignoring case, or ProcessKey would push them back after the
    // focus is gone.
    if (setAside_) {
      for (auto it = setAside_->begin(); it != setAside_->end();) {
        if ((*it)->name && keyMapName_ && strcasecmp((*it)->name, keyMapName_) == 0)
          it = setAside_->erase(it);
        else
          ++it;
      }
    }
  }
  active_ = false;
  focused_ = false;
  // The frame's focus is cleared without asking who holds it, so the old child's KillFocus has to
  // come before the new child's SetFocus.
  if (frame_) {
    frame_->focusWindow_ = nullptr;
    frame_->focusChild_ = nullptr;
  }
}

void IDEKBDChildAPIImpl::RestoreKeyMaps() {
  KeyMacroEngine *engine = Engine();
  if (!setAside_ || !engine) return;
  // This has an effect only while ProcessKey is running, for a binding that needs the full stack.
  // The last map popped goes back first, and the list is then emptied so that ProcessKey does not
  // push the maps twice.
  for (auto it = setAside_->rbegin(); it != setAside_->rend(); ++it) engine->PushKeyMap(*it, engine);
  setAside_->clear();
}

void IDEKBDChildAPIImpl::AppendKeyNamesToMenu(HMENU menu) {
  if (frame_) frame_->AppendKeyNamesToMenu(menu);
}

bool IDEKBDChildAPIImpl::ProcessKey(uint16_t flagsHigh, uint16_t repeatCount, uint32_t virtualKey, uint32_t message) {
  // The binding may destroy this child or take its focus: everything after
  // a binding runs works on these locals until the flag says the child lives.
  IDEKBDFrameAPIImpl *frame = frame_;
  KeyMacroEngine *engine = Engine();
  if (!frame || !engine) return false;
  SetAsideMaps setAside;
  bool destroyed = false;
  setAside_ = &setAside;
  destroyed_ = &destroyed;
  bool handled;
  // Each round offers the key to the frame; when it is not handled, the top map is popped and set
  // aside. The loop ends when a binding handles the key or the stack is empty.
  for (;;) {
    handled = frame->TranslateKey(true, flagsHigh, repeatCount, virtualKey, message);
    if (handled) break;
    KeyMap *top = engine->PopKeyMap(engine);
    if (!top) break;
    setAside.push_back(top);
  }
  // The top map is examined before the others return: one of level 0 goes back below the set-aside
  // maps, one of another level goes back above them.
  KeyMap *held = engine->PopKeyMap(engine);
  if (held && held->level == 0) {
    engine->PushKeyMap(held, engine);
    held = nullptr;
  }
  // Reverse order rebuilds the stack: with C popped first and then B, B is pushed first and C ends
  // on top again.
  for (auto it = setAside.rbegin(); it != setAside.rend(); ++it) engine->PushKeyMap(*it, engine);
  if (held) engine->PushKeyMap(held, engine);
  // Both members point to locals of this call, so they are cleared before it returns, but only if
  // the child still exists.
  if (!destroyed) {
    setAside_ = nullptr;
    destroyed_ = nullptr;
  }
  return handled;
}

}  // namespace edit_kernel
