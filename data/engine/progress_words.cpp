// The two words are plain process-wide values: both are set and read on
// the main thread, inside the engine call that reports.
#include "data/engine/progress_words.h"

namespace {
int32_t savingAnswer = 0;
bool statusTextsSuppressed = false;
}  // namespace

int32_t SavingAnswer() { return savingAnswer; }

CSavingAnswerScope::CSavingAnswerScope() { savingAnswer = 1; }

CSavingAnswerScope::~CSavingAnswerScope() { savingAnswer = 0; }

bool StatusTextsSuppressed() { return statusTextsSuppressed; }

CStatusTextSuppression::CStatusTextSuppression() : m_previous(statusTextsSuppressed) { statusTextsSuppressed = true; }

CStatusTextSuppression::~CStatusTextSuppression() { statusTextsSuppressed = m_previous; }
