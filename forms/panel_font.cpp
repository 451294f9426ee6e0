// A control following its font: every change of the font object reaches the
// control, whose window takes the new font and is painted again with it.
#include "forms/control_font.h"
#include "forms/panel_object.h"
#include "foundation/interface_ids.h"
#include "foundation/notify.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"

namespace {

void PanelFontNotice(void *target, ISupports *, int code) {
  auto *control = static_cast<COrvikPanelObject *>(target);
  if (code & kNotifyChanges) control->OnFontChanged();
}

INotify *PanelFontNotifier(COrvikFont *font) {
  return font ? static_cast<INotify *>(font->GetInterface(IID_INotify)) : nullptr;
}

}  // namespace

void COrvikPanelObject::WatchFont(COrvikFont *font) {
  UnwatchFont();
  INotify *notifier = PanelFontNotifier(font);
  if (!notifier) return;
  // Held while watched, so the control can always let go of its advice.
  font->AddRef();
  m_watchedFont = font;
  m_fontAdvice = notifier->Advise(kNotifyChanges, &PanelFontNotice, this);
}

void COrvikPanelObject::UnwatchFont() {
  if (!m_watchedFont) return;
  COrvikFont *font = m_watchedFont;
  m_watchedFont = nullptr;
  if (INotify *notifier = PanelFontNotifier(font); notifier && m_fontAdvice >= 0) notifier->Unadvise(m_fontAdvice);
  m_fontAdvice = -1;
  font->Release();
}

void COrvikPanelObject::OnFontChanged() {
  if (!m_hwnd || !m_watchedFont) return;
  SendMessageA(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_watchedFont->GetFont()), FALSE);
  InvalidateRect(m_hwnd, nullptr, TRUE);
}
