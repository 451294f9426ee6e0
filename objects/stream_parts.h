// The parts by which the source writer asks an object how to write it: its
// final lines (interface 126), the command lines ahead of its class
// (interface 71), whether it is written inline in its owner's source
// (interface 63), and the container part (interface 89). Objects of every
// floor answer them; the writer lives above them all.
#pragma once

#include <cstdint>
#include <string>

// Interface 89: never handed out.
class IContainer {
 public:
  virtual int32_t Query() = 0;

 protected:
  ~IContainer() = default;
};

// Interface 126: the lines the source writer puts after all others of the
// object.
class IFinalStream {
 public:
  virtual int32_t FinalLineCount() = 0;
  virtual void FinalLine(int32_t index, std::string &text) = 0;

 protected:
  ~IFinalStream() = default;
};

// Interface 71: the lines the source writer puts ahead of the object's
// class.
class IStreamInstance {
 public:
  // The arguments the lines pass the class; null for none.
  virtual const char *GetCommandArguments() = 0;
  virtual int32_t GetCommandCount() = 0;
  // Line `index` for the class `name`; any other index leaves the text.
  virtual void GetCommandText(std::string &text, int32_t index, const char *name) = 0;

 protected:
  ~IStreamInstance() = default;
};

// Interface 63: whether the object is written as a member inside its
// owner's source (true) or in a file of its own.
class IQueryStream {
 public:
  virtual int32_t WrittenInOwner() = 0;

 protected:
  ~IQueryStream() = default;
};
