// The image viewer window `CImageWnd`: a form window without a form object
// whose one child shows a picture over the whole client area. It takes a
// dropped file, a pasted picture or an opened file as its new picture, saves
// the picture under another name, and closes on Esc, on its close timer and
// when the table it is bound to closes. Table windows manage it as one of
// their memo editors.
#pragma once

#include <cstdint>
#include <string>

#include "controls/memo_edit.h"
#include "foundation/var.h"
#include "images/show_image.h"
#include "platform/mfc/cmd_ui.h"
#include "platform/win32/types.h"
#include "server/form_window.h"

// Commands of the window beside the picture's own open, paste and save as.
constexpr UINT kImageSaveAsDialogCommand = 2019;
constexpr UINT kImageHelpCommand = 2301;
constexpr UINT kImagePropertiesCommand = 2331, kImagePropertiesMenuCommand = 4341;
// Form-window messages from the bound table: it closed; it wants to move.
constexpr UINT kBoundTableClosedMessage = 3030, kBoundTableMovingMessage = 3024, kBoundTablePackingMessage = 3047;
// Told to the windows of the bound table when a viewer goes, with the viewer
// as the memo editor they may hold.
constexpr UINT kImageViewerGoneMessage = 3039;
// Run-time errors: a drop that is not one usable file; properties without
// the image inspector.
constexpr int kImageDropError = 268, kImagePropertiesUnavailableError = 382;

// The picture child: it paints the image stretched over its client area and
// hands the focus to the viewer window, which takes the keys.
// Stretched over the client area, or (alignment 1) at its own size from
// the top left with scroll bars over the part that does not fit.
class CViewerImage : public CShowImage, public IImageProps {
 public:
  CViewerImage(bool isField, const ImageSourceDescriptor *source, const CVar *field)
      : CShowImage(isField, source, field) {}
  int GetImageAlignment() override { return m_alignment; }
  void SetImageAlignment(int alignment) { m_alignment = alignment; }
  void *GetInterface(int id) override;
  // At alignment 1 a bar for each way the picture is larger than the
  // window (the room one bar takes counted), its origin kept within the
  // part beyond; otherwise no bars.
  void UpdateScrollBars();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // A scroll bar's request: a tenth of the client a line, the client a
  // page, the thumb where it is put.
  void ScrollPicture(int bar, WPARAM request);

  int m_alignment = 0;
  SIZE m_overhang{0, 0};
  SIZE m_shown{0, 0};
  bool m_updatingBars = false;
};

class CImageViewerView;

class CImageWnd : public CDefWind, public IMemoEditor {
  DECLARE_DYNAMIC(CImageWnd)

 public:
  // A viewer with that client rectangle (pixels of the frame's client,
  // null for the form window's default place), holding `image` (owned).
  CImageWnd(const std::string &caption, const RECT *client, CViewerImage *image, bool fieldSource);
  ~CImageWnd() override;
  // Opens the window with the picture child over its client area. With the
  // workspace's viewer template the window takes its menu and accelerators
  // and holds a document of it with a view, so that the workspace shows
  // the viewer's menu and bars while it is active. Raises 292 when a window
  // cannot be made.
  void CreateViewerWindow();
  // The template's view while the window has one, else null.
  CImageViewerView *TemplateView() const;

  // ---- IMemoEditor ----
  // Only a window that is not read-only takes dropped files.
  void SetReadOnly(bool on) override;
  // Nothing to save: the picture is drawn again.
  int SaveIfModified() override;
  // The picture is detected and read again from its source.
  int Reload() override;
  HWND GetWindow() const override { return m_hWnd; }
  int GetKind() const override { return 1; }
  bool IsModified() const override { return false; }

  // The window closes after that many seconds.
  void CloseAfter(int seconds);
  // The picture from a file; a file source's caption names it.
  int LoadFileIntoWindow(const char *name, const char *displayName);
  // Whether the command can run now (open and paste only while writable;
  // saving only with a picture).
  bool IsCommandEnabled(UINT command);
  // The table list reaches the viewer through its window.
  HWND GetTableWindowHandle() override { return m_hWnd; }
  // The viewer of a field hears of its table, and the table's windows of
  // the viewer's end.
  void BindToWorkArea(uint16_t workArea) override;
  CViewerImage &Image() { return *m_image; }
  bool IsReadOnly() const { return m_readOnly; }
  bool IsPasted() const { return m_pasted; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Menus and tool bars grey what IsCommandEnabled refuses.
  void OnUpdateImageCommand(CCmdUI *item) { item->Enable(IsCommandEnabled(item->m_nID)); }
  DECLARE_MESSAGE_MAP()

 private:
  void SetCaptionFor(const char *displayName);
  void OnDropFiles(HANDLE drop);
  void SaveAsAndShow();
  void FitImageToClient();

  // The view of the template's document, made before the picture and
  // under it.
  void CreateTemplateView(const RECT &area);

  CViewerImage *m_image;
  bool m_fieldSource;
  bool m_readOnly = false;
  bool m_pasted = false;
  UINT_PTR m_closeTimer = static_cast<UINT_PTR>(-1);
  int32_t m_boundArea = -1;
};

// The viewer of an image file or field. Null when a file cannot be shown
// (its reader has told the user why); a field opens a viewer even when it
// holds no picture.
CImageWnd *OpenImageViewerWindow(bool isField, const ImageSourceDescriptor *source, const CVar *field,
                                 const char *titleName, bool ownsField);
