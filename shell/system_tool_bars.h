// The workspace's three tool bars: the standard bar, whose buttons change
// with the active window's kind, and the alignment bars of the form and
// report designers. Each keeps its visibility, docking style and position
// under its own keys of "Toolbars".
#pragma once

#include <optional>

#include "platform/mfc/tool_bar.h"
#include "shell/frames/tool_bar_settings.h"

class CSystemToolBar : public CToolBar {
 public:
  virtual bool GetVisibleSetting() { return ReadToolBarVisible(Keys()); }
  virtual void SetVisibleSetting(bool visible) { WriteToolBarVisible(Keys(), visible); }
  virtual int GetDockingStyle() { return ReadToolBarStyle(Keys()); }
  virtual void SetDockingStyle(int style) { WriteToolBarStyle(Keys(), style); }
  virtual std::optional<CRect> GetPositionSetting() { return ReadToolBarPosition(Keys()); }
  virtual void SetPositionSetting(const CRect &place) { WriteToolBarPosition(Keys(), place); }
  // The picture strip loaded last, 0 for none.
  UINT BitmapId() const { return m_nBitmapID; }

 protected:
  // A right click shows the tool bars' popup menu.
  LRESULT OnContextMenu(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  virtual const ToolBarSettingKeys &Keys() const = 0;
};

class CStandardToolBar : public CSystemToolBar {
 protected:
  const ToolBarSettingKeys &Keys() const override;
};
class CFormDesignerAlignToolBar : public CSystemToolBar {
 protected:
  const ToolBarSettingKeys &Keys() const override;
};
class CReportDesignerAlignToolBar : public CSystemToolBar {
 protected:
  const ToolBarSettingKeys &Keys() const override;
};

// Made on the first call (not yet their windows) and kept until
// DestroyToolBars.
CSystemToolBar *GetStandardToolBar();
CSystemToolBar *GetFormAlignToolBar();
CSystemToolBar *GetReportAlignToolBar();
void DestroySystemToolBars();
