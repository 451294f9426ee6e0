// Image lists made from the resource module's strip, as tool bars and tabs
// use them, and the control wrappers over them.
#include "platform/mfc/image_list.h"

#include <gtest/gtest.h>

#include "platform/mfc/common_ctrls.h"
#include "platform/mfc/resource_handle.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"

namespace {

TEST(MfcImageList, AStripResourceBecomesOneImagePerCellAndGoesWithTheObject) {
  WindowTestSession session;
  HINSTANCE library = LoadLibraryA("VRCFRAME");
  ASSERT_NE(library, nullptr);
  HINSTANCE previous = AfxGetResourceHandle();
  AfxSetResourceHandle(library);
  HIMAGELIST handle = nullptr;
  {
    CImageList images;
    ASSERT_TRUE(images.Create(1000, 16, 0, RGB(192, 192, 192)));  // the grey around each square is see-through
    EXPECT_EQ(images.GetImageCount(), 4);
    handle = images.m_hImageList;
    CImageList missing;
    EXPECT_FALSE(missing.Create(4242, 16, 0, CLR_NONE));
    EXPECT_EQ(missing.m_hImageList, nullptr);

    // A tab control draws from the list the caller keeps.
    LPCSTR name = AfxRegisterWndClass(0);
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, name, "", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr));
    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 100), &host, 20));
    tabs.SetImageList(&images);
    EXPECT_EQ(tabs.InsertItem(0, "Controls", 0), 0);
    EXPECT_EQ(tabs.InsertItem(1, "Fields", 1), 1);
    EXPECT_EQ(tabs.GetItemCount(), 2);
    EXPECT_EQ(tabs.SetCurSel(1), 0);
    EXPECT_EQ(tabs.GetCurSel(), 1);
    host.DestroyWindow();
  }
  EXPECT_EQ(ImageList_GetImageCount(handle), 0);  // destroyed with its object
  AfxSetResourceHandle(previous);
}

}  // namespace
