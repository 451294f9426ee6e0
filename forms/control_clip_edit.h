// `IControlClipEdit` (interface 105): what a control answers about the Edit
// commands, so that a form's Edit menu items are enabled as the current
// control allows, and the command ids those items send the control's window.
#pragma once

#include <cstdint>

// The class library's edit command ids, sent to a control's window.
constexpr uint32_t kEditCommandClear = 57632;
constexpr uint32_t kEditCommandCopy = 57634;
constexpr uint32_t kEditCommandCut = 57635;
constexpr uint32_t kEditCommandPaste = 57637;
constexpr uint32_t kEditCommandUndo = 57643;

// In slot order; each answers whether the command applies now (0 or 1).
class IControlClipEdit {
 public:
  virtual int32_t CanUndo() = 0;
  virtual int32_t CanCut() = 0;
  virtual int32_t CanCopy() = 0;
  virtual int32_t CanPaste() = 0;
  virtual int32_t CanClear() = 0;
  virtual int32_t CanSelectAll() = 0;

 protected:
  ~IControlClipEdit() = default;
};
