// A form's modal read: its window opened as a popup with every other window
// disabled, and a nested message loop that runs until Close throws the end
// of the read. Nested reads unwind through the same exception, each
// restoring what it disabled and the depth it added.
#include <string>
#include <vector>

#include "foundation/database_layer_services.h"
#include "foundation/frame_window_handles.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/runtime_host.h"
#include "objects/auto_dispatch.h"
#include "platform/win32/kernel/clock.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "script/vm/application_queue.h"
#include "script/vm/schedule_koral.h"
#include "server/form_window.h"

namespace {

int32_t modalFormIndex = -1;
int32_t modalReadDepth = 0;

bool ModalReadUnderManualClock() { return dynamic_cast<const ManualClock *>(&CurrentClock()) != nullptr; }

// What a read disabled, enabled again in the opposite order: the main
// frame first, then the forms.
struct DisabledWindows {
  std::vector<HWND> forms;
  HWND frame = nullptr;
  bool frameWasEnabled = false;

  void Restore() {
    if (frame && ::IsWindow(frame)) ::EnableWindow(frame, frameWasEnabled);
    frame = nullptr;
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
      if (::IsWindow(*it)) ::EnableWindow(*it, TRUE);
    forms.clear();
  }
};

}  // namespace

int32_t ModalFormIndex() { return modalFormIndex; }
void SetModalFormIndex(int32_t index) { modalFormIndex = index; }
int32_t ModalReadDepth() { return modalReadDepth; }

void CDefWind::PumpModalMessages() {
  m_modalActive = true;
  ModalLoopScope scope("form \"" + FormTitle() + "\"");
  while (m_modalActive) {
    // The program's queue, when the shell made one, hands out the keys
    // typed before the read (or while its handlers ran) first and in order,
    // each with the Shift state it was typed with, and lets the form's
    // accelerators see them before its controls do.
    IApplicationQueue *queue = ApplicationQueue();
    MSG msg{};
    if (!(queue ? queue->PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) : ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))) {
      if (ModalReadUnderManualClock() && RunNextModalDriver(m_hWnd)) continue;
      if (IsNonInteractiveMode()) {
        // Nobody can end the read: it ends as if the form were closed.
        LogNonInteractive("form \"" + FormTitle() + "\" read without waiting");
        CloseWindow(0, true);
        return;
      }
      if (queue) {
        // Keys held back for a form that is not ready leave the window
        // layer's queue, or the wait would end at once for them again.
        queue->PullPendingKeys();
        ::WaitMessage();
        continue;
      }
      if (!::GetMessageA(&msg, nullptr, 0, 0)) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        m_modalActive = false;
        return;
      }
    }
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      m_modalActive = false;
      return;
    }
    if (queue) {
      queue->DispatchMessage(&msg);
    } else {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
}

void CDefWind::ModalReadLoop() {
  const int32_t savedIndex = modalFormIndex;
  // A read never starts on an open form, so its window was not shown before.
  const bool wasVisible = m_hWnd && ::IsWindowVisible(m_hWnd);
  HWND focus = ::GetFocus();
  const int32_t session = CurrentDatabaseSession();
  modalFormIndex = m_listIndex;
  m_closedDuringOpen = false;
  AddRef();
  struct Drop {
    CDefWind *form;
    ~Drop() { form->Release(); }
  } drop{this};
  // Row notices inside the read are shown at once, not put off until the
  // task that started the read ends.
  struct TaskDepthAside {
    int32_t saved = TaskDepth();
    TaskDepthAside() { SetTaskDepth(0); }
    ~TaskDepthAside() { SetTaskDepth(saved); }
  } taskDepthAside;
  auto giveFocusBack = [focus] {
    if (focus && ::IsWindow(focus)) ::SetFocus(focus);
  };
  try {
    OpenFormCore(wasVisible, true);
    if (m_hWnd && m_visible) ShowWindow(SW_SHOW);
  } catch (...) {
    modalFormIndex = savedIndex;
    if (m_hWnd && !wasVisible) ShowWindow(SW_HIDE);
    throw;
  }
  if (m_closedDuringOpen) {
    if (m_hWnd) ShowWindow(SW_HIDE);
    FireCloseEvents();
    DestroyFormWindow();
    NotifyAfterFormRun(false);
    modalFormIndex = savedIndex;
    return;
  }
  DisabledWindows disabled;
  for (int32_t i = FormWindowCount() - 1; i >= 0; --i) {
    HWND other = GetFormWindowAt(i)->m_hWnd;
    if (!other || other == m_hWnd || !::IsWindowEnabled(other) || ::IsChild(other, m_hWnd)) continue;
    ::EnableWindow(other, FALSE);
    disabled.forms.push_back(other);
  }
  if (HWND frame = GetFrameWindow(); frame && ::IsWindow(frame)) {
    disabled.frame = frame;
    disabled.frameWasEnabled = ::IsWindowEnabled(frame);
    ::EnableWindow(frame, FALSE);
  }
  ++modalReadDepth;
  try {
    PumpModalMessages();
    // The loop ended without a close (the application quits).
    m_modalActive = false;
    disabled.Restore();
    --modalReadDepth;
    DatabaseLayerServices().SwitchSession(session);
    modalFormIndex = savedIndex;
  } catch (const CEndReadException &end) {
    RuntimeHost().SetStatusPromptText("", false);
    m_modalActive = false;
    disabled.Restore();
    --modalReadDepth;
    DatabaseLayerServices().SwitchSession(session);
    if (end.m_second != m_listIndex) {
      // An outer read ends: this one ends with it, and the end goes on out.
      if (m_hWnd && !wasVisible) ShowWindow(SW_HIDE);
      modalFormIndex = savedIndex;
      throw CEndReadException(end.m_first, end.m_second);
    }
    if (m_hWnd) ShowWindow(SW_HIDE);
    FireCloseEvents();
    DestroyFormWindow();
    NotifyAfterFormRun(true);
    modalFormIndex = savedIndex;
    if (end.m_first && m_wrapper) m_wrapper->Close();
    giveFocusBack();
    GetTaskQueue()->RunAll();
  } catch (...) {
    if (m_hWnd && !wasVisible) ShowWindow(SW_HIDE);
    m_modalActive = false;
    --modalReadDepth;
    disabled.Restore();
    DatabaseLayerServices().SwitchSession(session);
    modalFormIndex = savedIndex;
    giveFocusBack();
    throw;
  }
}
