// The form aggregate `CFormAg`: the properties of a form that are not its
// window's own (scale unit, paging, help, window options, the served page's
// behaviour and HTML tags). It lives inside its form window and counts its
// references on it.
#pragma once

#include <cstdint>
#include <string>

#include "data/access/rowset_notify.h"
#include "forms/object_handles.h"
#include "platform/mfc/supports.h"
#include "platform/win32/gdi/gdi_types.h"

class CDefWind;

// Interface 104, in slot order (the five menu-item slots come with the
// menus; focusing, printing and refreshing the window with its window).
class IFormAggregateProps {
 public:
  virtual int32_t Hwnd() = 0;
  virtual int32_t TopMost(int32_t value, int set) = 0;
  virtual int32_t ClientEdge(int32_t value, int set) = 0;
  virtual int32_t AutoSize(int32_t value, int set) = 0;
  virtual int32_t AutoCenter(int32_t value, int set) = 0;
  virtual int32_t ContextHelp(int32_t value, int set) = 0;
  virtual int32_t SmallCaption(int32_t value, int set) = 0;
  virtual int32_t Metric(int32_t value, int set) = 0;
  // An object that answers the rowset interface (else 60), or none.
  virtual ISupports *Rowset(ISupports *value, int set) = 0;
  // The form's named controls, collected afresh.
  virtual ISupports *Elements() = 0;
  virtual const char *VirtualRoot(const char *value, int set) = 0;
  virtual const char *HelpFile(const char *value, int set) = 0;
  virtual const char *HelpId(const char *value, int set) = 0;
  virtual int32_t PageNo(int32_t value, int set) = 0;
  virtual int32_t Mdi(int32_t value, int set) = 0;
  virtual int32_t Enabled(int32_t value, int set) = 0;
  // An object that answers the popup-menu interface (else 143), or none.
  virtual ISupports *PopupMenu(ISupports *value, int set) = 0;
  virtual int32_t Maximize(int32_t value, int set) = 0;
  virtual int32_t Minimize(int32_t value, int set) = 0;
  // An icon source text: "filename FILE" (an icon file) or "resource NAME"
  // of the program's resource library; 142 while the form runs with a
  // window.
  virtual const char *Icon(const char *value, int set) = 0;
  // An image source text read at once (233 when it gives no picture).
  virtual const char *Background(const char *value, int set) = 0;
  virtual int32_t ShowSpeedTip(int32_t value, int set) = 0;
  virtual int32_t RefreshAlways(int32_t value, int set) = 0;
  virtual int32_t GridLineWidth(int32_t value, int set) = 0;
  virtual int32_t Locale() = 0;
  virtual const char *RunTableInfo(const char *value, int set) = 0;
  virtual int32_t ServerEcho(int32_t value, int set) = 0;
  // The record commands of the form's toolbar, on the current work area;
  // each answers true, TestWorkArea false.
  virtual int32_t BeginAppend() = 0;
  virtual int32_t AbandonRecord() = 0;
  virtual int32_t SaveRecord() = 0;
  virtual int32_t TestWorkArea() = 0;
  // The largest page of the form's controls, at least 1.
  virtual int32_t PageCount() = 0;
  virtual int32_t Submit() = 0;

 protected:
  ~IFormAggregateProps() = default;
};

// Interface 204, in slot order.
class IHTMLProps {
 public:
  virtual const char *LinkColor(const char *value, int set) = 0;
  virtual const char *VlinkColor(const char *value, int set) = 0;
  virtual const char *BodyTag(const char *value, int set) = 0;
  virtual const char *HeadTag(const char *value, int set) = 0;
  virtual int32_t AutoCharset(int32_t value, int set) = 0;

 protected:
  ~IHTMLProps() = default;
};

class CFormAg final : public ISupports,
                      public IFormAggregateProps,
                      public IHTMLProps,
                      public IRenderHTMLImage,
                      public IRowSetNotifiee {
 public:
  explicit CFormAg(CDefWind &owner) : m_owner(owner) {}
  ~CFormAg();
  CFormAg(const CFormAg &) = delete;
  CFormAg &operator=(const CFormAg &) = delete;

  void *GetInterface(int id) override;
  int32_t AddRef() override;
  int32_t Release() override;

  int32_t Hwnd() override { return 0; }
  // Both act on the open window at once.
  int32_t TopMost(int32_t value, int set) override;
  int32_t ClientEdge(int32_t value, int set) override;
  int32_t AutoSize(int32_t value, int set) override { return Stored(m_autoSize, value, set); }
  int32_t AutoCenter(int32_t value, int set) override { return Stored(m_autoCenter, value, set); }
  int32_t ContextHelp(int32_t value, int set) override;
  int32_t SmallCaption(int32_t value, int set) override;
  int32_t Metric(int32_t value, int set) override;
  ISupports *Rowset(ISupports *value, int set) override;
  // The form lets go of its rowset when the rowset's fields go (24), as
  // its controls let go of theirs; every other notice is allowed.
  int32_t Notify(int32_t code) override;
  ISupports *Elements() override;
  const char *VirtualRoot(const char *value, int set) override;
  const char *HelpFile(const char *value, int set) override;
  const char *HelpId(const char *value, int set) override;
  int32_t PageNo(int32_t value, int set) override;
  int32_t Mdi(int32_t value, int set) override;
  int32_t Enabled(int32_t value, int set) override;
  ISupports *PopupMenu(ISupports *value, int set) override;
  int32_t Maximize(int32_t value, int set) override;
  int32_t Minimize(int32_t value, int set) override;
  const char *Icon(const char *value, int set) override;
  const char *Background(const char *value, int set) override;
  int32_t ShowSpeedTip(int32_t value, int set) override { return Stored(m_showSpeedTip, value, set); }
  int32_t RefreshAlways(int32_t value, int set) override { return Stored(m_refreshAlways, value, set); }
  int32_t GridLineWidth(int32_t value, int set) override;
  int32_t Locale() override { return m_locale; }
  const char *RunTableInfo(const char *value, int set) override { return StoredText(m_runTableInfo, value, set); }
  int32_t ServerEcho(int32_t value, int set) override { return Stored(m_serverEcho, value, set); }
  int32_t BeginAppend() override;
  int32_t AbandonRecord() override;
  int32_t SaveRecord() override;
  int32_t TestWorkArea() override { return 0; }
  int32_t PageCount() override;
  int32_t Submit() override;

  const char *LinkColor(const char *value, int set) override { return StoredText(m_linkColor, value, set); }
  const char *VlinkColor(const char *value, int set) override { return StoredText(m_vlinkColor, value, set); }
  const char *BodyTag(const char *value, int set) override { return StoredText(m_bodyTag, value, set); }
  const char *HeadTag(const char *value, int set) override { return StoredText(m_headTag, value, set); }
  int32_t AutoCharset(int32_t value, int set) override { return Stored(m_autoCharset, value, set); }

  // Answers an image request with the form's background, from the form's
  // directory, its colour behind transparent parts; the parameter is not
  // used.
  void RenderHtmlImage(int32_t parameter) override;

  // The icon the Icon text names, else the program's icon (icon 1 of its
  // resource library; null without one).
  HICON IconHandle() const;
  int32_t GetMetric() const { return m_metric; }
  int32_t GetPageNo() const { return m_pageNo; }
  bool GetServerEcho() const { return m_serverEcho; }
  // Draws the background picture over the form's whole scrollable area,
  // stretched, the form's colour behind it; once into a kept bitmap, then
  // from it.
  void PaintBackground(HDC dc);
  // Drops the kept bitmap (the size, the colour or the picture changed).
  void DeleteBackgroundBitmap();
  bool HasBackgroundPicture() const { return m_backgroundBitmap != nullptr; }

  // The form's directory (its virtual root, else its source file's
  // directory) becomes the working directory, as server events expect; a
  // form with neither leaves it alone.
  void MakeFormDirectoryCurrent();

 private:
  static int32_t Stored(bool &field, int32_t value, int set) {
    if (set) field = value != 0;
    return field;
  }
  static const char *StoredText(std::string &field, const char *value, int set) {
    if (set) field = value ? value : "";
    return field.c_str();
  }
  // Raises 142 while the form runs with a window.
  void CheckClosedForChange() const;
  // The window's class takes the form's icon; a shown window is hidden and
  // shown again for it, the focus kept where it was.
  void ShowNewIcon();
  // Replaces a counted object slot.
  static void HoldObject(ISupports *&slot, ISupports *value);
  void SetRowset(ISupports *value);

  CDefWind &m_owner;
  bool m_topMost = false;
  bool m_autoSize = false;
  bool m_autoCenter = false;
  bool m_contextHelp = false;
  bool m_smallCaption = false;
  bool m_showSpeedTip = true;
  bool m_refreshAlways = true;
  bool m_clientEdge = true;
  bool m_serverEcho = false;
  bool m_autoCharset = true;
  int32_t m_metric = 0;
  int32_t m_gridLineWidth = 0;
  int32_t m_pageNo = 1;
  int32_t m_locale = 0;
  std::string m_virtualRoot;
  std::string m_helpFile;
  std::string m_helpId;
  std::string m_runTableInfo;
  std::string m_linkColor;
  std::string m_vlinkColor;
  std::string m_headTag;
  std::string m_bodyTag;
  ISupports *m_rowset = nullptr;     // counted; told of its notices
  ISupports *m_popupMenu = nullptr;  // counted
  std::string m_iconText;
  HICON m_icon = nullptr;
  bool m_iconOwned = false;
  std::string m_background;
  HBITMAP m_backgroundBitmap = nullptr;
  // The picture as drawn over the scrollable area, and that area's size.
  HBITMAP m_cachedBackground = nullptr;
  SIZE m_cachedSize{};
};

// The icon an icon source text names (the caller destroys it): "filename
// FILE", an icon file (7 when it is missing, 187 when it holds no icon), or
// "resource NAME" of the program's resource library (265 when it lacks the
// icon; 304 for any other library). Other keywords raise 97 with the text.
HICON LoadIconFromText(const char *text);
