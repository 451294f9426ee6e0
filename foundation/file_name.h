// CFileName, the fixed buffer that holds one file name of at most 259
// characters, and the small operations on the parts of a name: its
// extension, its file-name part, the compiled twin of a source file, backup
// names, and quoting. Operations that make a name longer work on a CFileName
// and cut what does not fit; the others work on any text in place.
#pragma once

#include "platform/mfc/string.h"

class CFileName {
 public:
  static constexpr int kMaxLength = 259;

  CFileName() = default;
  CFileName(const char *text) { Set(text); }
  CFileName &operator=(const char *text) {
    Set(text);
    return *this;
  }

  // Copies the text (null: empty), cut to 259 characters.
  void Set(const char *text);
  // Appends as much of the text as fits.
  void Append(const char *text);
  // Cuts the name to a length (no effect when it is shorter).
  void Truncate(int length);

  char *Buffer() { return m_text; }
  const char *Text() const { return m_text; }
  operator const char *() const { return m_text; }
  int Length() const;
  bool IsEmpty() const { return m_text[0] == '\0'; }

  // Whether the name needs double quotes around it: when it holds one of the
  // characters blank , / + = ; [ ], or, when asked to check lengths, when a
  // directory or file component is longer than 8 characters (12 with an
  // extension).
  static bool NeedsQuotes(const char *name, bool checkLengths);
  // The name in double quotes when it needs them (not counting lengths),
  // unless it begins with ":" (an engine alias) or is already quoted.
  static void GetQuoted(const char *name, CString &out);

 private:
  char m_text[kMaxLength + 1] = {};
};

// The name's last "." when no "\" or "/" follows it, else null.
char *FindFileExtension(char *name);
const char *FindFileExtension(const char *name);
// The same for a name that may be null.
const char *FindFileExtensionOrNull(const char *name);
// Cuts the name's extension in place.
void StripFileExtension(char *name);
// The file-name part: after the volume root and after the last "\" and "/".
char *GetFileNamePart(char *name);
const char *GetFileNamePart(const char *name);
// The file-name part with its extension cut off in place.
char *GetBaseFileName(char *name);
// Cuts the name at its last "\" (else at its last "/") in place.
void CutToDirectory(char *name);

// Replaces the name's extension by the type's.
void SetFileTypeExtension(CFileName &name, int type);
// Turns a source name into its compiled twin (".js" into ".jO", ".jfm" into
// ".jfO"; a name without an extension gets ".jo"); true when the name was
// compiled already (its extension ends with an upper-case "O").
bool MakeCompiledFileName(CFileName &name);
// Turns a name into its backup name: on a volume with long names the
// resource prefix 34210 goes in front of the file-name part; otherwise the
// given extension replaces the name's, or without one its last character
// becomes "K".
void MakeBackupFileName(CFileName &name, const char *extension);

// Whether the name is of a compilable source type (.jfm, .jcf, .cc, .jrp, .js,
// .h).
bool IsSourceFileName(const char *name);

// The name without a leading double quote and the quote that closes it.
void UnquoteFileName(const char *name, CString &out);
