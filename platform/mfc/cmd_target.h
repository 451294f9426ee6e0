// CCmdTarget, the class library's receiver of messages and commands, and its
// message maps. A class lists what it handles between BEGIN_MESSAGE_MAP and
// END_MESSAGE_MAP; each ON_ entry (message_map.h) carries the message, the
// notification code and the id range it answers, and a small function that
// casts the receiver to the class and calls the handler with the parameters
// taken from wParam and lParam, so handler signatures are checked by the
// compiler. A lookup that finds nothing in a class's map goes on to its
// base class's map.
#pragma once

#include "platform/mfc/object.h"
#include "platform/win32/user/messages.h"

class CCmdTarget;

// Called with the receiver and the message's parameters; for commands and
// notifications wParam is the control's id and lParam what the entry kind
// documents (message_map.h).
typedef LRESULT (*AFX_PMSG)(CCmdTarget *target, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // the window message, WM_COMMAND, WM_NOTIFY, or WM_REFLECT_BASE + one of them
  UINT nCode;     // the control's notification code (commands and notifications), else 0
  UINT nID;       // the first id of the range (0 for window messages and reflected entries)
  UINT nLastID;   // the last id
  AFX_PMSG pfn;   // null ends the table
};

struct AFX_MSGMAP {
  const AFX_MSGMAP *(*pfnGetBaseMap)();  // null for the root
  const AFX_MSGMAP_ENTRY *lpEntries;
};

// Notifications reflected back to the control that sent them arrive at the
// control's own map under this offset added to the message.
#define WM_REFLECT_BASE 0xBC00

// What an ON_NOTIFY handler receives through lParam.
struct AFX_NOTIFY {
  LRESULT *pResult;
  NMHDR *pNMHDR;
};

#define DECLARE_MESSAGE_MAP()                        \
 protected:                                          \
  static const AFX_MSGMAP *GetThisMessageMap();      \
  const AFX_MSGMAP *GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                  \
  const AFX_MSGMAP *theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP *theClass::GetThisMessageMap() {                             \
    using ThisClass [[maybe_unused]] = theClass;                                \
    using TheBaseClass = baseClass;                                             \
    static const AFX_MSGMAP_ENTRY messageEntries[] = {

#define END_MESSAGE_MAP()                                                               \
  {0, 0, 0, 0, nullptr}};                                                               \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &messageEntries[0]}; \
  return &messageMap;                                                                   \
  }

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;

  // Offers a command (WM_COMMAND), a notification (WM_NOTIFY, pExtra an
  // AFX_NOTIFY) or a reflected one to the map: the first entry of the
  // message whose code matches and whose range holds the id is called.
  // TRUE when one was found. With CN_COMMAND and an AFX_CMDHANDLERINFO the
  // handler is only looked for; with CN_UPDATE_COMMAND_UI pExtra is the
  // CCmdUI (cmd_ui.h). Frames, views and documents override this to route
  // commands on to other targets.
  virtual BOOL OnCmdMsg(UINT nMessage, UINT nID, int nCode, void *pExtra);

  // The hourglass while a long operation runs (the application counts the
  // nested calls, CWaitCursor).
  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

 protected:
  static const AFX_MSGMAP *GetThisMessageMap();
  virtual const AFX_MSGMAP *GetMessageMap() const;

  // The first entry of the maps (this class's, then its bases') for the
  // message, code and id; null when none.
  const AFX_MSGMAP_ENTRY *FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const;
};

// Shows the wait cursor for its lifetime.
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor &) = delete;
  CWaitCursor &operator=(const CWaitCursor &) = delete;
  // Shows it again after something (a dialog) changed the cursor.
  void Restore();
};
