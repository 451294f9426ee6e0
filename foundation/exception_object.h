// The interface of the script's Exception object (a code and a message
// text), through which the raise of run-time errors hands an error to a
// script's catch clause. The object itself belongs to the virtual machine,
// which makes one for the raise through the run-time host.
#pragma once

#include <cstdint>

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
