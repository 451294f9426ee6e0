// The three tool bars and their keys.
#include "shell/system_tool_bars.h"

#include <memory>

#include "platform/mfc/message_map.h"
#include "platform/win32/user/menu_loop.h"
#include "shell/template_bars.h"

namespace {

std::unique_ptr<CSystemToolBar> standardBar, formAlignBar, reportAlignBar;

template <class BarClass>
CSystemToolBar *MadeOnce(std::unique_ptr<CSystemToolBar> &bar) {
  if (!bar) bar = std::make_unique<BarClass>();
  return bar.get();
}

constexpr UINT kToolBarPopupMenu = 2301;

}  // namespace

BEGIN_MESSAGE_MAP(CSystemToolBar, CToolBar)
  ON_MESSAGE(WM_CONTEXTMENU, OnContextMenu)
END_MESSAGE_MAP()

LRESULT CSystemToolBar::OnContextMenu(WPARAM, LPARAM lParam) {
  TrackTemplatePopup(kToolBarPopupMenu, CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))),
                     nullptr);
  return 0;
}

const ToolBarSettingKeys &CStandardToolBar::Keys() const {
  static const ToolBarSettingKeys keys{"Standard", 1, "StandardStyle", 0, "StandardPosition"};
  return keys;
}

const ToolBarSettingKeys &CFormDesignerAlignToolBar::Keys() const {
  static const ToolBarSettingKeys keys{"FormDesignerAlignment", 1, "FormDesignerAlignmentStyle", 0,
                                       "FormDesignerAlignmentPosition"};
  return keys;
}

const ToolBarSettingKeys &CReportDesignerAlignToolBar::Keys() const {
  static const ToolBarSettingKeys keys{"ReportDesignerAlignment", 1, "ReportDesignerAlignmentStyle", 0,
                                       "ReportDesignerAlignmentPosition"};
  return keys;
}

CSystemToolBar *GetStandardToolBar() { return MadeOnce<CStandardToolBar>(standardBar); }
CSystemToolBar *GetFormAlignToolBar() { return MadeOnce<CFormDesignerAlignToolBar>(formAlignBar); }
CSystemToolBar *GetReportAlignToolBar() { return MadeOnce<CReportDesignerAlignToolBar>(reportAlignBar); }

void DestroySystemToolBars() {
  standardBar.reset();
  formAlignBar.reset();
  reportAlignBar.reset();
}
