// The fixed command strings and the reader and writers they hand the kernel.
#include "ide/editor/kernel/kernel_shortcuts.h"

#include <cstring>

#include "ide/editor/kernel/command_string.h"
#include "ide/editor/kernel/kernel_status.h"

namespace edit_kernel {
namespace {

// The caller's NUL-terminated text from the cursor; the terminator is
// copied but not counted, and then the cursor becomes null.
int16_t ReadShortcutText(int16_t count, char *destination, void *user) {
  auto *cursor = static_cast<const char **>(user);
  // A null cursor means an earlier call reached the terminator, so 0 tells the kernel that the
  // text has ended.
  if (!*cursor || count <= 0) return 0;
  int16_t copied = 0;
  while (copied < count) {
    // For "new " and a count of 3, the first call delivers "new", the second the blank plus its
    // uncounted terminator, the third 0. A text exactly count long leaves the cursor on its
    // terminator, and the next call delivers 0.
    char c = (*cursor)[copied];
    destination[copied] = c;
    if (c == '\0') {
      *cursor = nullptr;
      return copied;
    }
    ++copied;
  }
  *cursor += copied;
  return copied;
}

// Adds up the sizes without looking at the data. Handing count back reports success, since a
// writer signals failure with a negative answer.
int16_t CountShortcutText(int16_t count, const char *, void *user) {
  *static_cast<uint32_t *>(user) += static_cast<uint32_t>(count > 0 ? count : 0);
  return count;
}

// next points just past the last byte copied, and next plus remaining stays the end of the size
// bytes asked for.
struct CopyState {
  uint32_t remaining;
  char *next;
};

int16_t CopyShortcutText(int16_t count, const char *data, void *user) {
  auto *state = static_cast<CopyState *>(user);
  // A full buffer answers 0, not a negative value, so a longer block is cut short without counting
  // as a host failure.
  if (state->remaining == 0 || count <= 0) return 0;
  // n never exceeds count, so it fits the int16_t answer. With 5 bytes remaining and a count of
  // 15, n is 5.
  uint32_t n = static_cast<uint32_t>(count) < state->remaining ? static_cast<uint32_t>(count) : state->remaining;
  std::memcpy(state->next, data, n);
  state->next += n;
  state->remaining -= n;
  return static_cast<int16_t>(n);
}

uint16_t Run(CommandString &commands, ExecuteEntry execute, KernelView *view) {
  return execute(commands.Data(), view);
}

}  // namespace

bool KernelStateIs(uint8_t selector, ExecuteEntry execute, KernelView *view) {
  // Starts at 0, so an inquiry that writes no answer reads as false.
  uint8_t answer = 0;
  CommandString commands;
  commands.Op(kOpInquire).Byte(selector).Short(1).Pointer(&answer);
  if (selector == 8)
    commands.End();
  else
    commands.Return();
  Run(commands, execute, view);
  return answer != 0;
}

uint16_t InsertKernelText(const char *text, ExecuteEntry execute, KernelView *view) {
  // The reader advances this local through its address, so it must be done with it before execute
  // returns.
  const char *cursor = text;
  CommandString commands;
  commands.Op(kOpClearMatch).Op(kOpInsertStream).Callback(ReadShortcutText).Pointer(&cursor).Return();
  return Run(commands, execute, view);
}

uint32_t GetKernelTextLength(ExecuteEntry execute, KernelView *view) {
  uint32_t total = 0;
  CommandString commands;
  commands.Op(kOpWriteBlock).Callback(CountShortcutText).Pointer(&total).Byte(0).End();
  Run(commands, execute, view);
  return total;
}

bool GetKernelText(uint32_t size, char *buffer, ExecuteEntry execute, KernelView *view) {
  // When no text is delivered, next still equals buffer and the terminator lands in buffer[0].
  CopyState state{size, buffer};
  CommandString commands;
  commands.Op(kOpWriteBlock).Callback(CopyShortcutText).Pointer(&state).Byte(0).End();
  Run(commands, execute, view);
  *state.next = '\0';
  return true;
}

uint16_t BeginMacroUndoGroup(ExecuteEntry execute, KernelView *view) {
  CommandString commands;
  commands.Op(kOpBeginMacroUndo).End();
  return Run(commands, execute, view);
}

uint16_t EndMacroUndoGroup(ExecuteEntry execute, KernelView *view) {
  CommandString commands;
  commands.Op(kOpEndMacroUndo).End();
  return Run(commands, execute, view);
}

uint16_t RunKernelEnd(ExecuteEntry execute, KernelView *view) {
  CommandString commands;
  commands.End();
  return Run(commands, execute, view);
}

void KernelUndo(ExecuteEntry execute, KernelView *view) {
  CommandString commands;
  commands.Op(kOpUndo).Op(kOpFixScreenPos).End();
  Run(commands, execute, view);
}

void KernelRedo(ExecuteEntry execute, KernelView *view) {
  CommandString commands;
  commands.Op(kOpRedo).Op(kOpFixScreenPos).End();
  Run(commands, execute, view);
}

uint16_t ClearKernelUndo(ExecuteEntry execute, KernelView *view) {
  uint32_t limit = 0;
  // Two strings are needed because Long takes the value of limit while the second is being built,
  // so the read must have run by then.
  CommandString read;
  read.Op(kOpGetUndoLimit).Pointer(&limit).Return();
  Run(read, execute, view);
  // The limit read above becomes the operand of the last record.
  CommandString reset;
  reset.Op(kOpSetUndoLimit).Long(0).Op(kOpSetUndoLimit).Long(static_cast<int32_t>(limit)).Return();
  return Run(reset, execute, view);
}

uint8_t GetKernelBlockType(ExecuteEntry execute, KernelView *view) {
  uint32_t type = 0;
  CommandString commands;
  commands.Op(kOpGetBlockType).Pointer(&type).Return();
  Run(commands, execute, view);
  return static_cast<uint8_t>(type);
}

void SetKernelBlockType(uint8_t type, ExecuteEntry execute, KernelView *view) {
  CommandString commands;
  commands.Op(kOpSetBlockType).Byte(type).Return();
  Run(commands, execute, view);
}

uint8_t GetKernelSyntax(ExecuteEntry execute, KernelView *view) {
  uint32_t syntax = 0;
  CommandString commands;
  commands.Op(kOpGetSyntax).Pointer(&syntax).Return();
  Run(commands, execute, view);
  return static_cast<uint8_t>(syntax);
}

void ClearMatchAndDeleteBlock(ExecuteEntry execute, KernelView *view) {
  CommandString commands;
  commands.Op(kOpClearMatch).Op(kOpDeleteBlock).Byte(0).Op(kOpFixScreenPos).Return();
  Run(commands, execute, view);
}

void ShowMatchBounds(ExecuteEntry execute, KernelView *view) {
  TextPos saved = view->cursor;
  KernelStatus *status = view->status;
  uint32_t options = status ? status->options : 0;
  // Set before the first run, so that neither cursor move leaves an undo record.
  if (status) status->options |= kOptNoUndoThisExecution;
  CommandString start;
  start.Op(kOpGoToMatch).Byte(1).Op(kOpFixScreenPos).Return();
  Run(start, execute, view);
  CommandString end;
  end.Op(kOpGoToMatch).Byte(0).Op(kOpFixScreenPos).Return();
  Run(end, execute, view);
  // Puts back this one bit and keeps other option changes made during the runs. From 0x2DF the
  // options go to 0xADF and back; a bit already set on entry stays set.
  if (status) status->options = (status->options & ~kOptNoUndoThisExecution) | (options & kOptNoUndoThisExecution);
  // Restored before the last run, so the screen fix works from the saved cursor and not from the
  // match.
  view->cursor = saved;
  CommandString fix;
  fix.Op(kOpFixScreenPos).Return();
  Run(fix, execute, view);
}

}  // namespace edit_kernel
