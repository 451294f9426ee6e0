// Kernel transfers over the system's streams, the line-limit raises and the
// safe rewrite of a file from an editor's text.
#include "ide/editor/editor_text_io.h"

#include <algorithm>
#include <vector>

#include "foundation/error_mappings.h"
#include "ide/editor/kernel/command_string.h"
#include "ide/editor/kernel/kernel_opcodes.h"
#include "ide/editor/kernel/kernel_types.h"
#include "platform/mfc/file_exception.h"

namespace editor {

using namespace edit_kernel;

// Moves text between an editor kernel and a stream by running a command record whose callbacks
// read or write that stream. The callbacks catch CFileException and leave its cause in the shared
// KernelStreamContext, which is copied into the transfer once the kernel returns. Two helpers
// raise the line limit in the same steps, one by loading again, the other ahead of an insertion.
// Saving writes the whole text between BeginSafeWrite and CommitSafeWrite, and an error in between
// ends in AbortSafeWrite.
int16_t ReadForKernel(int16_t maxBytes, char *buffer, void *context) {
  auto *transfer = static_cast<KernelStreamContext *>(context);
  try {
    // A negative request counts as zero; cast straight to UINT, -1 would ask for over four billion
    // bytes.
    return static_cast<int16_t>(transfer->stream->Read(buffer, static_cast<UINT>(std::max<int16_t>(maxBytes, 0))));
  } catch (CFileException &failure) {
    transfer->failureCause = failure.m_cause;
    return -1;
  }
}

int16_t WriteForKernel(int16_t count, const char *buffer, void *context) {
  auto *transfer = static_cast<KernelStreamContext *>(context);
  try {
    // A short write that throws nothing is given the disk-full cause, so the save reports a mapped
    // file error and not the plain 1.
    if (transfer->stream->Write(buffer, static_cast<UINT>(count)) != static_cast<UINT>(count)) {
      transfer->failureCause = CFileException::diskFull;
      return -1;
    }
    return count;
  } catch (CFileException &failure) {
    transfer->failureCause = failure.m_cause;
    return -1;
  }
}

// Takes the first slot whose mask is 0. With a null status or no free slot, slot_ stays -1 and Hit
// stays false.
LineTooLongWatch::LineTooLongWatch(KernelStatus *status) : status_(status) {
  if (!status_) return;
  for (int i = 0; i < static_cast<int>(std::size(status_->listeners)); ++i)
    if (status_->listeners[i].mask == 0) {
      status_->listeners[i] = {kNotifyLineTooLong, &LineTooLongWatch::OnNotice, this};
      slot_ = i;
      return;
    }
}

LineTooLongWatch::~LineTooLongWatch() {
  // The slot holds a pointer to this watch, so it is emptied before the watch dies; the status
  // must still exist here.
  if (slot_ >= 0) status_->listeners[slot_] = {};
}

void LineTooLongWatch::OnNotice(void *user, uint16_t, KernelStatus *) { static_cast<LineTooLongWatch *>(user)->hit_ = true; }

namespace {

KernelTransfer RunStreamRecord(CScrivView &view, uint8_t opcode, IStreamKoral &stream, bool withKeepLineEnds,
                               bool positionFirst = false) {
  KernelTransfer transfer;
  if (!view.HasKernel()) {
    transfer.result = kResultOtherError;
    return transfer;
  }
  KernelStreamContext context{&stream};
  LineTooLongWatch watch(view.Status());
  CommandString commands;
  const bool writes = opcode == kOpWriteText || opcode == kOpWriteBlock;
  commands.Op(opcode);
  // The opcode's byte is read back as the command's status after the run. An index is kept because
  // later appends may move the buffer.
  const size_t statusAt = commands.Size() - 1;
  if (writes) commands.Callback(&WriteForKernel);
  else commands.Callback(&ReadForKernel);
  commands.Pointer(&context);
  if (withKeepLineEnds) commands.Byte(1);
  if (positionFirst) commands.Op(kOpFixScreenPos);
  commands.Return();
  transfer.result = view.Execute()(commands.Data(), &view.View());
  transfer.status = commands.Data()[statusAt];
  transfer.lineTooLong = watch.Hit();
  transfer.failureCause = context.failureCause;
  return transfer;
}

// The limit's raises: base + 128, 256, 512, ... and last the whole room up
// to the longest line; 0 when the room is used up.
int NextLineLimitRaise(int base, int current) {
  const int room = kLongestEditorLine - base;
  if (current - base >= room) return 0;
  int raise = kFirstLineLimitRaise;
  while (base + raise <= current) raise *= 2;
  return std::min(raise, room);
}

}  // namespace

KernelTransfer LoadKernelText(CScrivView &view, IStreamKoral &stream) {
  return RunStreamRecord(view, kOpLoadText, stream, false);
}

KernelTransfer InsertKernelStream(CScrivView &view, IStreamKoral &stream) {
  return RunStreamRecord(view, kOpInsertStream, stream, false, true);
}

KernelTransfer WriteKernelText(CScrivView &view, IStreamKoral &stream, bool blockOnly) {
  return RunStreamRecord(view, blockOnly ? kOpWriteBlock : kOpWriteText, stream, true);
}

KernelTransfer LoadRaisingLineLimit(CScrivView &view, const std::function<KernelTransfer()> &load) {
  KernelTransfer transfer = load();
  const int base = view.Settings()->api ? view.Settings()->api->maxLineLength : kLongestEditorLine;
  // Only a line that is too long is worth another load; other failures are returned at once.
  // Without an API record the base is 4096, which leaves no room for a raise.
  while (!transfer.Succeeded() && transfer.lineTooLong && view.HasKernel()) {
    const int raise = NextLineLimitRaise(base, view.Status()->maxLineLength);
    if (raise == 0 || !view.SetMaxLineLength(raise)) break;
    transfer = load();
  }
  return transfer;
}

int32_t LongestStreamLine(IStreamKoral &stream) {
  std::vector<char> chunk(8192);
  // Both counters outlive a chunk, so a line that crosses a chunk's end is measured whole, and a
  // last line without a line end counts too.
  int32_t longest = 0, current = 0;
  stream.SeekToBegin();
  for (;;) {
    const UINT got = stream.Read(chunk.data(), static_cast<UINT>(chunk.size()));
    if (got == 0) break;
    for (UINT i = 0; i < got; ++i) {
      if (chunk[i] == '\r' || chunk[i] == '\n') {
        current = 0;
        continue;
      }
      longest = std::max(longest, ++current);
    }
  }
  stream.SeekToBegin();
  return longest;
}

bool RaiseLineLimitToHold(CScrivView &view, int32_t length) {
  if (!view.HasKernel()) return false;
  if (length <= view.Status()->maxLineLength) return true;
  const int base = view.Settings()->api ? view.Settings()->api->maxLineLength : kLongestEditorLine;
  // The steps run on a local copy, so a failure leaves the status alone. With base and limit 1024,
  // a length of 2000 goes through 1152, 1280 and 1536 to 2048.
  int limit = view.Status()->maxLineLength;
  while (limit < length) {
    const int raise = NextLineLimitRaise(base, limit);
    if (raise == 0) return false;
    limit = base + raise;
  }
  view.Status()->maxLineLength = static_cast<int16_t>(limit);
  return true;
}

int SaveKernelTextSafely(CScrivView &view, IFileStream &stream, bool fileExisted) {
  try {
    stream.BeginSafeWrite();
  } catch (CFileException &failure) {
    return FileErrorToRuntimeError(failure.m_cause, 0);
  }
  int error = 0;
  try {
    KernelTransfer transfer = WriteKernelText(view, stream, false);
    // The file's cause is tested first because it says more than the kernel's result, which only
    // yields 1.
    if (transfer.failureCause >= 0) error = FileErrorToRuntimeError(transfer.failureCause, 0);
    else if (transfer.result != 0 || transfer.status != 0) error = 1;
    // The commit stays inside the try, so its own failure is mapped and aborted like a failed
    // write.
    if (!error) stream.CommitSafeWrite(fileExisted ? TRUE : FALSE);
  } catch (CFileException &failure) {
    error = FileErrorToRuntimeError(failure.m_cause, 0);
  }
  if (error) {
    try {
      stream.AbortSafeWrite();
    } catch (CFileException &) {
      // The twin could not go: the file itself is untouched all the same.
    }
  }
  return error;
}

}  // namespace editor
