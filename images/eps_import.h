// Encapsulated PostScript: shown by its TIFF preview, its Windows-metafile
// preview or a text picture of its title, creator and date comments, and
// sent unchanged to a PostScript printer, placed and scaled into the
// destination. The PostScript is kept in a temporary file while the image lives.
#pragma once

#include <string>

#include "images/tif_import.h"

class CEpsImport : public CImageViewer {
 public:
  static constexpr int kLoadNothingToShow = 2;
  static constexpr int kCommentWindow = 512;
  CEpsImport() = default;
  ~CEpsImport() override;
  int ReadHeader(CImageReader &reader) override;
  int Load(CImageReader &reader, HDC dc) override;
  bool HasImage() const override;
  void FreeImage() override;
  // On a PostScript printer the PostScript itself; anywhere else, and for a
  // bounding box without area, the preview.
  int Draw(HDC dc, HBITMAP background) override;
  int IsVector() const override { return 1; }
  void SetOrigin(int x, int y) override;
  void SetDestRect(const RECT &rect) override;

  // The value of a DSC comment ("%Title:") after the read position; its
  // length, 0 when it is not within the next 512 bytes.
  int FindDscComment(const char *pattern, std::string &value);
  // On a PostScript printer: the PostScript passed through into the
  // destination rectangle, true. False on any other device, and when the
  // bounding box has no area (the preview is drawn instead).
  bool PassThroughPostScript(HDC dc);

  const CTifImport &TiffPreview() const { return m_tiff; }
  const std::string &PostScriptFile() const { return m_postScriptFile; }
  const RECT &BoundingBox() const { return m_box; }

 private:
  struct BinaryHeader {
    uint32_t magic = 0;
    uint32_t postScriptOffset = 0, postScriptLength = 0;
    uint32_t metafileOffset = 0, metafileLength = 0;
    uint32_t tiffOffset = 0, tiffLength = 0;
  };
  bool InsideData(uint32_t offset, uint32_t length) const;
  void BuildTextPicture(int64_t start, HDC dc);

  CTifImport m_tiff;
  BinaryHeader m_header;
  RECT m_box{};  // lower-left x, lower-left y, upper-right x, upper-right y
  CImageReader *m_reader = nullptr;
  int64_t m_position = 0;
  int64_t m_postScriptStart = 0;
  std::string m_postScriptFile;
};
