// What a code-editor view offers when a block is dragged: the text, its
// block type and, made only when a receiver that is not a code-editor view
// asks for files, a scrap ".txt" file holding the text, named after its
// start, in the scratch folder.
#pragma once

#include <string>

#include "platform/mfc/ole_data_transfer.h"
#include "platform/mfc/string.h"

namespace editor {

// The drop block (the shell's layout) naming one file: the 20-byte header
// (names at offset 20, drop point 0,0, not the non-client area, ANSI names),
// the name, its NUL and the NUL that ends the list.
HGLOBAL MakeDropFilesBlock(const std::string &name);

class CScrivDataSource : public COleDataSource {
 public:
  // The text block stays the cache's (CF_TEXT); the source only reads it.
  explicit CScrivDataSource(HGLOBAL textBlock) : m_hText(textBlock) {}

  // Only CF_HDROP, only while the drag is not over a code-editor view, and
  // only when the scrap file could be written.
  BOOL OnRenderGlobalData(LPFORMATETC lpFormatEtc, HGLOBAL *phGlobal) override;
  // Writes the text to its scrap file, created anew and exclusively; false
  // (nothing rendered) when it cannot be made or written.
  bool WriteScrapFile();
  // The scrap file's name once it was written, else empty.
  const CString &ScrapFileName() const { return m_strScrapName; }

  // Set by the view while the drag is over a code-editor view: such a
  // target takes the text, never the file.
  static bool overEditorView;

 private:
  HGLOBAL m_hText;
  CString m_strScrapName;
};

}  // namespace editor
