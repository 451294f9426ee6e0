// The editor command table and its handler families. Each handler builds
// the kernel command string of its family (records [opcode status operands],
// sized as the opcode list says) and sends it to the focused editor, or asks
// the host for a window command or an option.
#include "ide/editor/kernel/editor_commands.h"

#include <strings.h>

#include <cstring>

#include "ide/editor/kernel/edit_kernel.h"
#include "ide/editor/kernel/kernel_opcodes.h"

namespace edit_kernel {

namespace {

// A command string under construction.
class CommandBytes {
 public:
  // The second byte is the record's status, which starts at 0 and which the kernel can fill in
  // while the string runs. A handler that reads it back must count bytes: the status of a string's
  // first record is at index 1. Operands come after it, through Byte and Value.
  CommandBytes &Record(uint8_t opcode) {
    bytes_.push_back(opcode);
    bytes_.push_back(0);
    return *this;
  }
  CommandBytes &Byte(uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  // Appends the value's raw memory, so width and byte order are the machine's own and nothing is
  // padded or aligned. The argument's type therefore fixes the operand size: an int16_t adds 2
  // bytes, a pointer adds sizeof(void *). Callers cast to the exact type the opcode expects, since
  // a plain int would shift every later record.
  template <typename T>
  CommandBytes &Value(T value) {
    auto *p = reinterpret_cast<const uint8_t *>(&value);
    bytes_.insert(bytes_.end(), p, p + sizeof value);
    return *this;
  }
  // Moves the buffer out, leaving the builder with nothing useful; call it last.
  std::vector<uint8_t> Done() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// The caller must have checked HasFocusedEditor, because the interface pointer is used here
// without a test. The string is held by value, so it stays alive and writable during the call, and
// the status bytes in it are gone on return. MatchPairFamily needs one of them and so makes the
// call itself.
uint16_t ExecuteOnFocused(EditorCommandHost &host, std::vector<uint8_t> commands) {
  return host.FocusedApi()->ExecuteKernelCommands(commands.data(), host.FocusedView());
}

// Both are needed: the interface runs the string and the view is what it runs on.
bool HasFocusedEditor(EditorCommandHost &host) { return host.FocusedApi() && host.FocusedView(); }

// Call with an editor focused, before the first string or window command of a macro run.
// sentKernelCommand makes later calls in the same run skip the group, so all that one key's macro
// does through here shares one undo group.
void OpenMacroUndoGroup(MacroState &state) {
  EditorCommandHost &host = *state.host;
  // The playback bracket has to go first so that it encloses the run's own group. Asking for it
  // uses it up, which is why callers check for an editor beforehand.
  if (host.TakePlaybackUndoBracket()) ExecuteOnFocused(host, CommandBytes().Record(kOpBeginMacroUndo).Record(kOpReturn).Done());
  if (!state.sentKernelCommand) {
    ExecuteOnFocused(host, CommandBytes().Record(kOpBeginUndoGroup).Record(kOpReturn).Done());
    state.sentKernelCommand = true;
  }
}

// The argument of a command that takes one: the value under a count of 1.
const MacroValue *OneArgument(const MacroState &state) {
  // With 5 pushed and then the count 1, the result points at the 5. A stack holding a lone value,
  // a text on top or a count of 2 gives null. Nothing is popped, and the pointer is good until the
  // stack next changes.
  if (state.stack.size() < 2 || state.stack.back().isText || state.stack.back().number != 1) return nullptr;
  return &state.stack[state.stack.size() - 2];
}

// Unpacks what Command packed: 0x0111E123 becomes message 0x0111 with wParam 0xE123. The undo
// group is opened first because a command such as cut or paste can change the text, and that
// change should fall in the macro's group. Without a focused editor the message is still sent.
void SendWindowCommand(MacroState &state, uint32_t parameter) {
  if (HasFocusedEditor(*state.host)) OpenMacroUndoGroup(state);
  state.host->SendToFocusedWindow(parameter >> 16, parameter & 0xFFFF);
}

// Packs message and id into one table parameter, so the id must fit in 16 bits or it would spill
// into the message half. For example 2095 is 0x082F and gives 0x0111082F.
constexpr uint32_t Command(uint32_t id) { return (kMessageCommand << 16) | id; }

// The byte an inquiry record writes its answer to lives here while it runs.
bool RunInquiry(MacroState &state, uint8_t query, int16_t expected) {
  // Cleared before the focus test, so a conditional jump after an inquiry without an editor sees
  // false, not the answer of an earlier inquiry.
  state.result = false;
  if (!HasFocusedEditor(*state.host)) return false;
  uint8_t answer = 0;
  // Operand order is query byte, 16-bit expected value, then the address of the answer byte. The
  // address is that of a local, so the string must be run to its end before this function returns.
  SendToKernel(state, CommandBytes().Record(kOpInquire).Byte(query).Value(expected).Value<void *>(&answer)
                          .Record(kOpReturn).Done());
  state.result = answer != 0;
  return state.result;
}

}  // namespace

// The focus test comes before the undo group is opened; otherwise a run without an editor would
// use up the playback bracket and mark its group as open though no kernel had received either.
uint16_t SendToKernel(MacroState &state, std::vector<uint8_t> commands) {
  if (!HasFocusedEditor(*state.host)) return 0;
  OpenMacroUndoGroup(state);
  return ExecuteOnFocused(*state.host, std::move(commands));
}

// The handler families, one function each; the table's parameter selects
// the opcode, slot, inquiry or window command.
namespace command_families {

// Fits opcodes that take no operands, since the return record follows at once. An opcode with
// operands placed in the table under this family would swallow the return record's bytes as its
// operands.
void KernelOpcodeFamily(uint32_t opcode, MacroState &state) {
  SendToKernel(state, CommandBytes().Record(kOpClearMatch).Record(static_cast<uint8_t>(opcode)).Record(kOpReturn).Done());
}

void ToggleInsertFamily(uint32_t opcode, MacroState &state) {
  state.host->ToggleInsertIndicator();
  KernelOpcodeFamily(opcode, state);
}

// The parameter doubles as data: 0 and 1 go out unchanged as the delete operand, while 2 to 5 lose
// 2 to become block types 0 to 3. SetColumnBlock has 4 and so sends type 2, the number
// InqColumnBlock asks about.
void FixedStringFamily(uint32_t which, MacroState &state) {
  CommandBytes bytes;
  switch (which) {
    case 0: case 1:  // DeleteBlock, DeleteTempBlock (the span between the temporary markers)
      bytes.Record(kOpClearMatch).Record(kOpDeleteBlock).Byte(static_cast<uint8_t>(which)).Record(kOpReturn);
      break;
    case 2: case 3: case 4: case 5:  // the four block types
      bytes.Record(kOpSetBlockType).Byte(static_cast<uint8_t>(which - 2)).Record(kOpReturn);
      break;
    // Redo and undo finish with an end-command record where the other strings here use a plain
    // return, and they leave the match alone.
    case 6: bytes.Record(kOpRedo).Record(kOpFixScreenPos).Record(kOpEndCommand); break;
    default: bytes.Record(kOpUndo).Record(kOpFixScreenPos).Record(kOpEndCommand); break;
  }
  SendToKernel(state, bytes.Done());
}

// One opcode serves both directions, told apart by sign: an indent size of 4 is sent as 4 to
// indent and as -4 to outdent. The host is not asked for the size unless an editor has the focus.
void IndentFamily(uint32_t outdent, MacroState &state) {
  if (!HasFocusedEditor(*state.host)) return;
  int16_t amount = state.host->IndentSize();
  if (outdent) amount = static_cast<int16_t>(-amount);
  SendToKernel(state, CommandBytes().Record(kOpClearMatch).Record(kOpIndentBlock).Value(amount).Record(kOpReturn).Done());
}

void InsertTextFamily(uint32_t, MacroState &state) {
  const MacroValue *text = OneArgument(state);
  if (!text || !text->isText) return;
  // The record carries a bare pointer and no length, so the characters must stay in place until
  // SendToKernel returns; the local copy guarantees that whatever happens to the macro's stack.
  std::string copy = text->text;  // the kernel reads it while the string runs
  SendToKernel(state, CommandBytes().Record(kOpInsertString).Value<const char *>(copy.c_str()).Record(kOpReturn).Done());
}

// The slot byte also holds the direction. In the table the MoveTo commands use 1 to 5 and the
// matching Set commands the same number plus 16: MoveToBlockBeg is 2, SetBlockBeg is 18.
void MarkerSlotFamily(uint32_t slot, MacroState &state) {
  SendToKernel(state, CommandBytes().Record(kOpClearMatch).Record(kOpMarkerSlot).Byte(static_cast<uint8_t>(slot))
                          .Record(kOpReturn).Done());
}

// The mode is a sum of parts. The low values 0 to 3 choose word, non-word, white or non-white, 16
// turns the move to the right, and 32 selects the stream variant. CursorRightSkipWordStream is
// thus 16 + 32 + 0 = 48.
void SkipFamily(uint32_t mode, MacroState &state) {
  SendToKernel(state, CommandBytes().Record(kOpClearMatch).Record(kOpSkipMove).Byte(static_cast<uint8_t>(mode))
                          .Record(kOpReturn).Done());
}

// Serves both setting and jumping, with the opcode as parameter. Numbers outside 0 to 9, texts and
// a missing argument are dropped here without a beep, so the kernel gets no slot number out of
// that range. The number travels as a 16-bit operand.
void BookmarkFamily(uint32_t opcode, MacroState &state) {
  const MacroValue *number = OneArgument(state);
  if (!number || number->isText || number->number < 0 || number->number > 9) return;
  SendToKernel(state, CommandBytes().Record(static_cast<uint8_t>(opcode)).Value(static_cast<int16_t>(number->number))
                          .Record(kOpReturn).Done());
}

// These are yes-or-no queries, so the expected value is fixed at 1; the table parameter is the
// query number.
void InquiryFamily(uint32_t query, MacroState &state) { RunInquiry(state, static_cast<uint8_t>(query), 1); }

// Here the table parameter is the expected value instead: all four block type commands share query
// 9 and differ in the type compared, 0 to 3.
void BlockTypeInquiryFamily(uint32_t type, MacroState &state) { RunInquiry(state, 9, static_cast<int16_t>(type)); }

void CharInquiryFamily(uint32_t, MacroState &state) {
  const MacroValue *c = OneArgument(state);
  // Without a usable number the flag is set to false explicitly, since RunInquiry is not reached
  // to clear it.
  if (!c || c->isText) {
    state.result = false;
    return;
  }
  // The step through int8_t sign-extends the character, so codes above 127 reach the kernel as
  // negatives: 0xE9 becomes -23, sent as 0xFFE9. Casting straight to int16_t would send 0x00E9, a
  // different value.
  RunInquiry(state, 7, static_cast<int16_t>(static_cast<int8_t>(c->number)));
}

void UndoClassFamily(uint32_t cls, MacroState &state) {
  SendToKernel(state, CommandBytes().Record(kOpSetUndoClass).Byte(static_cast<uint8_t>(cls)).Record(kOpReturn).Done());
}

// Flips the bit directly in the view's status, leaving the other options as they are. No command
// string runs, so this does not open the macro's undo group.
void TogglePersistentFamily(uint32_t option, MacroState &state) {
  if (KernelView *view = state.host->FocusedView(); view && view->status) view->status->options ^= option;
}

// Answers as the command table has it: the flag is set when persistent
// blocks are off, and the key maps are written for that.
void InquirePersistentFamily(uint32_t option, MacroState &state) {
  state.result = false;
  if (KernelView *view = state.host->FocusedView(); view && view->status) state.result = !(view->status->options & option);
}

// Does SendToKernel's work by hand, focus test and undo group included, because it has to look at
// the string after the kernel has run it.
void MatchPairFamily(uint32_t forward, MacroState &state) {
  if (!HasFocusedEditor(*state.host)) return;
  // The clear-match record takes bytes 0 and 1, which puts the match opcode at 2, its status at 3
  // and its operands at 4 to 6. Adding or removing a record ahead of it moves the status that is
  // tested below.
  std::vector<uint8_t> bytes = CommandBytes().Record(kOpClearMatch).Record(kOpMatchPair).Byte(static_cast<uint8_t>(forward))
                                   .Byte(0).Byte(1).Record(kOpFixScreenPos).Record(kOpReturn).Done();
  OpenMacroUndoGroup(state);
  state.host->FocusedApi()->ExecuteKernelCommands(bytes.data(), state.host->FocusedView());
  if (bytes[3] == 0) state.host->MessageBeep();  // the match record's status: no bracket found
}

// Shared by LiteralCharFamily and TypeLiteralKey. It goes through SendToKernel, so the character
// joins the macro run's undo group, unlike one typed by DefaultKeyHandler.
void TypeKeyByte(MacroState &state, uint8_t c) {
  SendToKernel(state, CommandBytes().Record(kOpClearMatch).Record(kOpTypeChar).Byte(c).Record(kOpFixScreenPos)
                          .Record(kOpReturn).Done());
}

// With an argument the character is typed at once. Without one the host reads the next key, which
// then arrives in TypeLiteralKey.
void LiteralCharFamily(uint32_t, MacroState &state) {
  const MacroValue *c = OneArgument(state);
  if (!c) {
    state.host->ReadLiteralKey(state);
    return;
  }
  if (c->isText) return;
  KernelView *view = state.host->FocusedView();
  // A tab becomes the smart tab opcode when the view's options ask for it; otherwise it is typed
  // as an ordinary byte 9 below.
  if (c->number == '\t' && view && view->status && (view->status->options & kOptHostSmartTab)) {
    KernelOpcodeFamily(kOpSmartTab, state);
    return;
  }
  TypeKeyByte(state, static_cast<uint8_t>(c->number));
}

void SyntaxHighlightFamily(uint32_t, MacroState &state) {
  const MacroValue *s = OneArgument(state);
  // A missing or text argument selects syntax 0 instead of cancelling the command.
  uint8_t syntax = s && !s->isText ? static_cast<uint8_t>(s->number) : 0;
  if (!HasFocusedEditor(*state.host)) return;
  SendToKernel(state, CommandBytes().Record(kOpSetSyntax).Byte(syntax).Record(kOpReturn).Done());
  // The repaint follows the kernel call so that the editor is drawn with the new syntax already
  // set.
  state.host->RepaintEditor();
}

void SearchOptionFamily(uint32_t option, MacroState &state) {
  state.host->ToggleSearchOption(static_cast<edit_kernel::SearchOption>(option));
}

void ClipAppendFamily(uint32_t append, MacroState &state) { state.host->SetAppendNextCut(append != 0); }

// Reads the flag that ClipAppendNextCut sets and ClipReplaceNextCut clears. When it is off, this
// is the same command as ClipCut.
void ClipMaybeAppendFamily(uint32_t, MacroState &state) {
  if (state.host->AppendNextCut()) {
    SendWindowCommand(state, Command(0));
    SendWindowCommand(state, Command(kIdEditClear));
  } else {
    SendWindowCommand(state, Command(kIdEditCut));
  }
}

void WindowCommandFamily(uint32_t parameter, MacroState &state) { SendWindowCommand(state, parameter); }

// Takes the bare id, not a value packed by Command: the host's send operation has no message
// argument, and the cast would cut the upper half off.
void FrameCommandFamily(uint32_t id, MacroState &state) { state.host->SendCommand(static_cast<uint16_t>(id)); }

void QuitFamily(uint32_t, MacroState &state) { state.host->PostCommand(kMessageQuit, 0); }

void RecordMacroFamily(uint32_t id, MacroState &state) { state.host->PostCommand(kMessageCommand, id); }

// The running test keeps a recorded macro that itself contains this command from starting a second
// playback inside the first.
void PlaybackMacroFamily(uint32_t id, MacroState &state) {
  if (state.host->PlaybackRunning()) return;
  // Waiting messages are removed before posting; in the other order the playback command could be
  // removed along with them.
  state.host->RemoveWaitingMessages();
  state.host->PostCommand(kMessageCommand, id);
}

// Lets a key map name such a command and have it found by FindEditorCommand. Running it leaves the
// result flag, the stack and the undo group untouched.
void NoOperationFamily(uint32_t, MacroState &) {}

}  // namespace command_families

using namespace command_families;

// What a parameter means depends on the family beside it: an opcode, a slot, a packed window
// command or a bare id, so changing a handler means checking its parameter too. The array size is
// fixed in the header. When adding an entry raise kEditorCommandCount, and when removing one lower
// it, or the last element is left with a null name that the lookup would pass to strcasecmp.
const EditorCommand kEditorCommands[kEditorCommandCount] = {
    {"AddWatch", NoOperationFamily, 0},
    {"BackspaceDelete", KernelOpcodeFamily, 37},
    {"BackTab", KernelOpcodeFamily, 94},
    {"BottomOfScreen", KernelOpcodeFamily, 29},
    {"BuildExpression", WindowCommandFamily, Command(2095)},
    {"CenterFixScreenPos", KernelOpcodeFamily, 53},
    {"CenterLineInWindow", KernelOpcodeFamily, 109},
    {"ClipAppendNextCut", ClipAppendFamily, 1},
    {"ClipCopy", WindowCommandFamily, Command(kIdEditCopy)},
    {"ClipCut", WindowCommandFamily, Command(kIdEditCut)},
    {"ClipMaybeAppendCut", ClipMaybeAppendFamily, 0},
    {"ClipPaste", WindowCommandFamily, Command(kIdEditPaste)},
    {"ClipReplaceNextCut", ClipAppendFamily, 0},
    {"CloseWindow", WindowCommandFamily, Command(2028)},
    {"CloseWithAbandon", WindowCommandFamily, Command(2021)},
    {"CloseWithSave", WindowCommandFamily, Command(2020)},
    {"CompileFile", NoOperationFamily, 0},
    {"CopyBlock", KernelOpcodeFamily, 40},
    {"CreatePane", NoOperationFamily, 0},
    {"CursorCharLeft", KernelOpcodeFamily, 19},
    {"CursorCharRight", KernelOpcodeFamily, 18},
    {"CursorDown", KernelOpcodeFamily, 21},
    {"CursorLeft", KernelOpcodeFamily, 17},
    {"CursorLeftSkipWhite", SkipFamily, 2},
    {"CursorLeftSkipWord", SkipFamily, 0},
    {"CursorLeftSkipWordStream", SkipFamily, 32},
    {"CursorLeftSkipNonWhite", SkipFamily, 3},
    {"CursorLeftSkipNonWord", SkipFamily, 1},
    {"CursorLineToWindowTop", KernelOpcodeFamily, 92},
    {"CursorLineToWindowBottom", KernelOpcodeFamily, 93},
    {"CursorRight", KernelOpcodeFamily, 16},
    {"CursorRightSkipWhite", SkipFamily, 18},
    {"CursorRightSkipWord", SkipFamily, 16},
    {"CursorRightSkipWordStream", SkipFamily, 48},
    {"CursorRightSkipNonWhite", SkipFamily, 19},
    {"CursorRightSkipNonWord", SkipFamily, 17},
    {"CursorSwitchedLeft", KernelOpcodeFamily, 70},
    {"CursorSwitchedRight", KernelOpcodeFamily, 69},
    {"CursorUp", KernelOpcodeFamily, 20},
    {"DebugMenu", NoOperationFamily, 0},
    {"DeleteBlock", FixedStringFamily, 0},
    {"DeleteChar", KernelOpcodeFamily, 36},
    {"DeletePane", NoOperationFamily, 0},
    {"DeleteTempBlock", FixedStringFamily, 1},
    {"EditMenu", NoOperationFamily, 0},
    {"EndCursor", KernelOpcodeFamily, 31},
    {"ExtendBlockBeg", KernelOpcodeFamily, 85},
    {"ExtendBlockEnd", KernelOpcodeFamily, 86},
    {"FileMenu", NoOperationFamily, 0},
    {"FirstNonBlank", KernelOpcodeFamily, 115},
    {"FixCursorPos", KernelOpcodeFamily, 51},
    {"FixScreenPos", KernelOpcodeFamily, 52},
    {"ForeTab", KernelOpcodeFamily, 106},
    {"FullPaintScreen", KernelOpcodeFamily, 8},
    {"GetFindString", WindowCommandFamily, Command(2061)},
    {"GoToLine", WindowCommandFamily, Command(2065)},
    {"GotoWindow1", NoOperationFamily, 0},
    {"GotoWindow2", NoOperationFamily, 0},
    {"GotoWindow3", NoOperationFamily, 0},
    {"GotoWindow4", NoOperationFamily, 0},
    {"GotoWindow5", NoOperationFamily, 0},
    {"GotoWindow6", NoOperationFamily, 0},
    {"GotoWindow7", NoOperationFamily, 0},
    {"GotoWindow8", NoOperationFamily, 0},
    {"GotoWindow9", NoOperationFamily, 0},
    {"Help", NoOperationFamily, 0},
    {"HelpMenu", NoOperationFamily, 0},
    {"HelpTopicSearch", NoOperationFamily, 0},
    {"HideBlock", KernelOpcodeFamily, 63},
    {"HighlightBlock", KernelOpcodeFamily, 38},
    {"HomeCursor", KernelOpcodeFamily, 30},
    {"IncrementalSearch", NoOperationFamily, 0},
    {"IndentBlock", IndentFamily, 0},
    {"InqAutoIndent", InquiryFamily, 4},
    {"InqAutoOutdent", InquiryFamily, 5},
    {"InqColumnBlock", BlockTypeInquiryFamily, 2},
    {"InqCursorAtBOL", InquiryFamily, 0},
    {"InqCursorAtBOW", InquiryFamily, 2},
    {"InqCursorAtEOL", InquiryFamily, 1},
    {"InqCursorAtEOW", InquiryFamily, 3},
    {"InqCursorInBlock", InquiryFamily, 14},
    {"InqCursorOnChar", CharInquiryFamily, 0},
    {"InqCursorPastEOL", InquiryFamily, 12},
    {"InqCursorPastEOF", InquiryFamily, 13},
    {"InqCursorPastRightMargin", InquiryFamily, 15},
    {"InqEmptyLine", InquiryFamily, 10},
    {"InqInclusiveBlock", BlockTypeInquiryFamily, 0},
    {"InqLineBlock", BlockTypeInquiryFamily, 1},
    {"InqNonInclusiveBlock", BlockTypeInquiryFamily, 3},
    {"InqOvertype", InquiryFamily, 6},
    {"InqPersistentBlock", InquirePersistentFamily, kOptPersistentBlocks},
    {"InqValidBlock", InquiryFamily, 8},
    {"InqValidEmptyBlock", InquiryFamily, 16},
    {"InqValidTempBlock", InquiryFamily, 11},
    {"InsertText", InsertTextFamily, 0},
    {"Inspect", NoOperationFamily, 0},
    {"LeftOfLine", KernelOpcodeFamily, 26},
    {"LeftOfScreen", KernelOpcodeFamily, 107},
    {"LiteralChar", LiteralCharFamily, 0},
    {"LocalMenu", NoOperationFamily, 0},
    {"LowerCaseBlock", KernelOpcodeFamily, 96},
    {"MakeProject", NoOperationFamily, 0},
    {"MatchPairBackward", MatchPairFamily, 0},
    {"MatchPairForward", MatchPairFamily, 1},
    {"Menu", NoOperationFamily, 0},
    {"Modify", NoOperationFamily, 0},
    {"MoveBlock", KernelOpcodeFamily, 41},
    {"MovePaneEdge", NoOperationFamily, 0},
    {"MoveToBlockBeg", MarkerSlotFamily, 2},
    {"MoveToBlockEnd", MarkerSlotFamily, 3},
    {"MoveToMark", BookmarkFamily, kOpMoveToMark},
    {"MoveToPane", NoOperationFamily, 0},
    {"MoveToPrevPos", MarkerSlotFamily, 1},
    {"MoveToRightMargin", KernelOpcodeFamily, 134},
    {"MoveToTempEnd", MarkerSlotFamily, 5},
    {"MoveToTempPos", MarkerSlotFamily, 4},
    {"NextBuffer", NoOperationFamily, 0},
    {"NextError", NoOperationFamily, 0},
    {"NullCmd", KernelOpcodeFamily, 0},
    {"OpenFile", FrameCommandFamily, 2015},
    {"OutdentBlock", IndentFamily, 1},
    {"PageDown", KernelOpcodeFamily, 72},
    {"PageScreenDown", KernelOpcodeFamily, 72},
    {"PageScreenUp", KernelOpcodeFamily, 71},
    {"PageUp", KernelOpcodeFamily, 71},
    {"PaintScreen", KernelOpcodeFamily, 8},
    {"PlaybackKeyMacro", PlaybackMacroFamily, 2086},
    {"PrevBuffer", NoOperationFamily, 0},
    {"PrevError", NoOperationFamily, 0},
    {"PrintFile", FrameCommandFamily, 2029},
    {"ProjectMenu", NoOperationFamily, 0},
    {"Quit", QuitFamily, 0},
    {"ReadBlock", NoOperationFamily, 0},
    {"RecordKeyMacro", RecordMacroFamily, 2085},
    {"ReDo", FixedStringFamily, 6},
    {"RepeatSearch", WindowCommandFamily, Command(2062)},
    {"Replace", WindowCommandFamily, Command(2063)},
    {"ResetProgram", NoOperationFamily, 0},
    {"ReverseSearch", NoOperationFamily, 0},
    {"RightOfLine", KernelOpcodeFamily, 27},
    {"RightOfScreen", KernelOpcodeFamily, 108},
    {"RunProgram", WindowCommandFamily, Command(2111)},
    {"RunToHere", NoOperationFamily, 0},
    {"SaveAll", NoOperationFamily, 0},
    {"SaveFile", WindowCommandFamily, Command(2018)},
    {"SaveFileAs", NoOperationFamily, 0},
    {"ScrollScreenDown", KernelOpcodeFamily, 23},
    {"ScrollScreenUp", KernelOpcodeFamily, 22},
    {"SearchMenu", NoOperationFamily, 0},
    {"SetAutoIndent", KernelOpcodeFamily, 59},
    {"SetAutoOutdent", KernelOpcodeFamily, 61},
    {"SetBlockBeg", MarkerSlotFamily, 18},
    {"SetBlockEnd", MarkerSlotFamily, 19},
    {"SetColumnBlock", FixedStringFamily, 4},
    {"SetCursorThroughTabMode", KernelOpcodeFamily, 74},
    {"SetInclusiveBlock", FixedStringFamily, 2},
    {"SetInsertMode", KernelOpcodeFamily, 33},
    {"SetLineBlock", FixedStringFamily, 3},
    {"SetMark", BookmarkFamily, kOpSetMark},
    {"SetNonInclusiveBlock", FixedStringFamily, 5},
    {"SetOptimalFillMode", KernelOpcodeFamily, 66},
    {"SetPrevPos", MarkerSlotFamily, 17},
    {"SetTabbingMode", KernelOpcodeFamily, 64},
    {"SetTempEndPos", MarkerSlotFamily, 21},
    {"SetTempPos", MarkerSlotFamily, 20},
    {"SmartTab", KernelOpcodeFamily, 68},
    {"Step", NoOperationFamily, 0},
    {"SwapPrevPos", KernelOpcodeFamily, 43},
    {"SyntaxHighlight", SyntaxHighlightFamily, 0},
    {"ToggleAutoIndent", KernelOpcodeFamily, 58},
    {"ToggleAutoOutdent", KernelOpcodeFamily, 60},
    {"ToggleBreakpoint", NoOperationFamily, 0},
    {"ToggleCase", KernelOpcodeFamily, 116},
    {"ToggleCaseSensitive", SearchOptionFamily, kSearchCaseSensitive},
    {"ToggleCursorThroughTabMode", KernelOpcodeFamily, 73},
    {"ToggleHideBlock", KernelOpcodeFamily, 39},
    {"ToggleInsert", ToggleInsertFamily, 32},
    {"ToggleMarginMarker", WindowCommandFamily, Command(0)},
    {"ToggleOptimalFillMode", KernelOpcodeFamily, 67},
    {"TogglePersistentBlock", TogglePersistentFamily, kOptPersistentBlocks},
    {"ToggleRegExp", SearchOptionFamily, kSearchRegExp},
    {"ToggleTabbingMode", KernelOpcodeFamily, 65},
    {"TopOfScreen", KernelOpcodeFamily, 28},
    {"Trace", NoOperationFamily, 0},
    {"UnDo", FixedStringFamily, 7},
    {"UndoGroupWithAny", UndoClassFamily, 0},
    {"UndoGroupWithCursor", UndoClassFamily, 4},
    {"UndoGroupWithDelete", UndoClassFamily, 3},
    {"UndoGroupWithInsert", UndoClassFamily, 2},
    {"UndoGroupWithNone", UndoClassFamily, 1},
    {"UpperCaseBlock", KernelOpcodeFamily, 95},
    {"ViewCallStack", NoOperationFamily, 0},
    {"WindowCascade", NoOperationFamily, 0},
    {"WindowList", NoOperationFamily, 0},
    {"WindowMenu", NoOperationFamily, 0},
    {"WindowTileHorz", NoOperationFamily, 0},
    {"WindowTileVert", NoOperationFamily, 0},
    {"WriteBlock", NoOperationFamily, 0},
    {"ZoomWindow", WindowCommandFamily, Command(0)},
};

// A linear scan, so table order matters only if two names are equal apart from case, when the
// first wins. The pointer refers to the static table and needs no freeing.
const EditorCommand *FindEditorCommand(const std::string &name) {
  for (const EditorCommand &command : kEditorCommands)
    if (strcasecmp(command.name, name.c_str()) == 0) return &command;
  return nullptr;
}

bool TypeLiteralKey(uint32_t key, MacroState &state) {
  // The virtual flag is the highest of the four key flags, so one comparison rejects every virtual
  // key. Ctrl and Alt combinations are refused too.
  if (key >= kKeyVirtual || (key & (kKeyCtrl | kKeyAlt))) return false;
  // Shift is already reflected in the character, so its flag is dropped: 0x400041 becomes 0x41.
  // Control characters are let through here, which is how a tab or escape can be typed literally.
  key &= ~kKeyShift;
  if (!HasFocusedEditor(*state.host)) return false;
  command_families::TypeKeyByte(state, static_cast<uint8_t>(key));
  // Reached only when the key was accepted and typed; the refusals above return without it.
  state.host->EndOfKey();
  return true;
}

bool DefaultKeyHandler(uint32_t key, MacroState &state) {
  // The limit is kKeyVirtual minus 1, the same test for virtual keys as in TypeLiteralKey.
  if (key > 0x7FFFFF || (key & (kKeyCtrl | kKeyAlt))) return false;
  key &= ~kKeyShift;
  // Codes up to 31, such as tab (9) and return (13), are left to the key map's bindings, as is any
  // key pressed while no editor has the focus.
  if (key <= 31 || !HasFocusedEditor(*state.host)) return false;
  // The string opens its own undo group and ends the command, so typed
  // characters group by the kernel's own rule.
  EditorCommandHost &host = *state.host;
  // OpenMacroUndoGroup is bypassed, so the playback bracket has to be claimed here: a typed
  // character may be the first thing a playback sends. sentKernelCommand stays as it was, because
  // the group opened below belongs to this one string.
  if (host.TakePlaybackUndoBracket()) ExecuteOnFocused(host, CommandBytes().Record(kOpBeginMacroUndo).Record(kOpReturn).Done());
  ExecuteOnFocused(host, CommandBytes().Record(kOpBeginUndoGroup).Record(kOpClearMatch).Record(kOpTypeChar)
                             .Byte(static_cast<uint8_t>(key)).Record(kOpFixScreenPos).Record(kOpEndCommand).Done());
  return true;
}

}  // namespace edit_kernel
