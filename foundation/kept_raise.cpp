// The error kept while objects are destroyed, raised afterwards.
#include "foundation/kept_raise.h"

#include <string>

#include "foundation/runtime_error.h"
#include "foundation/runtime_host.h"
#include "foundation/var.h"

namespace {

struct KeptRaiseState {
  int runs = 0;
  std::string text;
  CVar exception{};
  bool positioned = false;  // where the error was kept, when a script ran
  ErrorPosition position;
};

KeptRaiseState &Kept() {
  static KeptRaiseState state;
  return state;
}

}  // namespace

KeptRaiseCounts theKeptRaiseCounts;

CKeepRaises::CKeepRaises() { ++theKeptRaiseCounts.depth; }

CKeepRaises::~CKeepRaises() { --theKeptRaiseCounts.depth; }

CScriptRunForKeptRaises::CScriptRunForKeptRaises() { ++Kept().runs; }

CScriptRunForKeptRaises::~CScriptRunForKeptRaises() { --Kept().runs; }

bool KeepingRaises() { return theKeptRaiseCounts.depth > 0 && Kept().runs > 0; }

void KeepRaise(int number, const char *text, CVar *exception) {
  KeptRaiseState &state = Kept();
  if (theKeptRaiseCounts.number == 0) {
    theKeptRaiseCounts.number = number;
    state.text = text ? text : "";
    state.position = ErrorPosition{};
    state.positioned = RuntimeHost().GetRunPosition(&state.position);
    CVar::Init(state.exception);
    if (exception && (CVar::Flags(*exception) & TF_HOLDS_OBJECT)) {
      state.exception = *exception;
      CVar::Init(*exception);  // the reference moves here
    }
  }
  throw CKeptRaiseException{};
}

void RaiseKeptError() {
  if (!KeptRaiseWaiting()) return;
  KeptRaiseState &state = Kept();
  const int number = theKeptRaiseCounts.number;
  const std::string text = state.text;
  CVar exception = state.exception;
  const bool positioned = state.positioned;
  const ErrorPosition position = state.position;
  theKeptRaiseCounts.number = 0;
  state.text.clear();
  state.positioned = false;
  CVar::Init(state.exception);
  // Raised after the run's last frame went (its variables released at its
  // end): shown at the place the error happened, as it would have been.
  ErrorPosition now;
  try {
    if (positioned && !RuntimeHost().GetRunPosition(&now))
      ReportErrorOfEndedRun(position, number, text.c_str(), &exception);
    else
      ReportRuntimeError(number, text.c_str(), &exception);
  } catch (...) {
    CVar::Release(exception);
    throw;
  }
  CVar::Release(exception);
}
