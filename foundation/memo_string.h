// CMemoString: a read-only window over the text of a memo field, laid over
// its display template while it reads, as a memo is rendered as text for a
// page. The field is reached through the table layer's field services; the
// window holds 4096 characters at a time and moves or grows as ranges ask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/var.h"
#include "platform/mfc/string.h"

class CMemoString {
 public:
  // Opens the field's data and loads the window at offset 0. The cell is
  // copied; the texts are the display template and its function codes.
  CMemoString(const CVar &fieldRef, const char *pictureTemplate, const char *functionText);
  // Releases the field's data.
  ~CMemoString();
  CMemoString(const CMemoString &) = delete;
  CMemoString &operator=(const CMemoString &) = delete;

  // The n characters from `offset` (zeros past the field's end), valid until
  // the next call. The window is loaded at the offset when the range does not
  // lie inside it, and grows first when it could not hold n characters.
  const char *GetRange(uint32_t offset, uint32_t n);

 private:
  void LoadWindow(uint32_t offset);

  // The window's size with its closing NUL.
  size_t m_capacity = 4097;
  uint32_t m_start = 0;
  std::unique_ptr<char[]> m_window;
  CString m_template;
  CString m_function;
  CVar m_field{};
  uint32_t m_length = 0;
};
