// The image viewer window: its creation around the picture child, the
// commands and messages it answers, and the opening of a viewer on a file
// or a field with the window fitted to the picture.
#include "images/viewer/image_wnd.h"

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/file_name.h"
#include "foundation/file_name_dialogs.h"
#include "controls/hint_weave.h"
#include "foundation/field_reference.h"
#include "foundation/file_types.h"
#include "foundation/interface_ids.h"
#include "foundation/locale.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/settings_store.h"
#include "foundation/window_helpers.h"
#include "images/image_saving.h"
#include "images/viewer/image_viewer_view.h"
#include "platform/mfc/doc_template.h"
#include "platform/mfc/document.h"
#include "platform/mfc/mdi_wnd.h"
#include "platform/mfc/supports.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/drop_files.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/win_help.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_text.h"
#include "server/form_aggregate.h"
#include "server/table_list.h"
#include "shell/frames/system_edit.h"

namespace {

// Opens a picture from a file or a field and shows it in a window with a picture child over an
// optional template view. OpenImageViewerWindow detects the source, creates the frame and hands
// its lifetime to a script face; CreateViewerWindow then makes the children inside the opened
// form. Commands, drops and pastes pass through CImageWnd to the picture, after which the scroll
// bars are worked out again and the caption is set. The picture itself is decoded at its first
// paint, and its visible size and overhang are shared between the bar layout and the scrolling.
constexpr UINT kImageViewerCaption = 32196, kUntitledCaption = 20056;
constexpr UINT_PTR kViewerCloseTimer = 1;
constexpr int32_t kPixelMetric = 6;
constexpr int kImageSaveFailedError = 1, kViewerCreationError = 292;
// The picture's id; the template's view is the frame's first pane.
constexpr int kImageChildId = 0xFFFF;
constexpr DWORD kViewerViewStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER;
constexpr ULONG_PTR kImageViewerHelpTopic = 739;
constexpr int kViewerNameLength = 260;

// The caption of a viewer: the document title of the viewer's name and the
// shown name.
std::string ViewerCaption(const char *name) {
  const std::string application = LoadResourceText(kImageViewerCaption, 255);
  return FormatDocumentTitle(application.c_str(), name ? name : "");
}

// A setting that was not stored counts as on, because the default is 1.
bool ViewerSetting(const char *key) { return ReadIntSetting("ImageViewer", key, 1) != 0; }

}  // namespace

void *CViewerImage::GetInterface(int id) {
  // The cast picks the IImageProps part of the object before the type is lost in void *, since
  // that part may lie at another address than the object.
  if (id == IID_IImageProps) return static_cast<IImageProps *>(this);
  return CShowImage::GetInterface(id);
}

LRESULT CViewerImage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = ::BeginPaint(m_hWnd, &paint);
      RECT client{};
      ::GetClientRect(m_hWnd, &client);
      // A detected picture is read when it is first drawn.
      bool loaded = false;
      if (Viewer() && !Viewer()->HasImage() && !IsEmpty()) loaded = Viewer()->Load(Reader(), dc) == 0;
      if (Viewer() && Viewer()->HasImage()) PaintImage(dc, client);
      ::EndPaint(m_hWnd, &paint);
      // Showing a bar changes the client area, so this waits until the painting has ended.
      if (loaded) UpdateScrollBars();
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE: {
      // The base sees the new size before the bars are worked out from it.
      const LRESULT result = CShowImage::WindowProc(message, wParam, lParam);
      UpdateScrollBars();
      return result;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      ScrollPicture(message == WM_HSCROLL ? SB_HORZ : SB_VERT, wParam);
      return 0;
    case WM_SETFOCUS:
      // The keys belong to the viewer window.
      if (HWND parent = ::GetParent(m_hWnd)) ::SetFocus(parent);
      return 0;
    default:
      return CShowImage::WindowProc(message, wParam, lParam);
  }
}

// Decides which bars are needed, stores the visible size and the overhang for ScrollPicture, and
// moves the origin back into range. Showing or hiding a bar can send WM_SIZE, which calls this
// again; m_updatingBars stops that inner call.
void CViewerImage::UpdateScrollBars() {
  if (!m_hWnd || m_updatingBars) return;
  m_updatingBars = true;
  CImageViewer *viewer = Viewer();
  const int w = viewer ? viewer->Width() : 0, h = viewer ? viewer->Height() : 0;
  RECT window{};
  ::GetWindowRect(m_hWnd, &window);
  // The whole window is measured because the client area already lacks the room of bars now shown,
  // which would make the answer depend on the previous one.
  const int bareWidth = window.right - window.left, bareHeight = window.bottom - window.top;
  bool across = false, down = false;
  // Bars belong to the picture at its own size; with any other alignment both stay off and the
  // overhang is 0.
  if (m_alignment == 1 && w > 0 && h > 0) {
    across = w > bareWidth;
    down = h > bareHeight;
    // One bar takes room the other way.
    if (across && !down) down = h > bareHeight - ::GetSystemMetrics(SM_CYHSCROLL);
    if (down && !across) across = w > bareWidth - ::GetSystemMetrics(SM_CXVSCROLL);
  }
  m_shown = SIZE{bareWidth - (down ? ::GetSystemMetrics(SM_CXVSCROLL) : 0),
                 bareHeight - (across ? ::GetSystemMetrics(SM_CYHSCROLL) : 0)};
  // With 17-pixel bars, a 210 x 190 picture in a 200 x 200 window needs the bar across, which
  // leaves 183 rows and so needs the other too. The part shown is 183 x 183 and the overhang 27 x
  // 7.
  m_overhang = SIZE{across ? w - m_shown.cx : 0, down ? h - m_shown.cy : 0};
  const POINT before = viewer ? viewer->Origin() : POINT{0, 0};
  // Keeps the place the user scrolled to as far as the new range allows; a direction without a bar
  // goes back to 0.
  const POINT origin{std::clamp<LONG>(before.x, 0, m_overhang.cx), std::clamp<LONG>(before.y, 0, m_overhang.cy)};
  ::ShowScrollBar(m_hWnd, SB_HORZ, across);
  ::ShowScrollBar(m_hWnd, SB_VERT, down);
  if (across) {
    ::SetScrollRange(m_hWnd, SB_HORZ, 0, m_overhang.cx, FALSE);
    ::SetScrollPos(m_hWnd, SB_HORZ, origin.x, TRUE);
  }
  if (down) {
    ::SetScrollRange(m_hWnd, SB_VERT, 0, m_overhang.cy, FALSE);
    ::SetScrollPos(m_hWnd, SB_VERT, origin.y, TRUE);
  }
  if (viewer && (origin.x != before.x || origin.y != before.y)) {
    viewer->SetOrigin(origin.x, origin.y);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
  }
  m_updatingBars = false;
}

// Turns a scroll request into a new origin from the sizes UpdateScrollBars stored, so those must
// be current.
void CViewerImage::ScrollPicture(int bar, WPARAM request) {
  CImageViewer *viewer = Viewer();
  if (!viewer) return;
  const bool across = bar == SB_HORZ;
  const int client = across ? m_shown.cx : m_shown.cy;
  const int most = across ? m_overhang.cx : m_overhang.cy;
  const POINT origin = viewer->Origin();
  int position = across ? origin.x : origin.y;
  switch (LOWORD(request)) {
    // A line step is a tenth of the visible part, 18 pixels when 183 are shown; a page is the
    // whole of it.
    case SB_LINEUP: position -= client / 10; break;
    case SB_LINEDOWN: position += client / 10; break;
    case SB_PAGEUP: position -= client; break;
    case SB_PAGEDOWN: position += client; break;
    case SB_THUMBTRACK:
    // The message carries the thumb's position in 16 bits.
    case SB_THUMBPOSITION: position = static_cast<int16_t>(HIWORD(request)); break;
    case SB_TOP: position = 0; break;
    case SB_BOTTOM: position = most; break;
    // Requests such as SB_ENDSCROLL move nothing.
    default: return;
  }
  position = std::clamp(position, 0, most);
  // At either end of the range a further step changes nothing, and the repaint is saved.
  if (position == (across ? origin.x : origin.y)) return;
  viewer->SetOrigin(across ? position : origin.x, across ? origin.y : position);
  ::SetScrollPos(m_hWnd, bar, position, TRUE);
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

BEGIN_MESSAGE_MAP(CImageWnd, CDefWind)
  ON_UPDATE_COMMAND_UI(kOpenImageFileCommand, OnUpdateImageCommand)
  ON_UPDATE_COMMAND_UI(kEditPasteCommand, OnUpdateImageCommand)
  ON_UPDATE_COMMAND_UI(kSaveImageAsCommand, OnUpdateImageCommand)
  ON_UPDATE_COMMAND_UI(kImageSaveAsDialogCommand, OnUpdateImageCommand)
END_MESSAGE_MAP()

CImageWnd::CImageWnd(const std::string &caption, const RECT *client, CViewerImage *image, bool fieldSource)
    : CDefWind(-1), m_image(image), m_fieldSource(fieldSource) {
  Title(caption.c_str(), 1);
  Color("white", 1);
  ScrollBar(0, 1);
  Aggregate().Metric(kPixelMetric, 1);
  // Without a rectangle the size and place are left as the form has them.
  if (client) {
    Left(client->left, 1);
    Top(client->top, 1);
    Width(client->right - client->left, 1);
    Height(client->bottom - client->top, 1);
  }
}

void CImageWnd::CreateViewerWindow() {
  // The open form's hold on its script face keeps the viewer while its
  // window lives; the window's end lets go of it.
  Open();
  RECT area{};
  ::GetClientRect(m_hWnd, &area);
  CreateTemplateView(area);
  if (!m_image->Create(AfxRegisterWndClass(CS_DBLCLKS, nullptr, nullptr, nullptr), "",
                       WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, area, this, kImageChildId))
    RaiseError(kViewerCreationError);
  // The picture goes over the view, which draws nothing.
  ::SetWindowPos(m_image->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  m_image->UpdateScrollBars();
}

// Creates the document and the view that tie this window to the workspace's frame. Without a
// template it does nothing, and the rest of the viewer has to work with no view.
void CImageWnd::CreateTemplateView(const RECT &area) {
  CDocTemplate *docTemplate = ImageViewerTemplate();
  if (!docTemplate) return;
  if (auto *multi = dynamic_cast<CMultiDocTemplate *>(docTemplate)) {
    // The template's menu and accelerators are borrowed for this child frame, and must be in place
    // before OnUpdateFrameMenu is called below.
    m_hMenuShared = multi->SharedMenu();
    m_hAccelShared = multi->m_hAccelTable;
  }
  CDocument *document = docTemplate->CreateNewDocument();
  if (!document) RaiseError(kViewerCreationError);
  // The context carries the document to the view while it is being created, which is when the view
  // joins it.
  CCreateContext context{};
  context.m_pCurrentDoc = document;
  context.m_pNewDocTemplate = docTemplate;
  auto *view = new CImageViewerView;
  if (!view->Create(nullptr, "", kViewerViewStyle, area, this, AFX_IDW_PANE_FIRST, &context)) {
    // A view never made joined no document: the document goes here.
    delete view;
    delete document;
    RaiseError(kViewerCreationError);
  }
  view->ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
  SetActiveView(view, FALSE);
  // The window became the active child before it had its view and menu.
  if (CMDIFrameWnd *frame = GetMDIFrame(); frame && frame->MDIGetActive() == this) OnUpdateFrameMenu(TRUE, this, nullptr);
}

// Looks the view up by its child id, so no pointer can go stale. Null means there is no window yet
// or no template view, and callers must check.
CImageViewerView *CImageWnd::TemplateView() const {
  if (!m_hWnd) return nullptr;
  return dynamic_cast<CImageViewerView *>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST)));
}

void CImageWnd::BindToWorkArea(uint16_t workArea) {
  // Kept here as well because the destructor needs the area to announce that the viewer is gone.
  m_boundArea = workArea;
  CDefWind::BindToWorkArea(workArea);
}

CImageWnd::~CImageWnd() {
  // A negative area means the viewer was never bound. The message carries the address of the
  // IMemoEditor part, so whoever compares it must hold that same pointer type.
  if (m_boundArea >= 0)
    GetTableList().SendTableWindowsMessage(static_cast<uint16_t>(m_boundArea), kImageViewerGoneMessage,
                                           reinterpret_cast<LPARAM>(static_cast<IMemoEditor *>(this)));
  // The picture's window has to go before the object that answers its messages is deleted.
  if (m_image->m_hWnd) m_image->DestroyWindow();
  delete m_image;
}

// The flag also stands without a window, but the window accepts drops just when this is called
// after its creation, as OpenImageViewerWindow does.
void CImageWnd::SetReadOnly(bool on) {
  m_readOnly = on;
  if (m_hWnd) ::DragAcceptFiles(m_hWnd, !on);
}

// Has no changes to save and reports success; the repaint is its one effect.
int CImageWnd::SaveIfModified() {
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  return 1;
}

int CImageWnd::Reload() {
  m_image->DeleteViewer();
  return 1;
}

void CImageWnd::CloseAfter(int seconds) {
  // The timer takes milliseconds, so 5 seconds become 5000. The id is kept for WM_CLOSE to stop
  // the timer.
  m_closeTimer = ::SetTimer(m_hWnd, kViewerCloseTimer, static_cast<UINT>(seconds) * 1000, nullptr);
}

void CImageWnd::SetCaptionFor(const char *displayName) {
  // A viewer of a field keeps the caption it was opened with, whatever file is loaded into it.
  if (!m_fieldSource) ::SetWindowTextA(m_hWnd, ViewerCaption(displayName).c_str());
}

// Returns 0 and leaves the caption and the pasted mark alone when the file cannot be loaded.
int CImageWnd::LoadFileIntoWindow(const char *name, const char *displayName) {
  if (!m_image->LoadImageFile(name)) return 0;
  m_image->UpdateScrollBars();
  ::InvalidateRect(m_image->m_hWnd, nullptr, FALSE);
  SetCaptionFor(displayName);
  m_pasted = false;
  return 1;
}

// OnCommand asks this before it acts, so a command refused here has no effect even if it arrives
// by a shortcut. Commands without a case count as enabled.
bool CImageWnd::IsCommandEnabled(UINT command) {
  switch (command) {
    case kOpenImageFileCommand:
      return !m_readOnly;
    case kEditPasteCommand:
      return !m_readOnly && (::IsClipboardFormatAvailable(CF_BITMAP) || ::IsClipboardFormatAvailable(CF_DIB) ||
                             ::IsClipboardFormatAvailable(CF_METAFILEPICT));
    case kImageSaveAsDialogCommand:
    case kSaveImageAsCommand:
      return m_image->Viewer() && m_image->Viewer()->HasImage();
    default:
      return true;
  }
}

void CImageWnd::FitImageToClient() {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // The view lies under the picture and draws nothing, so it moves without a repaint. Moving the
  // picture sends it WM_SIZE when its size changes, which updates its bars.
  if (CImageViewerView *view = TemplateView()) ::MoveWindow(view->m_hWnd, 0, 0, client.right, client.bottom, FALSE);
  ::MoveWindow(m_image->m_hWnd, 0, 0, client.right, client.bottom, TRUE);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CImageWnd::OnDropFiles(HANDLE drop) {
  char name[kViewerNameLength] = "";
  // The index 0xFFFFFFFF asks for the number of files; a drop of several is refused as a whole.
  const bool one = ::DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0) == 1;
  // The name is copied out while the drop handle is still valid. A name that begins with a dot is
  // not taken.
  const bool named = one && ::DragQueryFileA(drop, 0, name, sizeof name) > 0 && name[0] != '.';
  ::DragFinish(drop);
  // A read-only viewer takes no drop, whatever reached it.
  if (m_readOnly) return;
  if (!named) RaiseError(kImageDropError);
  LocaleAnsiToNative(name);
  LoadFileIntoWindow(name, GetFileNamePart(name));
  ::BringWindowToTop(m_hWnd);
}

void CImageWnd::SaveAsAndShow() {
  std::vector<int> types;
  AddImageSaveTypes(types, m_image->IsJpegOffered());
  // The first offered type gives the dialog's pattern; with none offered it is a bare asterisk.
  const std::string pattern = std::string("*") + (types.empty() ? "" : GetFileTypeExtension(types.front()));
  const std::string title = LoadResourceText(kImageViewerCaption, 255);
  CFileName chosen;
  if (!FileNameDialogs().ShowFileDialog(chosen, "", title.c_str(), pattern.c_str(), kFileDialogSave, types.data(),
                                        static_cast<int>(types.size())))
    return;
  if (m_image->SaveViewerAs(chosen) == 0) RaiseErrorText(kImageSaveFailedError, chosen);
  // Loads the saved file back, so the window and its caption then stand for that file.
  LoadFileIntoWindow(chosen, GetFileNamePart(static_cast<const char *>(chosen)));
}

BOOL CImageWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT command = LOWORD(wParam);
  // Menu and accelerator commands have an lParam of 0, and a disabled one is swallowed here as
  // handled. Notifications from controls carry a window there and go on.
  if (lParam == 0 && !IsCommandEnabled(command)) return TRUE;
  switch (command) {
    case kOpenImageFileCommand:
      if (m_image->OpenImageFile()) {
        m_image->UpdateScrollBars();
        SetCaptionFor(GetFileNamePart(m_image->Reader().Name()));
      }
      return TRUE;
    case kEditPasteCommand:
      if (m_image->PasteImage()) {
        m_image->UpdateScrollBars();
        // A pasted picture has no file name, so the caption says untitled unless the viewer
        // belongs to a field.
        if (!m_fieldSource) ::SetWindowTextA(m_hWnd, ViewerCaption(LoadResourceText(kUntitledCaption, 255).c_str()).c_str());
        m_pasted = true;
      }
      return TRUE;
    case kSaveImageAsCommand:
      m_image->SaveImageAs();
      return TRUE;
    case kImageSaveAsDialogCommand:
      SaveAsAndShow();
      return TRUE;
    case kImageHelpCommand:
      HintWeave().Help(HELP_CONTEXT, kImageViewerHelpTopic);
      return TRUE;
    case kImagePropertiesCommand:
    case kImagePropertiesMenuCommand:
      RaiseError(kImagePropertiesUnavailableError);
      return TRUE;
    default:
      return CDefWind::OnCommand(wParam, lParam);
  }
}

LRESULT CImageWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CHAR:
      // 27 is Escape. The close is posted, not sent, so this message is finished before the window
      // goes.
      if (wParam == 27) ::PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_TIMER:
      if (wParam == kViewerCloseTimer) ::PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFOCUS: {
      const LRESULT result = CDefWind::WindowProc(message, wParam, lParam);
      // During creation the focus can arrive before the picture has a window, and a minimised
      // viewer has nothing to repaint.
      if (m_image->m_hWnd && !::IsIconic(m_hWnd)) {
        HDC dc = ::GetDC(m_image->m_hWnd);
        // The picture is redrawn when realising changed palette entries; with 0 its colours on
        // screen still hold.
        if (m_image->RealizePaletteFor(dc) > 0) m_image->InvalidateIfImage();
        ::ReleaseDC(m_image->m_hWnd, dc);
      }
      return result;
    }
    case WM_PALETTECHANGED: {
      // With the focus here the picture realised its palette already.
      const HWND focus = ::GetFocus();
      if (focus != m_hWnd && focus != m_image->m_hWnd && focus != ::GetParent(m_hWnd)) m_image->InvalidateIfImage();
      return 0;
    }
    case WM_QUERYNEWPALETTE:
      return m_image->InvalidateIfImage();
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HANDLE>(wParam));
      return 0;
    case WM_SIZE: {
      const LRESULT result = CDefWind::WindowProc(message, wParam, lParam);
      // The form is sized while it opens, before the picture child exists; CreateViewerWindow
      // gives the child its first size itself.
      if (m_image->m_hWnd) FitImageToClient();
      return result;
    }
    case kBoundTableClosedMessage:
      // The table list is walking its windows: the close comes after.
      ::PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
      return 0;
    case kBoundTableMovingMessage:
    case kBoundTablePackingMessage:
      // No edit of the viewer's stands in the table's way.
      return 1;
    case WM_CLOSE: {
      // -1 stands for no timer. It is set back so that a second WM_CLOSE does not stop a timer
      // already gone.
      if (m_closeTimer != static_cast<UINT_PTR>(-1)) ::KillTimer(m_hWnd, m_closeTimer);
      m_closeTimer = static_cast<UINT_PTR>(-1);
      // The window's end may be the viewer's end: nothing after this.
      return CDefWind::WindowProc(message, wParam, lParam);
    }
    default:
      return CDefWind::WindowProc(message, wParam, lParam);
  }
}

// Returns null when a file cannot be shown, but opens an empty viewer for a field without a
// picture. The returned pointer is not owned by the caller: the window's own end may delete the
// object.
CImageWnd *OpenImageViewerWindow(bool isField, const ImageSourceDescriptor *source, const CVar *field,
                                 const char *titleName, bool ownsField) {
  auto *image = new CViewerImage(isField, source, field);
  const bool shown = image->ReopenSource() && image->Redetect();
  if (!shown && !isField) {
    // No window has taken the picture yet, so it is deleted here; later CImageWnd's destructor
    // does that.
    delete image;
    return nullptr;
  }
  const std::string caption = ViewerCaption(titleName);
  RECT client{};
  const bool fit = shown && ViewerSetting("SizeToFit");
  if (fit) {
    // Detection has already given the size, so the window can be fitted before the picture is
    // decoded.
    const SIZE size = image->GetImageSize();
    client = RECT{0, 0, size.cx, size.cy};
  }
  image->SetPlayForever(ViewerSetting("PlayForever"));
  // Without size-to-fit the picture shows at its own size, scrolled.
  image->SetImageAlignment(ViewerSetting("SizeToFit") ? 0 : 1);
  image->SetEmpty(!shown);
  if (!shown) image->Reader().SetOwnsField(ownsField);
  auto *window = new CImageWnd(caption, fit ? &client : nullptr, image, isField);
  // The face holds the window object from here on. DropFace gives this function's hold back on any
  // way out; by then the opened form has its own, which keeps the returned window alive.
  ISupports *face = HandOverToFace(*window, window->NewScriptFace());
  struct DropFace {
    ISupports *face;
    ~DropFace() { face->Release(); }
  } drop{face};
  window->CreateViewerWindow();
  // The viewer of a field goes when its table closes.
  if (isField && field && (CVar::Flags(*field) & TF_FIELD))
    window->BindToWorkArea(GetSlotWorkArea(CVar::FieldSlot(*field)));
  // Comes after the window's creation because it is what makes the window accept dropped files.
  window->SetReadOnly(false);
  ::ShowWindow(window->m_hWnd, SW_SHOWNORMAL);
  ::SetFocus(window->m_hWnd);
  return window;
}
