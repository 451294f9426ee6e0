// The message map lookup shared by every command target.
#include "platform/mfc/cmd_target.h"

#include "platform/mfc/cmd_ui.h"
#include "platform/mfc/win_app.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP *CCmdTarget::GetThisMessageMap() {
  // The root table holds just the terminator, and its map's null base pointer ends the climb in
  // FindMessageEntry.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}

const AFX_MSGMAP *CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY *CCmdTarget::FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const {
  // The virtual GetMessageMap starts the search at the most derived class, so its entry wins over
  // a base's. Within a table order decides: a range 100 to 199 listed ahead of an entry for 150
  // takes 150 too.
  for (const AFX_MSGMAP *map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    for (const AFX_MSGMAP_ENTRY *entry = map->lpEntries; entry->pfn; ++entry)
      if (entry->nMessage == nMessage && entry->nCode == nCode && nID >= entry->nID && nID <= entry->nLastID)
        return entry;
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nMessage, UINT nID, int nCode, void *pExtra) {
  // The cast turns CN_UPDATE_COMMAND_UI, -1, into 0xFFFFFFFF, the value ON_UPDATE_COMMAND_UI
  // stores in nCode.
  const AFX_MSGMAP_ENTRY *entry = FindMessageEntry(nMessage, UINT(nCode), nID);
  if (!entry) return FALSE;
  if (nMessage == WM_COMMAND && nCode == CN_COMMAND && pExtra) {
    // Only the question whether this target handles the command.
    static_cast<AFX_CMDHANDLERINFO *>(pExtra)->pTarget = this;
    return TRUE;
  }
  if (nMessage == WM_COMMAND && nCode == CN_UPDATE_COMMAND_UI) {
    auto *state = static_cast<CCmdUI *>(pExtra);
    // Cleared before each handler, so an earlier target's ContinueRouting does not carry over. If
    // this handler calls it, the result is FALSE and a router can go on to the next target.
    state->m_bContinueRouting = FALSE;
    entry->pfn(this, nID, reinterpret_cast<LPARAM>(pExtra));
    return !state->m_bContinueRouting;
  }
  entry->pfn(this, nID, reinterpret_cast<LPARAM>(pExtra));
  return TRUE;
}

namespace {

// The application keeps the count of nested waits; without one there is no
// cursor to change.
void DoWaitCursor(int code) {
  if (CWinApp *app = AfxGetApp()) app->DoWaitCursor(code);
}

}  // namespace

void CCmdTarget::BeginWaitCursor() { DoWaitCursor(1); }
void CCmdTarget::EndWaitCursor() { DoWaitCursor(-1); }
void CCmdTarget::RestoreWaitCursor() { DoWaitCursor(0); }

// Tying the +1 and -1 to a scope keeps the count balanced on early returns too.
CWaitCursor::CWaitCursor() { DoWaitCursor(1); }
CWaitCursor::~CWaitCursor() { DoWaitCursor(-1); }
void CWaitCursor::Restore() { DoWaitCursor(0); }
