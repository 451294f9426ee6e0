// The process-wide words around the engine's progress reports: whether a
// query's answer is being saved into a table (its report then shows the
// count of records saved), and whether the record-position status text is
// held back while a report is being shown, so that redrawing the status
// line never asks a table for its position in the middle of an engine call.
#pragma once

#include <cstdint>

// 1 while a query's answer is being saved into a table, else 0.
int32_t SavingAnswer();
// Sets the saving-answer word for its lifetime; 0 again when it ends,
// whether the save succeeded, failed or raised.
class CSavingAnswerScope {
 public:
  CSavingAnswerScope();
  ~CSavingAnswerScope();
  CSavingAnswerScope(const CSavingAnswerScope &) = delete;
  CSavingAnswerScope &operator=(const CSavingAnswerScope &) = delete;
};

// Whether the record-position status text is held back.
bool StatusTextsSuppressed();
// Holds the record-position status text back for its lifetime (a report
// inside another report's showing leaves it held).
class CStatusTextSuppression {
 public:
  CStatusTextSuppression();
  ~CStatusTextSuppression();
  CStatusTextSuppression(const CStatusTextSuppression &) = delete;
  CStatusTextSuppression &operator=(const CStatusTextSuppression &) = delete;

 private:
  bool m_previous;
};
