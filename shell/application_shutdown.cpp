// The application's final close.
#include "shell/application_shutdown.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "data/engine/database_layer.h"
#include "data/engine/engine_calls.h"
#include "data/engine/engine_object.h"
#include "data/engine/work_area_context.h"
#include "foundation/frame_window_handles.h"
#include "foundation/recent_directory_list.h"
#include "foundation/interpreter_exceptions.h"
#include "objects/ll_io.h"
#include "platform/mfc/exception.h"
#include "server/form_window.h"
#include "shell/frame_window.h"
#include "shell/template_bars.h"

namespace {

constexpr uint16_t kEngineEndTransaction = 861;
constexpr uint16_t kEndByRollback = 2;
// How deep programs nest the transactions of one database.
constexpr ENGHandle kMaxTransactionLevels = 10;
// Sessions get the lowest free number, so the live ones lie below the
// number of sessions open at one time, which each hold an engine session.
constexpr int32_t kSessionNumbersLookedAt = 1024;

// What a program left open is taken back, not kept: the engine numbers a
// database's transaction levels from 1 and ends only the innermost, and the
// layers keep no list of them, so each level that may be open is asked to
// roll back, innermost first; a level that is not open is refused and
// nothing changes.
void RollBackOpenTransactions() {
  if (!IsEngineInitialised()) return;
  auto rollBack = [](CWorkAreaContext &context) {
    for (const std::shared_ptr<SessionDatabase> &database : context.databases)
      if (database && database->handle)
        for (ENGHandle level = kMaxTransactionLevels; level >= 1; --level)
          CallEngine(kEngineEndTransaction, database->handle, level, kEndByRollback);
  };
  rollBack(GetSessionContext(0));
  for (int32_t session = 1; session < kSessionNumbersLookedAt; ++session)
    if (SessionExists(session)) rollBack(GetSessionContext(session));
}

}  // namespace

void ShutdownApplication() {
  // Forms' windows go first, popups among them, which the frame's close
  // does not reach.
  CloseAllFormWindows();
  auto *frame = dynamic_cast<CFrameWindow *>(CWnd::FromHandlePermanent(GetFrameWindow()));
  if (frame) CloseAllWindows(frame, false);
  RecentDirectoryList().Save();
  RollBackOpenTransactions();
  // The File objects' files close now, a failing one left behind.
  try {
    LLCloseAll();
  } catch (const CException &) {
  }
  if (frame) throw CEndApplicationException(0);
  // The main loop's end would free them; here they go while the window
  // layer they free menus in is still whole.
  DestroyToolBars();
  FreeDatabaseLayer();
  std::exit(EXIT_FAILURE);
}
