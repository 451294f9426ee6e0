// The map from watched cells to their observers.
#include "foundation/watched_cells.h"

#include "foundation/interface_ids.h"
#include "foundation/notify.h"
#include "foundation/var.h"

#include <unordered_map>

namespace {
// Keeps one map from cell address to observer in step with the watched mark on the cell. Watching
// a cell again replaces its observer.
std::unordered_map<CVar *, ISupports *> &Observers() {
  static std::unordered_map<CVar *, ISupports *> observers;
  return observers;
}
}  // namespace

void WatchCell(CVar *cell, ISupports *observer) {
  Observers()[cell] = observer;
  cell->marks |= kMarkWatched;
}

void UnwatchCell(CVar *cell) {
  Observers().erase(cell);
  cell->marks &= ~kMarkWatched;
}

int NotifyWatchedCell(CVar *cell, int code) {
  auto found = Observers().find(cell);
  if (found == Observers().end()) return 0;
  ISupports *observer = found->second;
  // The entry goes before the observer is told, so a notice for this cell raised during the
  // delivery finds no observer.
  if (code == 2) UnwatchCell(cell);
  if (auto *notify = GetInterfaceAs<INotify>(observer, IID_INotify)) {
    if (code == 2)
      notify->NotifyOwnerGone();
    else
      notify->Notify(code);
  }
  return 1;
}
