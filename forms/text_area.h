// `COrvikModiComm`: the form's multi-line text control, script class
// "TextArea". Its text lives in a memo editor document without a window:
// its own text, the text of the variable or field its dataLink names, or a
// text file ("filename NAME"). A served form offers it as a TEXTAREA and
// takes the posted text back through its value.
#pragma once

#include <cstdint>
#include <string>

#include "controls/memo_edit.h"
#include "forms/panel_object.h"
#include "forms/control_clip_edit.h"
#include "objects/class_descriptor.h"

class CAutoDispatch;
class CMethodArguments;

// The memo editor of a text area: a member of its control, so the end of
// its window never deletes it, as a frame's end deletes a frame.
class CTextAreaEditor final : public CMEdit {
 public:
  void PostNcDestroy() override {}
};

// The longest text the value gives or takes.
constexpr int32_t kTextAreaLongestValue = 59999;

class COrvikModiComm final : public COrvikPanelObject, public IControlClipEdit {
 public:
  COrvikModiComm(IControlContainer *container, int16_t nameId);
  ~COrvikModiComm() override;

  // The control's script object, made on first use, with a reference for
  // the caller.
  ISupports *NewScriptFace();
  // 33 (the editor's properties) and 105 (the Edit menu's questions)
  // besides the base's.
  void *GetInterface(int id) override;

  // ---- IControlClipEdit (text_area_window.cpp): undo, clear and select
  // all always apply, cut and copy to a selection, paste to clipboard text.
  int32_t CanUndo() override { return 1; }
  int32_t CanCut() override;
  int32_t CanCopy() override;
  int32_t CanPaste() override;
  int32_t CanClear() override { return 1; }
  int32_t CanSelectAll() override { return 1; }

  // The text, or the linked value's text (181 past 59999 characters); a
  // set changes the text unless the control is read-only or its rowset
  // takes no edits (282, ignored in a server agent) and writes a linked
  // text through at once, as no window will commit it.
  void Value(CVar &value, int set) override;
  // A field object, a text naming a variable or field of text type (167,
  // 188 otherwise), "filename NAME", or an empty text that unlinks.
  void LinkProperty(CVar &value, int set);
  int32_t ReadOnly(int32_t value, int set);
  // Writes a changed text to the file or the link; false when refused.
  bool CommitValue() override;
  // The text from the link, the file or, without either, an empty text of
  // its own.
  void LoadText();
  void OnDataLinkChanged() override;
  void RenderHtml(const RECT &rect) override;
  // The sources of the handlers the page element forwards.
  void GetClientEventScript(std::string &script) override;

  bool IsMemoLink() const { return m_memoLink; }
  const std::string &LinkText() const { return m_linkText; }
  CMEdit &Editor() { return m_editor; }

  // ---- The control's window (text_area_window.cpp) ----
  // The editor's own character-cell window, made as the control's.
  const char *WindowClassName() override;
  HWND MakeControlWindow(DWORD style, const RECT &rect, HWND owner) override;
  void CreateControlWindow() override;
  LRESULT HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Enter, Backspace and the clipboard's Ctrl+C, Ctrl+V and Ctrl+X reach
  // the editor; Tab walks unless CUATab is off; Ctrl+W saves; other
  // control characters do nothing.
  bool OnChar(WPARAM character) override;
  bool OnKeyDown(WPARAM key) override;
  // The scroll-bar mode: 0 none, 1 always, 2 automatic (the start), 3
  // shown and disabled; a window takes it at once.
  int32_t ScrollBar(const CVar &value, int set) override;

 private:
  // The document's text; 181 when it holds more than the value may.
  std::string DocumentText();
  // Replaces the text of the document, or of a new untitled one.
  void SetDocumentText(const std::string &text, bool changed);
  bool IsFileLinked() const { return !m_linkSource.empty(); }
  // A memo opened as its own document; any other value's text in one of
  // the control's.
  void OpenLinkedValue(const CVar &bound);
  // The window's bars set up for the scroll-bar mode.
  void ApplyScrollBarMode();

  CTextAreaEditor m_editor;
  std::string m_linkSource;  // the normalised "filename NAME" text
  std::string m_linkText;    // the file name, or the link text of a memo link
  bool m_memoLink = false;
  CVar m_linkedField{};
  CVar m_memoField{};  // the memo field the document edits
  bool m_readOnly = false;
  CAutoDispatch *m_wrapper = nullptr;
};

const ClassDescriptor &TextAreaClass();
// The script constructor: new TextArea(form [, name]).
ISupports *NewTextArea(int32_t count, ...);
