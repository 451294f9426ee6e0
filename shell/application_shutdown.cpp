// The application's final close.
#include "shell/application_shutdown.h"

#include <cstdlib>

#include "data/engine/database_layer.h"
#include "foundation/frame_window_handles.h"
#include "foundation/interpreter_exceptions.h"
#include "objects/ll_io.h"
#include "platform/mfc/exception.h"
#include "shell/frame_window.h"

void ShutdownApplication() {
  auto *frame = dynamic_cast<CFrameWindow *>(CWnd::FromHandlePermanent(GetFrameWindow()));
  if (frame) CloseAllWindows(frame, false);
  // The File objects' files close now, a failing one left behind.
  try {
    LLCloseAll();
  } catch (const CException &) {
  }
  if (frame) throw CEndApplicationException(0);
  FreeDatabaseLayer();
  std::exit(EXIT_FAILURE);
}
