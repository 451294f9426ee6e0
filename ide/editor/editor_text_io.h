// Moving text between a code-editor window's kernel and the system's
// streams: the kernel's reader and writer over a stream, a watch on the
// kernel's line-too-long notice, loading and inserting with the line limit
// raised until the longest line fits (or the limit can go no higher), and
// the safe rewrite of a file from the text. Bytes pass unchanged both ways.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/stream_koral.h"
#include "ide/editor/kernel/kernel_status.h"
#include "ide/editor/kernel/scriv_view.h"

namespace editor {

// The longest line the editor takes, and the first raise of the limit (each
// further raise doubles it).
constexpr int kLongestEditorLine = 4096;
constexpr int kFirstLineLimitRaise = 128;

// What the kernel's reader and writer callbacks get as their user value: the
// stream, and the cause of the file exception that ended a transfer (-1 for
// none), which the callbacks cannot pass through the kernel.
struct KernelStreamContext {
  IStreamKoral *stream = nullptr;
  int failureCause = -1;
};
int16_t ReadForKernel(int16_t maxBytes, char *buffer, void *context);
int16_t WriteForKernel(int16_t count, const char *buffer, void *context);

// Notes the kernel's line-too-long notice (notification 64) on a text while
// it lives, through a listener slot of its own.
class LineTooLongWatch {
 public:
  explicit LineTooLongWatch(edit_kernel::KernelStatus *status);
  ~LineTooLongWatch();
  LineTooLongWatch(const LineTooLongWatch &) = delete;
  LineTooLongWatch &operator=(const LineTooLongWatch &) = delete;
  bool Hit() const { return hit_; }
  void Clear() { hit_ = false; }

 private:
  static void OnNotice(void *user, uint16_t bits, edit_kernel::KernelStatus *status);
  edit_kernel::KernelStatus *status_;
  int slot_ = -1;
  bool hit_ = false;
};

// One transfer: a load or insertion succeeded when the kernel reported no
// failure, its status byte is 0 and no line was too long.
struct KernelTransfer {
  uint16_t result = 0;
  uint8_t status = 0;
  bool lineTooLong = false;
  int failureCause = -1;
  bool Succeeded() const { return result == 0 && status == 0 && !lineTooLong; }
};

// The whole stream, from where it stands, becomes the text.
KernelTransfer LoadKernelText(edit_kernel::CScrivView &view, IStreamKoral &stream);
// The stream goes in at the cursor and becomes the block.
KernelTransfer InsertKernelStream(edit_kernel::CScrivView &view, IStreamKoral &stream);
// The whole text, or the marked block, with every line end as it was read.
KernelTransfer WriteKernelText(edit_kernel::CScrivView &view, IStreamKoral &stream, bool blockOnly);

// Runs `load` (which empties and reloads the text and answers its transfer)
// and, while it fails on a line that is too long, raises the window's line
// limit to the kernel's base length plus 128, 256, 512, ... (at most 4096)
// and runs it again. Answers the last transfer.
KernelTransfer LoadRaisingLineLimit(edit_kernel::CScrivView &view, const std::function<KernelTransfer()> &load);

// The length in bytes of the stream's longest line (a line ends at CR or LF),
// read from its start; the stream is left at its start again.
int32_t LongestStreamLine(IStreamKoral &stream);
// Raises the text's line limit, keeping the text, in the steps of
// LoadRaisingLineLimit until a line of `length` bytes fits; false (the limit
// unchanged) when no step up to 4096 holds it.
bool RaiseLineLimitToHold(edit_kernel::CScrivView &view, int32_t length);

// Rewrites the stream's file from the whole text through the safe rewrite:
// the old contents stay whole until the new ones are complete, and become
// the backup when `fileExisted`. 0 on success, else the run-time error that
// stands for the failure (a file exception's mapped error; 1 when the
// kernel could not write), with the old file in place.
int SaveKernelTextSafely(edit_kernel::CScrivView &view, IFileStream &stream, bool fileExisted);

}  // namespace editor
