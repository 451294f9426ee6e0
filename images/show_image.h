// The window that shows one image read through its own reader: the base of
// the form Image control and the client of the image viewer window. It lays
// the image out by the owner's alignment and carries the commands that
// change the image (open a file, paste, save as); a change that fails shows
// the previous image again.
#pragma once

#include <cstdint>
#include <memory>

#include "images/image_reader.h"
#include "images/image_viewer.h"
#include "platform/mfc/wnd.h"

// What the owner of the window answers as interface 27: how the image sits
// in its rectangle (0 stretched, 3 fitted keeping its aspect, 2 centred
// when smaller, 1 at the top left).
class IImageProps {
 public:
  virtual int GetImageAlignment() = 0;

 protected:
  ~IImageProps() = default;
};

// Where a picture of that size lies in the rectangle by the alignment:
// 0 stretched over it, 1 at its own size from the top left, 2 centred when
// smaller, 3 as large as fits keeping its aspect, centred; 4 as 1.
RECT AlignedImageRect(int alignment, SIZE picture, const RECT &rect);

// The source handed to the constructor: a format code and a file name.
struct ImageSourceDescriptor {
  uint16_t format;
  const char *name;
};

// Commands of the window.
constexpr UINT kOpenImageFileCommand = 4343, kSaveImageAsCommand = 4342;
// Run-time errors shown (not raised) when the source cannot be shown.
constexpr int kImageFileMissingError = 2, kImageFormatUnknownError = 188;

class CShowImage : public CWnd {
 public:
  CShowImage();
  CShowImage(bool isField, const ImageSourceDescriptor *source, const CVar *field);
  ~CShowImage() override;

  int ReopenSource();
  int Redetect();
  SIZE GetImageSize() const;
  int InvalidateIfImage();
  int RealizePaletteFor(HDC dc);
  // Sets the viewer's destination in the rectangle; the clip (destination
  // within the rectangle).
  RECT LayoutImage(HDC dc, const RECT &rect);
  void PaintImage(HDC dc, const RECT &rect);
  int SaveViewerAs(const char *name);
  bool IsJpegOffered() const;
  void DeleteViewer();
  void RegisterShownFile();
  void UnregisterShownFile();
  void PushImage();
  void PopImage(bool restore);
  int LoadImageFile(const char *name);
  int OpenImageFile();
  void SaveImageAs();
  int PasteImage();

  CImageReader &Reader() { return m_reader; }
  CImageViewer *Viewer() const { return m_viewer.get(); }
  uint32_t FormatCode() const { return m_formatCode; }
  bool IsEmpty() const { return m_empty; }
  void SetEmpty(bool empty) { m_empty = empty; }
  void SetPlayForever(bool forever) { m_playForever = forever; }

 protected:
  void OnOpenImageFile() { OpenImageFile(); }
  void OnSaveImageAs() { SaveImageAs(); }
  void OnPasteImage() { PasteImage(); }
  DECLARE_MESSAGE_MAP()

 private:
  void Refresh();
  // A file of the clipboard's data (made by `write`) loaded as the image; the file is deleted after.
  template <typename Write>
  int LoadClipboardFile(Write write);
  // A file into the field source's field.
  void StoreIntoField(const char *name);

  char m_registeredName[CImageReader::kNameLength] = "";
  uint32_t m_formatCode = 0;
  CImageReader m_reader;
  std::unique_ptr<CImageViewer> m_viewer;
  CImageReader m_savedReader;
  std::unique_ptr<CImageViewer> m_savedViewer;
  bool m_empty = true;
  uint32_t m_timer = static_cast<uint32_t>(-1);
  bool m_playForever = true;
};
