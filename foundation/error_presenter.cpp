// The choice between a server agent's message pages, the errorPresenterInstalled presenter
// and the console presenter, and the message page itself. Texts inside the
// system are ANSI; the console gets them in UTF-8.
#include "foundation/error_presenter.h"

#include <cstdio>
#include <iterator>
#include <utility>

#include "foundation/startup_switches.h"
#include "foundation/text_helpers.h"
#include "platform/win32/kernel/ansi_text.h"
#include "foundation/error_dialog.h"
#include "foundation/prompts.h"

namespace {

// A run without a display: every box and dialog is written to standard error
// and answered at once.
class ConsolePresenter : public IErrorPresenter {
 public:
  // The owner window and the help file and context have no use on a console, so only text, caption
  // and style count here.
  int MessageBox(HWND, const std::string &text, const std::string &caption, UINT style, const std::string &,
                 DWORD) override {
    WriteToErrorLog(caption.empty() ? text : caption + ": " + text);
    return CancelOrDefaultAnswer(style);
  }

  int RunExitPanel(CExitPanel &panel) override {
    std::string text = panel.m_caption + ": " + panel.m_message;
    // The location line appears as soon as either the source or the procedure is known; the other
    // may then be blank.
    if (!panel.m_source.empty() || !panel.m_procedure.empty())
      text += "\n  " + panel.m_source + ", " + panel.m_procedure + ", line " + std::to_string(panel.m_line);
    WriteToErrorLog(text);
    return IDCANCEL;
  }

  int RunRetryDialog(CRetryLoc &dialog) override {
    WriteToErrorLog(dialog.Prompt());
    return IDCANCEL;
  }

 private:
  // Cancel when the box has it, else its default button.
  static int CancelOrDefaultAnswer(UINT style) {
    // The row number is the style's button type, MB_OK (0) to MB_RETRYCANCEL (5), so the rows must
    // stay in that order. A 0 marks an unused place.
    static const int kButtons[][3] = {
        {IDOK, 0, 0},           {IDOK, IDCANCEL, 0},    {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, 0},       {IDRETRY, IDCANCEL, 0},
    };
    UINT type = style & MB_TYPEMASK;
    // A type beyond the table is treated as a plain OK box, which keeps the index inside the
    // array.
    if (type >= std::size(kButtons)) type = MB_OK;
    const int *buttons = kButtons[type];
    for (int i = 0; i < 3; ++i)
      if (buttons[i] == IDCANCEL) return IDCANCEL;
    // The default-button bits count in steps of 0x100, so MB_DEFBUTTON2 gives index 1. The loop
    // steps back from a button the box lacks: MB_YESNO with MB_DEFBUTTON4 goes from 3 to 2 to 1
    // and answers IDNO.
    UINT index = (style & MB_DEFMASK) >> 8;
    while (index > 0 && (index > 2 || buttons[index] == 0)) --index;
    return buttons[index];
  }
};

ConsolePresenter consolePresenter;
// Not owned, and null stands for the console presenter.
IErrorPresenter *errorPresenterInstalled = nullptr;

// A static inside a function is constructed at its first use, so a writer can be set even while
// other files' globals are being initialised.
HtmlPageWriter &PageWriter() {
  static HtmlPageWriter writer;
  return writer;
}

HtmlMessagePageWriter &MessagePageWriter() {
  static HtmlMessagePageWriter writer;
  return writer;
}

std::string EscapeHtml(const std::string &text) {
  std::string out;
  // Escaping comes first, so the <BR> tags added here stay markup. Dropping "\r" makes "a\r\nb"
  // into one break, not two.
  for (char c : EscapeHtmlText(text)) {
    if (c == '\r') continue;
    if (c == '\n')
      out += "<BR>\n";
    else
      out += c;
  }
  return out;
}

}  // namespace

IErrorPresenter &ErrorPresenter() { return errorPresenterInstalled ? *errorPresenterInstalled : consolePresenter; }

IErrorPresenter *SetErrorPresenter(IErrorPresenter *presenter) { return std::exchange(errorPresenterInstalled, presenter); }

int OrvikMessageBox(HWND owner, const std::string &text, const std::string &caption, UINT style,
                    const std::string &helpFile, DWORD helpContext) {
  // This test comes before the presenter is asked, so a server agent shows no box even when a
  // presenter is installed.
  if (IsServerAgent()) {
    WriteHtmlMessagePage(text, caption);
    return IDCANCEL;
  }
  return ErrorPresenter().MessageBox(owner, text, caption, style, helpFile, helpContext);
}

void WriteHtmlMessagePage(const std::string &message, const std::string &caption) {
  // This writer gets the message and caption as they are, before any HTML escaping.
  if (MessagePageWriter()) return MessagePageWriter()(message, caption);
  std::string title = EscapeHtml(caption);
  std::string page = "<HTML>\n<HEAD>\n<TITLE>" + title + "</TITLE>\n</HEAD>\n<BODY>\n<H2>" + title +
                     "</H2>\n<HR SIZE=3>\n<P>" + EscapeHtml(message) + "</P>\n</BODY>\n</HTML>\n";
  if (PageWriter())
    PageWriter()(page);
  else
    WriteToErrorLog(page);
}

void SetHtmlPageWriter(HtmlPageWriter writer) { PageWriter() = std::move(writer); }

void SetHtmlMessagePageWriter(HtmlMessagePageWriter writer) { MessagePageWriter() = std::move(writer); }

void WriteToErrorLog(const std::string &text) {
  std::fputs((AnsiToUtf8(text) + "\n").c_str(), stderr);
  // Flushing at once keeps the entry in the log even if the run ends abruptly afterwards.
  std::fflush(stderr);
}
