// Short fixed command strings the editor windows and the host run on an
// edit kernel: undo and redo, inserting a text, fetching the marked text,
// state questions. Each builds its records, runs them once through the
// kernel's execute entry on the view, and answers as noted.
#pragma once

#include <cstdint>

#include "ide/editor/kernel/kernel_view.h"

namespace edit_kernel {

using ExecuteEntry = uint16_t (*)(const uint8_t *commands, KernelView *view);

// Inquiry 8 answers 1: the block is shown highlighted (ends the command).
// Inquiry 14 answers 1: the cursor lies in the marked block.
bool KernelStateIs(uint8_t selector, ExecuteEntry execute, KernelView *view);
// Clears the match highlight and inserts the text (nothing for "").
uint16_t InsertKernelText(const char *text, ExecuteEntry execute, KernelView *view);
// The length of the marked block's text; 0 when there is none.
uint32_t GetKernelTextLength(ExecuteEntry execute, KernelView *view);
// At most size bytes of the block text into buffer, terminated after the
// last byte copied: the buffer holds size + 1 bytes.
bool GetKernelText(uint32_t size, char *buffer, ExecuteEntry execute, KernelView *view);
uint16_t BeginMacroUndoGroup(ExecuteEntry execute, KernelView *view);
uint16_t EndMacroUndoGroup(ExecuteEntry execute, KernelView *view);
uint16_t RunKernelEnd(ExecuteEntry execute, KernelView *view);
void KernelUndo(ExecuteEntry execute, KernelView *view);
void KernelRedo(ExecuteEntry execute, KernelView *view);
// Empties the undo history: the limit is read, set to 0 and set back.
uint16_t ClearKernelUndo(ExecuteEntry execute, KernelView *view);
uint8_t GetKernelBlockType(ExecuteEntry execute, KernelView *view);
void SetKernelBlockType(uint8_t type, ExecuteEntry execute, KernelView *view);
// The text's colouring syntax id, 0 for none.
uint8_t GetKernelSyntax(ExecuteEntry execute, KernelView *view);
void ClearMatchAndDeleteBlock(ExecuteEntry execute, KernelView *view);
// Moves the cursor to the match's start and end (so both come into view)
// without undo records, then puts it back.
void ShowMatchBounds(ExecuteEntry execute, KernelView *view);

}  // namespace edit_kernel
