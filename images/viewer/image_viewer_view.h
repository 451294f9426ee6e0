// The view the image viewer window holds only to take part in the
// workspace's document frame: its document, made by the viewer's template,
// tells the workspace what kind of window is active (its menu, its bars). It
// draws and erases nothing; the focus and dropped files go to the viewer.
#pragma once

#include "platform/mfc/view.h"

class CDocTemplate;

class CImageViewerView : public CView {
  DECLARE_DYNCREATE(CImageViewerView)

 public:
  void OnDraw(CDC *) override {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Start-up: the workspace registers the viewer's classes for its template
// and hands the template over once it is made (null at the end).
void RegisterImageViewerClasses();
void SetImageViewerTemplate(CDocTemplate *docTemplate);
// Null while the workspace has none: the viewer then stands alone.
CDocTemplate *ImageViewerTemplate();
