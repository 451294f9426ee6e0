// The script's Exception object: a code and a message text, seen by scripts
// through its automation wrapper. Run-time errors reach a script's catch
// clause as one of these, with the error number as its code and the error's
// formatted text as its message. The object model makes the wrapper and
// declares the class.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/exception_object.h"
#include "platform/mfc/supports.h"

class CAutoDispatch;

class COrvikException : public CSupports, public IOrvikException {
 public:
  // Answers 1 with itself and 121 with its IOrvikException.
  void *GetInterface(int id) override;
  int32_t Code(int32_t value, int set) override;
  const char *Message(const char *text, int set) override;

  // The object's record of its wrapper, which the object model keeps; not
  // counted here.
  CAutoDispatch *&WrapperLink() { return m_dispatch; }

 private:
  CAutoDispatch *m_dispatch = nullptr;  // made on first use
  std::string m_message;
  int32_t m_code = 0;
};

// A new Exception object with code 0 and an empty message, returned as its
// automation wrapper with one reference for the caller; the object model
// makes it (error 16 while none is installed).
ISupports *CreateOrvikException();
