// The script's Exception object: a code and a message text, seen by scripts
// through its automation wrapper. Run-time errors reach a script's catch
// clause as one of these, with the error number as its code and the error's
// formatted text as its message.
#pragma once

#include <cstdint>
#include <string>

#include "objects/auto_dispatch.h"
#include "platform/mfc/supports.h"

// Interface 121 of an Exception object; the operations in slot order.
class IOrvikException {
 public:
  // With `set` non-zero stores the value first; returns the code.
  virtual int32_t Code(int32_t value, int set) = 0;
  // With `set` non-zero stores the text first; returns the message.
  virtual const char *Message(const char *text, int set) = 0;

 protected:
  ~IOrvikException() = default;
};

class COrvikException : public CSupports, public IOrvikException {
 public:
  // Answers 1 with itself and 121 with its IOrvikException.
  void *GetInterface(int id) override;
  int32_t Code(int32_t value, int set) override;
  const char *Message(const char *text, int set) override;

 private:
  friend ISupports *CreateOrvikException();
  CAutoDispatch *m_dispatch = nullptr;  // made on first use; not counted here
  std::string m_message;
  int32_t m_code = 0;
};

// A new Exception object with code 0 and an empty message, returned as its
// automation wrapper with one reference for the caller.
ISupports *CreateOrvikException();
