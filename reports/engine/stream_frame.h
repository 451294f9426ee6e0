// A stream frame: a rectangle on a page template that its stream source
// fills with bands when the page renders. While the source has bands left,
// the page is followed by another.
#pragma once

#include <cstdint>

#include "forms/panel_object.h"
#include "objects/class_descriptor.h"

class CAutoDispatch;
class CStreamSource;

// Interface 83.
class IStreamFrame {
 public:
  // Kept as whole numbers.
  virtual long double MarginHorizontal(long double value, int set) = 0;
  virtual long double MarginVertical(long double value, int set) = 0;
  // A stream source or null (else 264).
  virtual ISupports *StreamSource(ISupports *value, int set) = 0;
  // The source's detail band; null without a source.
  virtual ISupports *GetSourceDetailBand() = 0;

 protected:
  ~IStreamFrame() = default;
};

class CStreamFrame final : public COrvikPanelObject, public IStreamFrame {
 public:
  CStreamFrame(IControlContainer *container, int16_t nameId);
  ~CStreamFrame() override;

  ISupports *NewScriptFace();
  // 83 its own; the rest as every control.
  void *GetInterface(int id) override;

  long double MarginHorizontal(long double value, int set) override;
  long double MarginVertical(long double value, int set) override;
  ISupports *StreamSource(ISupports *value, int set) override;
  ISupports *GetSourceDetailBand() override;

  // Draws the border and lets the source fill the inner rectangle, offset
  // by the area's corner.
  int32_t PaintFrame(HDC dc, const RECT &area, int32_t flags);

 private:
  int32_t m_marginHorizontal = 0;
  int32_t m_marginVertical = 0;
  ISupports *m_streamSource = nullptr;  // counted
  CAutoDispatch *m_wrapper = nullptr;
};

const ClassDescriptor &StreamFrameClass();
// Registers `new StreamFrame(page template[, name])`.
bool InstallStreamFrameClass();
