// One way to read every image: a file by name, a memory file, a BLOB field of
// an open table or a bitmap resource of a loaded module, read at random
// offsets, and the search that lets each decoder test the data in a fixed
// order.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/image_formats.h"
#include "foundation/var.h"
#include "platform/mfc/file.h"
#include "platform/win32/kernel/module.h"

class CImageViewer;

class CImageReader {
 public:
  static constexpr int kNameLength = 260;

  CImageReader();
  ~CImageReader();
  CImageReader(const CImageReader &) = delete;
  CImageReader &operator=(const CImageReader &) = delete;

  void Reset();
  // A table field (copied) or the name of a file; clears the open and
  // owns-field flags.
  void BindSource(bool isField, const char *name, const CVar *field);
  // Reads through the memory file from now on (the reader owns it).
  void SetMemoryFile(CFile *memoryFile);
  // A bitmap resource of a module ("#800" or a name); nothing is read
  // through the reader, and only the bitmap-resource decoder accepts it.
  void SetResource(HINSTANCE module, const char *name);
  void SetName(const char *name);

  int Open();
  int ReadLength();
  // Bytes read at `offset` (after the header skip); 0 on any failure.
  uint32_t ReadAt(int64_t offset, void *buffer, uint32_t count);
  int Close();
  // The range copied into a new temporary file, exclusively created; a
  // reader named by it, or null (no file left behind).
  CImageReader *CopyToTempFile(int64_t offset, int64_t length);
  // 0 with the code and (when asked) the decoder of the format found; 1
  // when no decoder accepts the data.
  int DetectFormat(int32_t &code, std::unique_ptr<CImageViewer> *decoder);

  const char *Name() const { return m_name; }
  int32_t Length() const { return m_length; }
  int32_t HeaderSkip() const { return m_headerSkip; }
  int32_t LastFormat() const { return m_lastFormat; }
  void SetLastFormat(int32_t format) { m_lastFormat = format; }
  bool IsFieldSource() const { return m_fieldSource; }
  bool IsResourceSource() const { return m_resourceSource; }
  HINSTANCE Module() const { return m_module; }
  bool Quiet() const { return m_quiet; }
  void SetQuiet(bool quiet) { m_quiet = quiet; }
  void SetOwnsField(bool owns) { m_ownsField = owns; }
  bool OwnsField() const { return m_ownsField; }
  const CVar &Field() const { return m_field; }
  void SetSourceFlags(bool fieldSource, bool resourceSource) {
    m_fieldSource = fieldSource;
    m_resourceSource = resourceSource;
  }
  // The other reader's source (field and resource flags, format code, name,
  // field reference and module); the field is owned by whichever reader the
  // caller gives it to, never by both.
  void TakeSourceOf(const CImageReader &other) {
    m_fieldSource = other.m_fieldSource;
    m_resourceSource = other.m_resourceSource;
    m_lastFormat = other.m_lastFormat;
    SetName(other.m_name);
    m_field = other.m_field;
    m_module = other.m_module;
  }

 private:
  bool FieldAtEdge() const;

  std::unique_ptr<CFile> m_file;
  bool m_memoryFile = false;
  char m_name[kNameLength] = "";
  int32_t m_length = 0;
  int32_t m_headerSkip = 0;
  bool m_fieldSource = false;
  bool m_ownsField = false;
  bool m_fileOpen = false;
  bool m_resourceSource = false;
  CVar m_field{};
  int32_t m_lastFormat = 0;
  HINSTANCE m_module = nullptr;
  bool m_quiet = false;
};

// The decoder of a format code with its header read from the reader; null
// when it refuses the data or the code is unknown.
std::unique_ptr<CImageViewer> CreateImageDecoder(CImageReader &reader, int32_t code);
// 0 with a decoder made, 1 otherwise.
int MakeImageViewer(int32_t code, CImageReader &reader, std::unique_ptr<CImageViewer> &decoder);
// The file type of image bytes in memory as the decoders tell them; 41 when none accepts them.
int GetImageFileTypeOfMemory(const uint8_t *data, size_t size);
