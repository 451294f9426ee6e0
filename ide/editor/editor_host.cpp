// The host: settings from the settings file, the start of the kernel and
// the keyboard, the callbacks the macro engine and the kernel call, and the
// routing of the editor commands' window messages.
#include "ide/editor/editor_host.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "foundation/interface_ids.h"
#include "foundation/locale.h"
#include "foundation/setting_keys.h"
#include "foundation/settings_store.h"
#include "ide/editor/char_class_table.h"
#include "ide/editor/color_schemes.h"
#include "ide/editor/kernel/kernel_shortcuts.h"
#include "ide/editor/kernel/kernel_status.h"
#include "ide/editor/kernel/syntax.h"
#include "platform/mfc/resource_handle.h"
#include "platform/mfc/string.h"
#include "platform/mfc/supports.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/application_queue.h"

namespace editor {

using namespace edit_kernel;
using macro_engine::HostContext;

namespace {

// Joins the editor's windows, the edit kernel and the macro engine through one process-wide host
// object. Its constructor turns the settings file into in-memory options, and Start then obtains
// the kernel, registers syntaxes and commands and loads the key maps, so construction must come
// first. At run time a key reaches a macro through HostRunBinding, the macro's commands act on the
// active view through the host, and changed options are pushed out to the open views. Callbacks
// that receive no host argument find it through this pointer, which is null before the start and
// after the stop.
CScrivGlobal *theHost = nullptr;
FontDescriptionSetter fontDescriptionSetter = nullptr;
long liveBlocks = 0;

constexpr uint16_t kClipboardFormatString = 34243;
constexpr uint32_t kMessageQuitToFrame = 2049;
constexpr uint16_t kFrameOpenFile = 2015;
constexpr uint16_t kFramePrintFile = 2029;
constexpr uint32_t kOptionByteCount = 14;
// The blank band, in pixels, between an editor window's edge and its text.
constexpr int16_t kEditorLeftMargin = 4;

// The two key sets' options blocks: tab stops "3", undo limit "32767", and
// the option bytes; only overwriting blocks differs.
EditorOptionsBlock DefaultOptions(int keyMapSet) {
  EditorOptionsBlock block{};
  std::strcpy(block.tabStops, "3");
  std::strcpy(block.undoLimit, "32767");
  // The bytes are copied over the block from unnamed1 onward, so this array and the field order of
  // EditorOptionsBlock must change together. The tenth byte is the one that depends on the key
  // set: 0 for set 1, otherwise 1.
  const uint8_t bytes[kOptionByteCount] = {1, 1, 1, 1, 0, 0, 1, 0, 0, static_cast<uint8_t>(keyMapSet == 1 ? 0 : 1),
                                           1, 1, 1, 0};
  std::memcpy(&block.unnamed1, bytes, kOptionByteCount);
  return block;
}

void *HostAllocate(uint32_t size) {
  // A request for 0 bytes takes 1, so a null answer means that memory ran out and not that nothing
  // was asked for.
  void *block = std::malloc(size ? size : 1);
  if (block) ++liveBlocks;
  return block;
}
void *HostReallocate(uint32_t size, void *block) { return std::realloc(block, size ? size : 1); }
void HostFree(void *block) {
  if (block) --liveBlocks;
  std::free(block);
}
void HostMoveBytes(void *destination, const void *source, uint32_t bytes) { std::memmove(destination, source, bytes); }
// Base 0 lets the text choose its radix: "12" gives 12, "0x10" gives 16 and "010" gives 8. Text
// without a leading number gives 0.
long HostToInteger(const char *text) { return std::strtol(text, nullptr, 0); }
int HostIsBlank(int c) { return c == ' ' || c == '\t'; }
// A view that keeps its text in the internal (OEM) set is read through the
// program's class table and the C library's case conversion; every other
// text through the Windows character functions.
bool ActiveViewIsOem() { return theHost && theHost->ActiveView() && !theHost->ActiveView()->AnsiMode(); }
// The cast keeps the index within 0-255 when a character above 0x7F arrives as a negative int.
uint8_t InternalClassOf(int c) { return CharClassTable()[static_cast<unsigned char>(c)]; }
// The tab stops text is parsed in the internal set unless an ANSI view is active.
int HostIsDigit(int c) {
  char ch = static_cast<char>(c);
  // With no active view this test and the case functions part ways: digits go through the class
  // table, while ActiveViewIsOem is false and case goes through the Windows functions.
  bool ansiView = theHost && theHost->ActiveView() && theHost->ActiveView()->AnsiMode();
  if (!ansiView) return (InternalClassOf(c) & kCharClassDigit) != 0;
  // A digit is what is alphanumeric without being a letter: "7" passes the first test and fails
  // the second, while "a" passes both and is refused.
  return CharIsAlphaNumeric(ch) && !CharIsAlpha(ch);
}
int HostToUpper(int c) {
  // The C library's case functions are defined for unsigned char values and EOF, so a negative
  // character has to be widened through unsigned char first.
  if (ActiveViewIsOem()) return std::toupper(static_cast<unsigned char>(c));
  return static_cast<unsigned char>(CharToUpper(static_cast<char>(c)));
}
int HostToLower(int c) {
  if (ActiveViewIsOem()) return std::tolower(static_cast<unsigned char>(c));
  return static_cast<unsigned char>(CharToLower(static_cast<char>(c)));
}
int HostIsUpper(int c) {
  if (ActiveViewIsOem()) return (InternalClassOf(c) & kCharClassUpper) != 0;
  return CharIsUpper(static_cast<char>(c));
}
// The underscore joins words in both sets, so identifiers move as one word.
int HostIsWordChar(int c) {
  if (c == '_') return 1;
  if (ActiveViewIsOem()) return (InternalClassOf(c) & kCharClassWord) != 0;
  return CharIsAlphaNumeric(static_cast<char>(c));
}
int HostCompareNames(const char *a, const char *b) { return strcasecmp(a, b); }

// The engine's order puts last before first, the reverse of PeekMessageA. Both are UINT, so a swap
// would compile without a warning. The application queue, when there is one, takes the place of
// the thread's own queue.
bool HostPeekMessage(bool remove, UINT last, UINT first, HWND window, MSG *message) {
  UINT flags = remove ? PM_REMOVE : PM_NOREMOVE;
  if (IApplicationQueue *queue = ApplicationQueue()) return queue->PeekMessage(message, window, first, last, flags);
  return PeekMessageA(message, window, first, last, flags);
}

const macro_engine::KeyMacroHostOps kHostOps{HostAllocate, HostReallocate, HostFree, HostCompareNames,
                                             HostRunBinding, HostPeekMessage};
// The host leaves every key name empty.
const KeyNameTexts kKeyNames{};

bool SectionHoldsKey(const char *section, const char *key) {
  char value[8];
  // The default is a marker character: getting it back means that the key is absent. The small
  // buffer is enough because the value is compared with that marker and then dropped.
  GetProfileText(section, key, "\x7F", value, sizeof value);
  return std::strcmp(value, "\x7F") != 0;
}

}  // namespace

// ---- the callbacks of the keyboard frame and the engine ----------------------------

HostContext *HostGetContext(void *host) {
  static HostContext context;
  auto *global = static_cast<CScrivGlobal *>(host);
  // One static context serves every call, so a pointer from an earlier call sees the newest
  // values. It carries the address of activeView_, not its value, so a view change during a macro
  // is visible through it.
  context = HostContext{KeyMacroEngineInUse(), static_cast<EditorCommandHost *>(global), &global->activeView_};
  return &context;
}

void HostReleaseContext(bool handled, void *host, HostContext *) {
  auto *global = static_cast<CScrivGlobal *>(host);
  IDEKBDFrameAPIImpl *frame = global->Frame();
  // While keys are played back the redraw and the change notice are skipped; otherwise every
  // handled key would repaint the view in the middle of the playback.
  if (handled && global->activeView_ && !(frame && frame->PlayingBack())) {
    global->activeView_->UpdateViews(false);
    global->activeView_->NotifyChanged();
  }
}

bool HostRunBinding(bool testOnly, uintptr_t data, uint32_t, HostContext *context) {
  // A test asks whether the binding could run, so it is answered before any state is set up or any
  // macro code runs.
  if (testOnly) return true;
  HostMacroState state;
  state.context = context;
  CScrivGlobal *global = theHost;
  IDEKBDFrameAPIImpl *frame = global ? global->Frame() : nullptr;
  // The frame is lent the address of a local, so it must be reset to null below before this
  // function returns and the state goes away.
  if (frame) frame->SetMacroState(&state);
  context->engine->RunMacro(reinterpret_cast<const uint8_t *>(data), &state, context->engine);
  if (frame) frame->SetMacroState(nullptr);
  // The active view is read again after the run, because the macro may have closed it and
  // RemoveView then leaves null here. The closing kernel run is made just when the macro recorded
  // a change.
  if (global && global->activeView_ && state.changed)
    RunKernelEnd(global->activeView_->Execute(), &global->activeView_->View());
  return true;
}

// ---- construction and start ------------------------------------------------------------

CScrivKeyboard::CScrivKeyboard() {
  // The engine receives the addresses of the callback table and the key names, so both are
  // constants with static lifetime. The result is kept because Start refuses to go on without the
  // engine and the destructor shuts down just what was loaded.
  loaded_ = static_cast<uint8_t>(LoadKeyMacroEngine(AfxGetResourceHandle(), &kHostOps, &kKeyNames));
}

CScrivKeyboard::~CScrivKeyboard() {
  if (loaded_) ShutdownKeyMacroEngine();
}

CScrivGlobal::CScrivGlobal() {
  ReloadCharClassTable();
  frame_.Query(GetServiceRegistry(), kKeyboardFrameVersion);
  settings.allocate = HostAllocate;
  settings.reallocate = HostReallocate;
  settings.free = HostFree;
  settings.toInteger = HostToInteger;
  settings.toLong = HostToInteger;
  settings.isBlank = HostIsBlank;
  settings.isDigit = HostIsDigit;
  settings.keepModified = 0;
  settings.search = SearchSettings{};
  settings.search.wholeText = settings.search.fromCursor = settings.search.forward = 1;
  settings.search.caseSensitive = 1;
  settings.search.askEach = 1;
  int scheme = GetScrivEditorColorSpeedSetting();
  // A scheme number outside 0-3 becomes 0 before it is stored, so the number kept here and the
  // colours loaded next belong to the same scheme.
  colorScheme_ = scheme < 0 || scheme > 3 ? 0 : scheme;
  LoadColorScheme(colorScheme_, settings);
  int set = GetScrivEditorEditSpeedSetting();
  // This resets the options, margin, indent and cursor shapes to the key set's defaults, so it
  // must come before the single settings below; moved after them, it would wipe them out.
  ApplyEditSpeedSetting(set < 0 || set >= 2 ? 0 : set);
  SetCursorShapes(GetScrivEditorScrivCursors() != 0);
  indentSize_ = static_cast<int16_t>(GetScrivEditorIndentSize());
  int margin = GetScrivEditorRightMargin();
  smartTabs_ = GetScrivEditorSmartTabs() != 0;
  autoColours_ = GetScrivEditorAutoColors() != 0;
  rightMarginShown_ = margin > 0;
  // A margin below 1 hides the line but keeps a usable column: 0 gives hidden and 80. A value
  // above 0x7FFF would not fit in 16 bits, so 40000 gives a visible line at 80.
  rightMargin_ = static_cast<int16_t>(margin < 1 || margin > 0x7FFF ? 80 : margin);
  EditorOptionsBlock &o = settings.options;
  o.autoIndent = GetScrivEditorAutoIndent() != 0;
  o.backspaceOutdents = GetScrivEditorBkspOutdents() != 0;
  o.cursorBeyondEof = GetScrivEditorCursorBeyondEOF() != 0;
  o.cursorThroughTabs = GetScrivEditorCursorThruTabs() != 0;
  o.groupUndo = GetScrivEditorGroupUndo() != 0;
  o.optimalFill = GetScrivEditorOptimalFill() != 0;
  o.overwriteBlocks = GetScrivEditorOverWriteBlocks() != 0;
  o.persistentBlocks = GetScrivEditorPersistentBlocks() != 0;
  o.undoAfterSave = GetScrivEditorUndoAfterSave() != 0;
  o.useTabChar = GetScrivEditorUseTabChar() != 0;
  // The kernel options hold numbers as text, so the value is clamped before printing: 1500 becomes
  // "999" and -2 becomes "0".
  snprintf(o.tabStops, sizeof o.tabStops, "%d", std::clamp(GetScrivEditorTabSize(), 0, 999));
  snprintf(o.undoLimit, sizeof o.undoLimit, "%d", std::clamp(GetScrivEditorUndoLimit(), 0, 32767));
  settings.mouseDelay = std::clamp(GetScrivEditorMouseDelay(), 0, 1000);
  // The clamped length is stored here, and Start copies it into the kernel once that exists.
  SetLineLengthSetting(GetLineLengthSetting());
}

CScrivGlobal::~CScrivGlobal() {
  frame_.Release();
  // Null when Start was not run or got no kernel. The syntaxes go first because their release
  // still needs the api that is freed next.
  if (settings.api) {
    ReleaseSyntaxes(settings.api);
    settings.api->free(settings.api);
    settings.api = nullptr;
  }
}

// The cast does no check at run time, so the service queried in the constructor must really be
// this implementation. The answer is null when the query found none.
IDEKBDFrameAPIImpl *CScrivGlobal::Frame() const { return static_cast<IDEKBDFrameAPIImpl *>(frame_.get()); }

// The steps build on one another: syntaxes register with the kernel api, and commands with the
// engine loaded by the base class. A failure returns at once and leaves what was made so far in
// the host, where the destructor releases it.
bool CScrivGlobal::Start() {
  if (!loaded_) return false;
  IDEEditAPI *api = GetEditKernelApi(1, HostIsBlank, HostIsWordChar, HostIsUpper, HostToLower, HostToUpper,
                                     HostMoveBytes, HostFree, HostAllocate, kEditKernelVersion);
  if (!api) return false;
  settings.api = api;
  settings.CreateKernelInstance = api->CreateKernelInstance;
  settings.ExecuteKernelCommands = api->ExecuteKernelCommands;
  settings.DestroyKernelInstance = api->DestroyKernelInstance;
  settings.GetBlockInfo = api->GetBlockInfo;
  settings.GetDisplayLine = api->GetDisplayLine;
  api->maxLineLength = static_cast<int16_t>(lineLength_);
  if (!RegisterCSyntax(api) || !RegisterScriptSyntax(api)) return false;
  if (!frame_) return false;
  frame_->SetHost(this, HostReleaseContext, HostGetContext);
  macro_engine::KeyMacroEngine *engine = KeyMacroEngineInUse();
  RegisterEditorCommands(engine);
  engine->InitCommandList(engine);
  if (engine->ReloadDefault(engine) != macro_engine::kKeyMapLoaded) return false;
  RegisterDefaultKeyHandlers();
  // Key set 0 is content with the default map loaded above. Set 1 has a map of its own, and
  // failing to load it makes the whole start fail.
  return keyMapSet_ != 1 || ReloadKeyMaps();
}

void CScrivGlobal::RegisterDefaultKeyHandlers() {
  macro_engine::KeyMacroEngine *engine = KeyMacroEngineInUse();
  if (!engine) return;
  // The test and run of these handlers happen for keys of the two named maps. Registration is
  // repeated after every map load in this code, so a new load must be followed by this call too.
  for (const char *map : {"Editor", "ModiComm"}) engine->SetDefaultHandler(0, DefaultKeyBinding, map, engine);
}

bool CScrivGlobal::ReloadKeyMaps() {
  macro_engine::KeyMacroEngine *engine = KeyMacroEngineInUse();
  if (!engine) return false;
  int result = engine->LoadKeyMapFromResource(kKeyMapResources[keyMapSet_ == 1 ? 1 : 0], AfxGetResourceHandle(),
                                              engine);
  // Done before the result is judged, so the default handlers are registered even when the load
  // failed.
  RegisterDefaultKeyHandlers();
  return result == macro_engine::kKeyMapLoaded;
}

// ---- settings ----------------------------------------------------------------------------

void CScrivGlobal::ApplyEditSpeedSetting(int keyMapSet) {
  keyMapSet_ = keyMapSet;
  autoColours_ = 1;
  rightMarginShown_ = 1;
  rightMarginColour_ = 0x808080;
  zeroBytes_[0] = zeroBytes_[1] = 0;
  oneBytes_[0] = oneBytes_[1] = 1;
  rightMargin_ = 80;
  indentSize_ = 3;
  smartTabs_ = 0;
  settings.options = DefaultOptions(keyMapSet);
  SetCursorShapes(true);
}

void CScrivGlobal::SetCursorShapes(bool on) {
  scrivCursors_ = on;
  // Two groups of four in one array: ApplyHostSettingsToWindow passes the start and the address
  // four bytes on as separate shape lists, so both halves must keep their length.
  static const uint8_t kOn[8] = {1, 2, 2, 2, 4, 3, 3, 3};
  static const uint8_t kOff[8] = {0, 0, 0, 0, 4, 4, 4, 4};
  std::memcpy(cursorShapes_, on ? kOn : kOff, sizeof cursorShapes_);
}

int CScrivGlobal::GetLineLengthSetting() { return std::clamp(GetScrivEditorLineLength(), 1, 4096); }

void CScrivGlobal::SetLineLengthSetting(int length) {
  lineLength_ = std::clamp(length, 1, 4096);
  if (settings.api) settings.api->maxLineLength = static_cast<int16_t>(lineLength_);
  // The comparison is with the clamped stored value, which avoids needless writes. A stored 5000
  // reads as 4096, so setting 4096 leaves the file as it is.
  if (lineLength_ != GetLineLengthSetting()) SetScrivEditorLineLength(lineLength_);
}

uint32_t CScrivGlobal::ComputeOptionFlags() const {
  const EditorOptionsBlock &o = settings.options;
  // Two bits are set whatever the options say, so with everything off the result is 0x100008; auto
  // indent and tab characters add 0x2 and 0x4, giving 0x10000E. The positions must agree with the
  // shifts in ApplyEditorOptions, which reads the same layout back.
  uint32_t bits = 0x8 | 0x100000;
  if (o.insertMode) bits |= 0x1;
  if (o.autoIndent) bits |= 0x2;
  if (o.useTabChar) bits |= 0x4;
  if (o.backspaceOutdents) bits |= 0x10;
  if (o.keepTrailingBlanks) bits |= 0x20;
  if (o.optimalFill) bits |= 0x40;
  if (o.cursorThroughTabs) bits |= 0x80;
  if (o.groupUndo) bits |= 0x100;
  if (o.persistentBlocks) bits |= 0x200;
  if (o.overwriteBlocks) bits |= 0x400;
  if (smartTabs_) bits |= 0x1000;
  if (scrivCursors_) bits |= 0x2000;
  if (autoColours_) bits |= 0x4000;
  if (rightMarginShown_) bits |= 0x8000;
  if (o.cursorBeyondEof) bits |= 0x20000;
  if (o.undoAfterSave) bits |= 0x40000;
  return bits;
}

void CScrivGlobal::LoadColorScheme(int scheme, EditorSettings &target) const {
  // The built-in scheme fills the whole table first, so an element without a stored value, or one
  // that the settings file cannot name, still has a colour.
  std::memcpy(target.colors, GetColorScheme(scheme), sizeof target.colors);
  const char *section = ColorSchemeSection(scheme);
  for (const NamedColorElement &named : kNamedColorElements)
    if (std::optional<ColorElement> stored = ReadColorElementSetting(section, named.key))
      target.colors[named.element] = *stored;
}

void CScrivGlobal::ApplyColorScheme(int scheme, const EditorSettings &source) {
  colorScheme_ = scheme >= 0 && scheme <= 3 ? scheme : 0;
  std::memcpy(settings.colors, source.colors, sizeof settings.colors);
  SetScrivEditorColorSpeedSetting(colorScheme_);
  const char *section = ColorSchemeSection(colorScheme_);
  for (const NamedColorElement &named : kNamedColorElements) {
    const ColorElement &element = settings.colors[named.element];
    // A colour equal to the built-in one is still written when its key exists. Otherwise, setting
    // a changed element back to its default would leave the old value in the file, and
    // LoadColorScheme would bring it back at the next start.
    if (IsColorElementChanged(element, colorScheme_, named.element) || SectionHoldsKey(section, named.key))
      WriteColorElementSetting(section, named.key, element);
  }
  for (CScrivEditWindow *view : views_) view->RepaintArea(RECT{0, 0, 0x7FFF, 0x7FFF});
}

void CScrivGlobal::ApplyHostSettingsToWindow(CScrivEditWindow &window) const {
  window.SetRightMarginLine(rightMarginShown_ != 0, rightMarginColour_);
  window.SetLeftMargin(kEditorLeftMargin);
  window.SetDoubleClickMarksLines(zeroBytes_[0] != 0);
  window.SetScrollBarsEnabled(oneBytes_[0] != 0, oneBytes_[1] != 0);
  window.SetCaretShapes(cursorShapes_, cursorShapes_ + 4);
  // A window without a kernel status takes the window settings above and skips the rest. With one,
  // its option word is replaced as a whole.
  if (KernelStatus *status = window.Status()) {
    status->rightMargin = rightMargin_;
    status->options = ComputeOptionFlags();
  }
}

void CScrivGlobal::ApplyEditorOptions(int keyMapSet, uint32_t bits, int16_t rightMargin, const char *tabStops,
                                      int16_t indentSize, const char *undoLimit, int32_t mouseDelay) {
  // Saved first because the next call overwrites keyMapSet_, and the comparison further down
  // decides whether the key maps are loaded again.
  int oldSet = keyMapSet_;
  ApplyEditSpeedSetting(keyMapSet == 1 ? 1 : 0);
  SetScrivEditorTabSize(static_cast<int>(HostToInteger(tabStops)));
  SetScrivEditorUndoLimit(static_cast<int>(HostToInteger(undoLimit)));
  SetScrivEditorMouseDelay(mouseDelay);
  indentSize_ = indentSize;
  // Each option is one bit moved down to 0 or 1: bits 0x3000 turn on the cursors (bit 13) and
  // smart tabs (bit 12) and leave bit 14, the automatic colours, off.
  scrivCursors_ = (bits >> 13) & 1;
  autoColours_ = (bits >> 14) & 1;
  smartTabs_ = (bits >> 12) & 1;
  rightMarginShown_ = (bits >> 15) & 1;
  rightMargin_ = rightMargin;
  EditorOptionsBlock &o = settings.options;
  std::snprintf(o.tabStops, sizeof o.tabStops, "%s", tabStops);
  std::snprintf(o.undoLimit, sizeof o.undoLimit, "%s", undoLimit);
  o.autoIndent = (bits >> 1) & 1;
  o.backspaceOutdents = (bits >> 4) & 1;
  o.useTabChar = (bits >> 2) & 1;
  o.cursorThroughTabs = (bits >> 7) & 1;
  o.groupUndo = (bits >> 8) & 1;
  o.undoAfterSave = (bits >> 18) & 1;
  o.persistentBlocks = (bits >> 9) & 1;
  o.overwriteBlocks = (bits >> 10) & 1;
  o.cursorBeyondEof = (bits >> 17) & 1;
  o.optimalFill = (bits >> 6) & 1;
  // The value in use is clamped here, while the file was given the number as passed; the
  // constructor applies the same limits when it reads it back.
  settings.mouseDelay = std::clamp(mouseDelay, 0, 1000);
  SetCursorShapes(scrivCursors_ != 0);
  if (keyMapSet_ != oldSet) ReloadKeyMaps();
  for (CScrivEditWindow *view : views_) {
    ApplyHostSettingsToWindow(*view);
    // Bits inside the dialog mask come from the caller, while those outside it keep what
    // ApplyHostSettingsToWindow has just computed, so this line must follow that call.
    if (KernelStatus *status = view->Status()) status->options = (status->options & ~kOptionsDialogMask) | bits;
    // A view that shares the host's settings already sees the new texts; one with its own block
    // needs them copied.
    if (view->Settings() != &settings) {
      std::memcpy(view->Settings()->options.tabStops, o.tabStops, sizeof o.tabStops);
      std::memcpy(view->Settings()->options.undoLimit, o.undoLimit, sizeof o.undoLimit);
    }
    view->ApplyTabStopsAndUndoLimit(nullptr, nullptr);
    view->RepaintArea(RECT{0, 0, 0x7FFF, 0x7FFF});
  }
}

void SetFontDescriptionSetter(FontDescriptionSetter setter) { fontDescriptionSetter = setter; }

int CScrivGlobal::SetFontOfAllViews(const char *description) {
  if (!fontDescriptionSetter || !description) return 0;
  int taken = 0;
  // A font change reaches the view's window at once and may close views, so
  // the walk is over the views open when it began.
  std::vector<CScrivEditWindow *> views = views_;
  for (CScrivEditWindow *view : views) {
    // A pointer from the copied list may refer to a closed view, so it is compared with the live
    // list before it is used. Views closed during the walk are not counted.
    if (std::find(views_.begin(), views_.end(), view) == views_.end()) continue;
    if (SetFontOfView(*view, description)) ++taken;
  }
  return taken;
}

bool CScrivGlobal::SetFontOfView(CScrivEditWindow &view, const char *description) {
  if (!fontDescriptionSetter || !description) return false;
  // The permanent lookup answers for windows that already have a lasting wrapper object and makes
  // no temporary one. A missing window, font object or interface each ends in false.
  CWnd *window = view.Window() ? CWnd::FromHandlePermanent(view.Window()) : nullptr;
  ISupports *font = window ? window->GetFontObject() : nullptr;
  void *fontInterface = font ? font->GetInterface(IID_IFontProps) : nullptr;
  if (!fontInterface) return false;
  fontDescriptionSetter(fontInterface, description);
  return true;
}

std::string CScrivGlobal::GetClipboardFormatName() {
  CString name;
  name.LoadString(kClipboardFormatString);
  return std::string(static_cast<const char *>(name));
}

void CScrivGlobal::RemoveView(CScrivEditWindow *view) {
  views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
  // Without this the command functions would go on using a view that has left the list. Removing a
  // view that is not listed changes nothing.
  if (activeView_ == view) activeView_ = nullptr;
}

// ---- the editor commands' host ---------------------------------------------------------------

IDEEditAPI *CScrivGlobal::FocusedApi() { return activeView_ && activeView_->HasKernel() ? settings.api : nullptr; }

// Uses the same condition as FocusedApi, so a view here goes with the host's kernel api, and
// without a loaded kernel both are null.
KernelView *CScrivGlobal::FocusedView() { return activeView_ && activeView_->HasKernel() ? &activeView_->View() : nullptr; }

bool CScrivGlobal::PlaybackRunning() { return Frame() && Frame()->PlayingBack(); }

// Gives true once per playback, so a command can open one undo group for the whole run: three
// calls during playback give true, false, false. A call made while nothing is played back gives
// false and arms it again.
bool CScrivGlobal::TakePlaybackUndoBracket() {
  if (!PlaybackRunning()) {
    playbackBracketSent_ = false;
    return false;
  }
  if (playbackBracketSent_) return false;
  playbackBracketSent_ = true;
  return true;
}

void CScrivGlobal::SendToFocusedWindow(uint32_t message, uint32_t wParam) {
  if (activeView_ && activeView_->Window()) SendMessageA(activeView_->Window(), message, wParam, 0);
}

void CScrivGlobal::SendCommand(uint16_t id) {
  HWND view = activeView_ ? activeView_->Window() : nullptr;
  // These two commands belong to the main frame, not the view. SendMessageA returns after the
  // frame has handled the command, and the focus then goes back to the view that was active
  // before.
  if (id == kFrameOpenFile || id == kFramePrintFile) {
    if (mainFrame_) SendMessageA(mainFrame_, WM_COMMAND, id, 0);
    if (view) SetFocus(view);
    return;
  }
  if (view) SendMessageA(view, WM_COMMAND, id, 0);
}

void CScrivGlobal::PostCommand(uint32_t message, uint32_t wParam) {
  // A quit is not posted as such: it becomes a command to the main frame, so the frame decides how
  // to close. Without a main frame it is dropped.
  if (message == WM_QUIT) {
    if (mainFrame_) PostMessageA(mainFrame_, WM_COMMAND, kMessageQuitToFrame, 0);
    return;
  }
  if (activeView_ && activeView_->Window()) PostMessageA(activeView_->Window(), message, wParam, 0);
}

void CScrivGlobal::RemoveWaitingMessages() {
  HWND view = activeView_ ? activeView_->Window() : nullptr;
  if (!view) return;
  MSG message;
  while (HostPeekMessage(true, 0, 0, view, &message)) {
  }
}

void CScrivGlobal::ToggleSearchOption(SearchOption option) {
  // Flips between 0 and 1, so the field must hold one of these two. Options other than the two
  // tested here are ignored.
  if (option == kSearchCaseSensitive) settings.search.caseSensitive ^= 1;
  if (option == kSearchRegExp) settings.search.regularExpression ^= 1;
}

// The leading colons reach the Windows function, which the member of the same name would otherwise
// hide.
void CScrivGlobal::MessageBeep() { ::MessageBeep(0); }

void CScrivGlobal::RepaintEditor() {
  if (activeView_) activeView_->RepaintArea(RECT{0, 0, 0x7FFF, 0x7FFF});
}

namespace {

// The one-shot map's handler: a modifier pressed alone keeps waiting; any
// other key is typed when it can be and ends the read.
bool TypeNextKeyAsItIs(bool testOnly, uintptr_t data, uint32_t key, HostContext *) {
  if (testOnly) return true;
  auto *host = reinterpret_cast<CScrivGlobal *>(data);
  // With the modifier bits masked out nothing is left, so this is a modifier alone: it counts as
  // handled, and the map stays pushed for the key that follows.
  if ((key & ~macro_engine::kModifierBits) == 0) return true;
  MacroState state(*host);
  if (!TypeLiteralKey(key, state)) host->EndOfKey();
  return true;
}

}  // namespace

void CScrivGlobal::ReadLiteralKey(MacroState &) {
  macro_engine::KeyMacroEngine *engine = KeyMacroEngineInUse();
  if (!engine) return;
  // The map is a member because the engine's stack keeps its address after this function returns.
  // The binding's data carries the host pointer, which the handler casts back.
  literalMap_ = macro_engine::KeyMap{nullptr, "Editor", 1, 0,
                                     macro_engine::KeyBinding{0xFFFF, 0, TypeNextKeyAsItIs,
                                                              reinterpret_cast<uintptr_t>(this)}};
  engine->PushKeyMap(&literalMap_, engine);
}

void CScrivGlobal::EndOfKey() {
  macro_engine::KeyMacroEngine *engine = KeyMacroEngineInUse();
  // Pops just when the literal map is on top, so calling it twice, or with another map pushed
  // above, cannot remove the wrong one.
  if (engine && engine->stack == &literalMap_) engine->PopKeyMap(engine);
}

// ---- the process's host --------------------------------------------------------------------------

CScrivGlobal *EditorHost() { return theHost; }

bool StartEditorHost() {
  // The pointer is set before Start runs, so callbacks reached during the start find the host. If
  // Start fails the object stays until StopEditorHost deletes it.
  if (!theHost) theHost = new CScrivGlobal;
  return theHost->Start();
}

void StopEditorHost() {
  // The pointer keeps its value while the destructor runs and is cleared afterwards, so a later
  // start makes a new host. Stopping without a host does nothing.
  delete theHost;
  theHost = nullptr;
}

}  // namespace editor
