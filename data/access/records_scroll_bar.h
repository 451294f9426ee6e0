// `CRecordsScrollBar`: the records of a data-bound list's table on the
// vertical scroll bar of its window. Scroll ranges stop at 32,767, so a
// larger table is scaled (one unit for several records); the object sets
// range and thumb from the table's count and position and turns the bar's
// actions into record moves for the list to make.
#pragma once

#include <cstdint>

#include "foundation/interface_ids.h"
#include "platform/mfc/supports.h"
#include "platform/win32/user/user_types.h"

class CMerlaDriver;

// What TranslateScroll asks the list to do.
enum RecordsScrollMove : int32_t {
  kScrollToFirst = 0,
  kScrollToLast = 1,
  kScrollByDelta = 2,
};

// Position kinds: the first record, the last, the current one, and the
// table's own last move.
enum RecordsScrollKind : int32_t {
  kScrollKindFirst = 0,
  kScrollKindLast = 1,
  kScrollKindCurrent = 2,
  kScrollKindLastMove = 3,
};

class IRecordsScrollBar {
 public:
  virtual void AttachScrollBar(HWND window, CMerlaDriver *source) = 0;
  virtual void UpdateScrollBar(bool redraw, int32_t count, bool countKnown, int32_t rowsPerPage, int32_t kind,
                               bool setPosition) = 0;
  virtual int32_t TranslateScroll(int32_t code, int32_t thumb, int32_t rowsPerPage, int32_t &delta) = 0;
  virtual void SetScrollPosition(int32_t kind, int32_t delta, bool redraw, bool setPosition) = 0;
  virtual void GrowScrollRange() = 0;
  virtual void RefreshScrollBar(int32_t rowsPerPage) = 0;

 protected:
  ~IRecordsScrollBar() = default;
};

class CRecordsScrollBar : public CSupports1, public IRecordsScrollBar {
 public:
  static constexpr int32_t kMaxRange = 32767;

  void *GetInterface(int id) override;

  void AttachScrollBar(HWND window, CMerlaDriver *source) override;
  void UpdateScrollBar(bool redraw, int32_t count, bool countKnown, int32_t rowsPerPage, int32_t kind,
                       bool setPosition) override;
  int32_t TranslateScroll(int32_t code, int32_t thumb, int32_t rowsPerPage, int32_t &delta) override;
  void SetScrollPosition(int32_t kind, int32_t delta, bool redraw, bool setPosition) override;
  void GrowScrollRange() override;
  void RefreshScrollBar(int32_t rowsPerPage) override;

  int32_t GetRange() const { return m_range; }
  double GetScale() const { return m_scale; }

 private:
  bool IsReady() const { return m_window && m_source; }
  // The thumb for the current record: the middle of the range for an
  // indexed Koral table, else its record number over the scale.
  int32_t CurrentRecordPosition() const;
  // Whether the table's share mode lets the line moves go past the ends.
  bool MayScrollPastEnds() const;

  HWND m_window = nullptr;
  CMerlaDriver *m_source = nullptr;
  bool m_countKnown = false;
  int32_t m_count = 0;
  int32_t m_range = 1;
  double m_scale = 1.0;
  int32_t m_lastCount = 0;
  int32_t m_rowsPerPage = 0;
};
