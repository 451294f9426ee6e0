// `COrvikImage`, the control behind the script class "Image": one picture
// from a file or the program's own resource library, fitted to the control
// by its alignment. A served form shows it as an image (an image submit
// button when the server handles its clicks) whose picture the browser asks
// for with a later image request; the answer is the file itself when the
// browser shows it unchanged, else a converted copy in a temporary file made
// for the answer and deleted after it. In a form window it paints the
// picture by its alignment; bound to a binary field it shows the field of
// the rowset's current row.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "forms/object_handles.h"
#include "forms/panel_object.h"
#include "objects/class_descriptor.h"
#include "platform/win32/gdi/gdi_types.h"

class CAutoDispatch;
class CImageReader;
class CImageViewer;

// File types of the answer: GIF, JPEG, XBM, none.
constexpr int32_t kImageAnswerGif = 21;
constexpr int32_t kImageAnswerJpeg = 22;
constexpr int32_t kImageAnswerXbm = 24;
constexpr int32_t kImageAnswerNone = 41;

class COrvikImage : public COrvikPanelObject, public IRenderHTMLImage {
 public:
  COrvikImage(IControlContainer *container, int16_t nameId);
  ~COrvikImage() override;

  ISupports *NewScriptFace();
  void *GetInterface(int id) override;

  // "filename FILE" (2 when the file cannot be opened, 188 when no reader
  // knows it), "resource NAME" (the program's own library), "binary" and
  // "memo" texts, or empty for no picture. An unknown keyword raises 97
  // and leaves the picture and its text as they were.
  const char *DataSource(const char *value, int set);
  // The dataSource property: a field object binds the picture to that field
  // (read back as the object); any other value is a source text, which also
  // lets go of a bound field.
  void DataSourceValue(CVar &value, int set);
  // 0 stretched, 1 clipped at the top left, 2 centred, 3 fitted keeping its
  // aspect, 4 the control sized to the picture.
  int32_t Alignment(int32_t value, int set);
  // The picture's size in pixels; false without one.
  bool GetImageSize(int32_t &width, int32_t &height) const;
  // The file a browser gets for the picture, its type (kImageAnswer*), and
  // whether it is a temporary file the caller deletes.
  int32_t MakeHtmlImageFile(std::string &file, bool &temporary, COLORREF background);

  void RenderHtml(const RECT &rect) override;
  void GetClientEventScript(std::string &script) override;
  void ResetForPostedData() override;
  // "N.x" and "N.y": the click position on an image submit button.
  void ApplyPostedValue(const char *text) override;
  // Both coordinates posted fire onImageServerClick, which then stands for
  // the submit.
  bool FinishPostedData() override;

  // ---- IRenderHTMLImage: the answer of an image request ----
  void RenderHtmlImage(int32_t parameter) override;

  // ---- The control's window (image_window.cpp) ----
  const char *WindowClassName() override;
  // At alignment 4 the control first takes the picture's size.
  void CreateControlWindow() override;
  // At alignment 4 a moved or sized window keeps the picture's size.
  void MoveWindowToRect() override;
  LRESULT HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The picture by the alignment over the client area (or the paint
  // rectangle of a zoomed painting); without one a designed control shows
  // a black frame, and the form's current image a hatched one.
  void Paint(HDC dc, int flags) override;
  // A bound field's picture is read again with each row.
  void ReadBoundField() override;
  // A field let go of (the rowset's fields went) takes its picture along.
  void OnDataLinkChanged() override;
  // A bound field's picture read again from its current row (before a
  // page shows it).
  void RefreshBoundPicture() {
    if (BoundField()) LoadBoundPicture();
  }

 protected:
  // The page item's rectangle: the picture's size at alignment 4.
  RECT HtmlRect(const RECT &rect) const;
  CAutoDispatch *m_wrapper = nullptr;

 private:
  bool SourceIsWebFile() const;
  bool IsAnimated() const;
  // The picture of the bound field's current row; none when the field is
  // empty, holds no picture or the rowset is past its rows.
  void LoadBoundPicture();
  // A bound field let go of (a source text replaces it).
  void DropBoundField();
  // At alignment 4 the control's rectangle takes the picture's size.
  void FitRectToPicture();
  // After a new picture: the window takes its size and is painted again.
  void ShowNewPicture();
  void OnLeftButtonUp(LPARAM position);
  void OnAnimationTimer();
  // What lies under the picture's place in the client area: the form's
  // colour (white without one) and its picture there.
  HBITMAP MakeFrameBackground(HDC dc, const RECT &area);
  void StartAnimation();
  void StopAnimation();

  int32_t m_alignment = 0;
  std::string m_sourceText;
  std::string m_filePath;  // a file source's full name
  int32_t m_formatCode = 0;
  std::unique_ptr<CImageViewer> m_viewer;
  int32_t m_clickX = -1;
  int32_t m_clickY = -1;
  bool m_animating = false;
  // The picture shown is the bound field's.
  bool m_fieldPicture = false;
};

// The image's painter on report pages (its aggregate's render callback):
// the picture drawn into the area (twips) by the alignment, or with flag 2
// filed as the page's image item; 0 when the element starts outside the
// area.
int32_t RenderImageControl(COrvikPanelObject &control, HDC dc, const RECT &area, int32_t flags, int32_t);

// The picture of an opened reader decoded (its format code in `format`);
// null when no decoder reads it. The reader is closed either way.
std::unique_ptr<CImageViewer> DecodeImageControlPicture(CImageReader &reader, int32_t &format);

const ClassDescriptor &ImageClass();
// The script constructor: new Image(form [, name]).
ISupports *NewImage(int32_t count, ...);
