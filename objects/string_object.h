// `CStringObject`: the storage behind every owned string value, and the
// native object of the script class "String". A string cell holds the
// object's script wrapper and points at the object's string pair (text and
// length). The text is a counted block of the memory-block registry; the
// length may differ from the text's strlen (texts may hold NUL bytes). The
// script members (string_class.cpp) leave the text alone and answer new
// values; only the `string` property changes it.
#pragma once

#include "platform/mfc/supports.h"
#include "foundation/var.h"

class CAutoDispatch;
class CMethodArguments;

// Interface 184, in slot order.
class IStringObject {
 public:
  virtual TextRecord *GetStringPair() = 0;
  // When n differs from the length, replaces the text by a new block of n + 1
  // bytes (contents undefined); the length becomes n.
  virtual void SetStringLength(int32_t n) = 0;

  // ---- Properties ----
  virtual int32_t Length() = 0;
  virtual void String(CVar &cell, int set) = 0;

  // ---- Methods; each fills the caller's result cell ----
  virtual void Anchor(CVar *result, CVar *name) = 0;
  virtual void Big(CVar *result) = 0;
  virtual void Blink(CVar *result) = 0;
  virtual void Bold(CVar *result) = 0;
  virtual void CharAt(CVar *result, int32_t position) = 0;
  virtual void Fixed(CVar *result) = 0;
  virtual void FontColor(CVar *result, CVar *color) = 0;
  virtual void FontSize(CVar *result, CVar *size) = 0;
  // text [, start]
  virtual void IndexOf(CVar &result, const CMethodArguments &arguments) = 0;
  virtual void Italics(CVar *result) = 0;
  // text [, start]
  virtual void LastIndexOf(CVar &result, const CMethodArguments &arguments) = 0;
  virtual void Link(CVar *result, CVar *address) = 0;
  virtual void Small(CVar *result) = 0;
  virtual void Strike(CVar *result) = 0;
  virtual void Sub(CVar *result) = 0;
  virtual void Substring(CVar *result, int32_t a, int32_t b) = 0;
  virtual void Sup(CVar *result) = 0;
  virtual void ToLowerCase(CVar *result) = 0;
  virtual void ToUpperCase(CVar *result) = 0;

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

  int32_t Length() override { return m_pair.length; }
  void String(CVar &cell, int set) override;
  void Anchor(CVar *result, CVar *name) override;
  void Big(CVar *result) override;
  void Blink(CVar *result) override;
  void Bold(CVar *result) override;
  void CharAt(CVar *result, int32_t position) override;
  void Fixed(CVar *result) override;
  void FontColor(CVar *result, CVar *color) override;
  void FontSize(CVar *result, CVar *size) override;
  void IndexOf(CVar &result, const CMethodArguments &arguments) override;
  void Italics(CVar *result) override;
  void LastIndexOf(CVar &result, const CMethodArguments &arguments) override;
  void Link(CVar *result, CVar *address) override;
  void Small(CVar *result) override;
  void Strike(CVar *result) override;
  void Sub(CVar *result) override;
  void Substring(CVar *result, int32_t a, int32_t b) override;
  void Sup(CVar *result) override;
  void ToLowerCase(CVar *result) override;
  void ToUpperCase(CVar *result) override;

  // The object's script wrapper with a reference for the caller; made on the
  // first request and kept while it lives.
  virtual ISupports *GetScriptObject();

  // Whether a cell holding `wrapper`, this String's wrapper, may have the
  // text replaced in place (IValueObjects::TextReplaceableInPlace): a String
  // of the String class, held by its wrapper alone, whose wrapper `holders`
  // references alone hold and which shows nothing of its own.
  bool TextReplaceableInPlace(ISupports *wrapper, int32_t holders) const;

 protected:
  // The object's text between an opening and a closing text.
  void Enclose(CVar &result, const char *open, const char *close);

  TextRecord m_pair;
  CAutoDispatch *m_wrapper = nullptr;  // not counted: the wrapper holds this object
};
