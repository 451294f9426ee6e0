// The error kept while objects are destroyed, raised afterwards.
#include "foundation/kept_raise.h"

#include <string>

#include "foundation/runtime_error.h"
#include "foundation/var.h"

namespace {

struct KeptRaiseState {
  int depth = 0;
  int runs = 0;
  int number = 0;
  std::string text;
  CVar exception{};
};

KeptRaiseState &Kept() {
  static KeptRaiseState state;
  return state;
}

}  // namespace

CKeepRaises::CKeepRaises() { ++Kept().depth; }

CKeepRaises::~CKeepRaises() { --Kept().depth; }

CScriptRunForKeptRaises::CScriptRunForKeptRaises() { ++Kept().runs; }

CScriptRunForKeptRaises::~CScriptRunForKeptRaises() { --Kept().runs; }

bool KeepingRaises() { return Kept().depth > 0 && Kept().runs > 0; }

void KeepRaise(int number, const char *text, CVar *exception) {
  KeptRaiseState &state = Kept();
  if (state.number == 0) {
    state.number = number;
    state.text = text ? text : "";
    CVar::Init(state.exception);
    if (exception && (CVar::Flags(*exception) & TF_HOLDS_OBJECT)) {
      state.exception = *exception;
      CVar::Init(*exception);  // the reference moves here
    }
  }
  throw CKeptRaiseException{};
}

bool KeptRaiseWaiting() { return Kept().number != 0 && Kept().depth == 0; }

void RaiseKeptError() {
  if (!KeptRaiseWaiting()) return;
  KeptRaiseState &state = Kept();
  const int number = state.number;
  const std::string text = state.text;
  CVar exception = state.exception;
  state.number = 0;
  state.text.clear();
  CVar::Init(state.exception);
  try {
    ReportRuntimeError(number, text.c_str(), &exception);
  } catch (...) {
    CVar::Release(exception);
    throw;
  }
  CVar::Release(exception);
}
