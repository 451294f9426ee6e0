// The object-file writer: a program compiled in block mode is written block
// by block as the emitter fills its buffers, then finished with the public
// table and the header. The file is built in a temporary twin beside the
// object file and replaces it in one rename when it is complete, so that a
// reader never sees half a file. A compile that does not finish (its source
// no longer compiles) leaves no object file at all; a file that cannot be
// written (a full disk, a refused write or rename) leaves the object file as
// it was, which another process may be running, and raises the error.
#pragma once

#include "platform/mfc/file.h"
#include "platform/mfc/string.h"
#include "script/compiler/code_emitter.h"
#include "script/compiler/object_file_format.h"
#include "script/compiler/parser.h"

#include <cstdint>
#include <vector>

class CObjectFileWriter : public ICodeBlockOutput {
 public:
  CObjectFileWriter() = default;
  // A writer that was begun and not finished (the compile stopped) removes
  // its twin and the object file it was to replace.
  ~CObjectFileWriter();
  CObjectFileWriter(const CObjectFileWriter &) = delete;
  CObjectFileWriter &operator=(const CObjectFileWriter &) = delete;

  // Creates the twin of the object file and writes the header placeholder:
  // the full 1539-byte header area and the 48 reserved bytes, so that the
  // first block goes to 1587. File errors are raised with the object file's
  // name. With `confirmOverwrite`, while talk and safety are on, the user is
  // asked first whether an existing object file may be overwritten; No
  // throws CEndIntExecException 3 and leaves the file as it is. (The
  // COMPILE command asks; the compile of a program being loaded replaces
  // its out-of-date twin without asking.)
  void BeginObjectFile(const char *objectFileName, bool confirmOverwrite);

  // Writes the emitter's buffer as its current block: the code with every
  // name operand linked into its name's fix-up chain, the constants, the
  // fix-ups and the name pool. Error 318 beyond 512 names in the block.
  void WriteCodeBlock(const CCodeEmitter &emitter) override;
  // Far patching of a block already written.
  void ReadBlockCode(int block, uint16_t offset, uint8_t *bytes, size_t count) override;
  void WriteBlockCode(int block, uint16_t offset, const uint8_t *bytes, size_t count) override;

  // After the last block was written: the public table (name ids in
  // `publics`) and its names, the header, the shrinking of the directory
  // below 17 blocks; then the twin replaces the object file.
  // `coverageRecords` counts the coverage line records of the code (offset
  // 18 holds one more when the coverage setting is on); `callerValue` is
  // offset 24 (0 for program files).
  void FinishObjectFile(const std::vector<PublicEntry> &publics, int32_t callerValue, int16_t coverageRecords);

  // The blocks written so far with their offsets in the twin (before any
  // shrinking).
  const std::vector<BlockDirectoryEntry> &Directory() const { return m_directory; }

 private:
  // Where bytes of a block's code lie; error 152 (fatal) for bytes outside
  // the blocks written.
  bool BlockCodePosition(int block, uint16_t offset, size_t count, uint32_t &position) const;
  void WriteAt(uint32_t position, const void *bytes, size_t count);
  void WritePublicTable(const std::vector<PublicEntry> &publics, ObjectFileHeader &header);
  void WriteHeaderArea(const ObjectFileHeader &header, uint32_t removed);
  // Moves everything after the full header area down by `removed` bytes.
  void MoveBlocksDown(uint32_t removed);
  // Closes and deletes the twin and deletes the object file: for a compile
  // that stopped.
  void Abandon();
  // Closes and deletes the twin; the object file stays as it was.
  void DropTwin();
  // The file error of a cause, raised with the object file's name.
  void RaiseFileError(int cause);
  // Drops the twin, then raises its file error.
  void Fail(const CFileException &e);

  CString m_target;
  CString m_twin;
  CFile m_file;
  bool m_open = false;
  std::vector<BlockDirectoryEntry> m_directory;
  uint32_t m_position = 0;  // where the next block goes
  // Free bytes of the last block's buffer: the public table fits there when
  // they hold 22 x (P + 1) bytes.
  uint32_t m_lastFreeRoom = 0;
};
