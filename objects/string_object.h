// `CStringObject`: the storage behind every owned string value. A string cell
// holds the object's script wrapper and points at the object's string pair
// (text and length). The text is a counted block of the memory-block
// registry; the length may differ from the text's strlen (texts may hold NUL
// bytes). Its script members (length, string and the methods) come with the
// String class.
#pragma once

#include "objects/supports.h"
#include "script/compiler/var.h"

class CAutoDispatch;

class IStringObject {
 public:
  virtual TextRecord *GetStringPair() = 0;
  // When n differs from the length, replaces the text by a new block of n + 1
  // bytes (contents undefined); the length becomes n.
  virtual void SetStringLength(int32_t n) = 0;

 protected:
  ~IStringObject() = default;
};

class CStringObject : public CSupports, public IStringObject {
 public:
  // Takes over the pair's text block and length as they are.
  explicit CStringObject(TextRecord pair);
  // A copy of `length` bytes of `text`.
  CStringObject(const char *text, int32_t length);
  ~CStringObject() override;

  void *GetInterface(int id) override;
  TextRecord *GetStringPair() override { return &m_pair; }
  void SetStringLength(int32_t n) override;

  // The object's script wrapper with a reference for the caller; made on the
  // first request and kept while it lives.
  ISupports *GetScriptObject();

 private:
  TextRecord m_pair;
  CAutoDispatch *m_wrapper = nullptr;  // not counted: the wrapper holds this object
};
