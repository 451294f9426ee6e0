// A plug-in library for the tests of EXTERN declarations and of the plug-in
// contract, built as shared objects that scripts name. Its entry points
// append what they do to the file named by VELMORA_TEST_PLUGIN_LOG; the init
// entry answers the number in VELMORA_TEST_PLUGIN_INIT ("raise": it fails by
// raising), and the exit entry raises when VELMORA_TEST_PLUGIN_EXIT_RAISES
// is 1. Built once with the init entry and once without it
// (TEST_PLUGIN_WITHOUT_INIT).
#include "objects/koral_extension.h"
#include "platform/win32/kernel/module_exports.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
KoralExtension *extension = nullptr;

void Log(const char *line) {
  const char *path = std::getenv("VELMORA_TEST_PLUGIN_LOG");
  if (!path) return;
  if (FILE *log = std::fopen(path, "a")) {
    std::fprintf(log, "%s %s\n", line, TEST_PLUGIN_NAME);
    std::fclose(log);
  }
}

// A failed guarded operation as the tests read it.
std::string Failure(int32_t error) { return "error " + std::to_string(error) + ": " + extension->GetErrorText(); }

// A cell's value as text, through the operation its type letter calls for.
std::string Show(CVar *cell) {
  const char letter = extension->TypeLetter(cell);
  int32_t error = 0;
  switch (letter) {
    case 'C': {
      char *text = nullptr;
      if (!(error = extension->ToText(cell, &text))) return text;
      break;
    }
    case 'I': {
      int32_t n = 0;
      if (!(error = extension->ToInteger(cell, &n))) return std::to_string(n);
      break;
    }
    case 'N': {
      long double x = 0;
      if (!(error = extension->ToNumber(cell, &x))) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2Lf", x);
        return text;
      }
      break;
    }
    case 'L': {
      int32_t b = 0;
      if (!(error = extension->ToLogical(cell, &b))) return b ? "true" : "false";
      break;
    }
    default: return std::string(1, letter);
  }
  return Failure(error);
}

std::string TextOf(CVar *cell) {
  char *text = nullptr;
  return extension->ToText(cell, &text) ? std::string() : std::string(text);
}

// One operation of the extension interface on the cells, described.
std::string RunProbe(const std::string &operation, std::vector<CVar *> &cells) {
  CVar *result = extension->NewCell();
  std::string shown;
  int32_t error = 0;
  const int32_t count = static_cast<int32_t>(cells.size());
  if (operation == "type") {
    shown = std::string(1, extension->TypeLetter(cells[0]));
  } else if (operation == "show") {
    shown = Show(cells[0]);
  } else if (operation == "length") {
    int32_t length = 0;
    shown = (error = extension->TextLength(cells[0], &length)) ? Failure(error) : std::to_string(length);
  } else if (operation == "get") {
    shown = (error = extension->GetProperty(cells[0], TextOf(cells[1]).c_str(), result)) ? Failure(error) : Show(result);
  } else if (operation == "set") {
    shown = (error = extension->SetProperty(cells[0], TextOf(cells[1]).c_str(), cells[2])) ? Failure(error) : "set";
  } else if (operation == "element") {
    shown = (error = extension->GetElement(cells[0], result, count - 1, cells.data() + 1)) ? Failure(error)
                                                                                           : Show(result);
  } else if (operation == "setelement") {
    shown = (error = extension->SetElement(cells[0], count - 2, cells.data() + 1, cells[count - 1])) ? Failure(error)
                                                                                                      : "set";
  } else if (operation == "call") {
    shown = (error = extension->CallFunction(cells[0], result, count - 1, cells.data() + 1)) ? Failure(error)
                                                                                            : Show(result);
  } else if (operation == "eval") {
    extension->SetText(result, "unchanged");
    extension->Evaluate(result, TextOf(cells[0]).c_str());
    shown = Show(result);
  } else if (operation == "this") {
    CVar *self = extension->ThisCell();
    shown = self ? std::string(1, extension->TypeLetter(self)) : "none";
  } else if (operation == "app") {
    shown = extension->QueryAppInterface(14) ? "answered" : "none";
  } else if (operation == "setall") {
    // Each setter on one of the cells, in order.
    extension->SetInteger(cells[0], 42);
    extension->SetLogical(cells[1], 1);
    const long double x = 2.5L;
    uint32_t low = 0, high = 0;
    uint16_t exponent = 0;
    std::memcpy(&low, &x, 4);
    std::memcpy(&high, reinterpret_cast<const char *>(&x) + 4, 4);
    std::memcpy(&exponent, reinterpret_cast<const char *>(&x) + 8, 2);
    extension->SetNumber(cells[2], low, high, exponent);
    extension->SetText(cells[3], "plug");
    std::memcpy(extension->MakeTextBuffer(cells[4], 5), "abcde", 5);
    extension->Copy(cells[5], cells[3]);
    shown = extension->CellText(cells[4]);
  } else if (operation == "raise") {
    extension->FreeCell(result);
    extension->SetScriptError(TextOf(cells[0]).c_str());
    extension->Raise();
  } else if (operation == "raisebare") {
    extension->FreeCell(result);
    extension->Raise();  // with no error set
  } else if (operation == "raiseget") {
    // A guarded operation's failure, raised as it is.
    extension->FreeCell(result);
    extension->GetProperty(cells[0], TextOf(cells[1]).c_str(), cells[0]);
    extension->Raise();
  } else {
    shown = "unknown operation";
  }
  extension->FreeCell(result);
  return shown;
}
}  // namespace

extern "C" {

void KoralSetExtension(KoralExtension *given) { extension = given; }

#ifndef TEST_PLUGIN_WITHOUT_INIT
int32_t KoralInitInstance() {
  Log("init");
  extension->SetUserValue(7);
  const char *answer = std::getenv("VELMORA_TEST_PLUGIN_INIT");
  if (answer && std::strcmp(answer, "raise") == 0) {
    extension->SetScriptError("refused by the plug-in");
    extension->Raise();
  }
  return answer ? std::atoi(answer) : 0;
}
#endif

void KoralExitInstance() {
  Log("exit");
  const char *raise = std::getenv("VELMORA_TEST_PLUGIN_EXIT_RAISES");
  if (raise && *raise == '1') {
    extension->SetScriptError("exit refused");
    extension->Raise();
  }
}

int32_t AddInts(int32_t a, int32_t b) { return a + b; }
double Average(double a, double b) { return (a + b) / 2; }
long double Triple(long double x) { return x * 3; }
float Halve(float x) { return x / 2; }
uint32_t Biggest() { return 4000000000u; }
int16_t Negative() { return -2; }

char *Greet(char *name) {
  static std::string text;
  text = std::string("Hello, ") + name;
  return text.data();
}

void Shout(char *text) {
  for (char *c = text; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
}

// The first character of a text (the "void *" type passes a string's text).
int32_t Peek(const char *text) { return static_cast<unsigned char>(text[0]); }

// Write-back through pointers into the variables' cells.
void Increment(int32_t *n) { *n += 1; }
void Shorten(int16_t *n) { *n = static_cast<int16_t>(*n - 40000); }
void Double(double *x) { *x *= 2; }
void Shrink(float *x) { *x /= 4; }
void Negate(int32_t *b) { *b = !*b; }
void Cube(long double *x) { *x = *x * *x * *x; }
int32_t IsNull(int32_t *n) { return n == nullptr; }

// A pointer into memory the library keeps: the count of calls.
int32_t *Counter() {
  static int32_t count = 0;
  ++count;
  return &count;
}

int32_t UserValue() { return extension->GetUserValue(); }
int32_t Version() { return extension->Version(); }

// Variable arguments: the declared one, the number of further ones, then
// each further one as a value cell, added up.
int32_t Sum(int32_t first, int32_t extra, ...) {
  int32_t total = first;
  va_list cells;
  va_start(cells, extra);
  for (int32_t i = 0; i < extra; ++i) {
    int32_t n = 0;
    if (extension->ToInteger(va_arg(cells, CVar *), &n) == 0) total += n;
  }
  va_end(cells);
  return total;
}

// Probe(operation, cells...): runs one operation of the extension interface.
char *Probe(char *operation, int32_t extra, ...) {
  std::vector<CVar *> cells;
  va_list list;
  va_start(list, extra);
  for (int32_t i = 0; i < extra; ++i) cells.push_back(va_arg(list, CVar *));
  va_end(list);
  static std::string shown;
  shown = RunProbe(operation, cells);
  return shown.data();
}

// Ordinal 5 is AddInts.
extern const ModuleOrdinalExport VelmoraOrdinalExports[] = {{5, ExportAddress(&AddInts)}, {0, nullptr}};
}
