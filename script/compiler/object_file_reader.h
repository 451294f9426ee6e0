// The object-file reader: loading a program's header, public table and first
// blocks into a program load area, or one further block on demand when the
// interpreter enters a block that is not in memory. Blocks go into code
// buffers of the loaded-code table; their names are interned in this run's
// name table and stored into the operands that use them. A file that is not
// an object file, or whose parts do not hold together, is refused with
// error 17.
#pragma once

#include "platform/mfc/file.h"
#include "platform/mfc/string.h"
#include "script/compiler/block_record.h"
#include "script/compiler/code_verifier.h"
#include "script/compiler/object_file_format.h"
#include "script/compiler/parser.h"

#include <cstdint>
#include <string>
#include <vector>

// What loading a program leaves for the caller (the compiler's tables that
// program registration takes over). Loaded blocks' loaded-code entries point
// back at the records in `blocks`: a caller that drops the area without
// handing its blocks on unloads them first.
struct ProgramLoadArea {
  // A block's code and constants as the load checked them, names relinked
  // when the load relinks them (the pool ends at its end).
  struct CheckedBlock {
    std::vector<uint8_t> code;
    std::vector<uint8_t> pool;
  };
  std::vector<BlockRecord> blocks;   // one per block, numbered, with its file offset
  // Every block of a program load (block -1 or -2) as checked: the program
  // enters its blocks again from here, never from the file, which another
  // process may have replaced since (a server agent compiling the same form).
  std::vector<CheckedBlock> checked;
  std::vector<BlockDirectoryEntry> directory;  // the file's directory
  std::vector<PublicEntry> publics;  // with this run's name ids
  int lastBlock = -1;
  int currentBlock = -1;
  int coverageCount = 0;  // coverage line records of the program
};

// The parts of an object file as stored, read one at a time. Reads that
// fail raise the file error (mapped as for opening to read) with the file's
// name; parts that are short or do not hold together make the calls return
// false.
class CObjectFileReader {
 public:
  struct BlockBody {
    std::vector<uint8_t> code;  // name operands hold fix-up chain links
    std::vector<uint8_t> pool;  // lowest byte first; it ends at the buffer's end
    std::vector<FixupEntry> fixups;
    std::string names;

    CodeBlockImage Image() const { return {code.data(), code.size(), pool.data(), pool.size()}; }
  };
  struct PublicTable {
    std::vector<StoredPublicEntry> entries;
    std::string texts;
  };

  // Opens the file to read; a failure raises the mapped file error with the
  // name and returns false.
  bool Open(const char *fileName);

  // The header and the whole directory. False when the file is too short,
  // has another magic or version, or a header whose counts and offsets do
  // not fit an object file.
  bool ReadHeader();
  const ObjectFileHeader &Header() const { return m_header; }
  const std::vector<BlockDirectoryEntry> &Directory() const { return m_directory; }
  // The code size of each block, as the code check takes them.
  const std::vector<uint32_t> &CodeSizes() const { return m_codeSizes; }

  // Block n (below the header's block count): code and constants, and with
  // `withNames` its fix-ups and name pool, as stored; nothing of its code is
  // checked yet.
  bool ReadBlockBody(int block, bool withNames, BlockBody &out);
  bool ReadPublicTable(PublicTable &out);

  const CString &FileName() const { return m_name; }

 private:
  bool ReadAt(uint32_t position, void *bytes, size_t count);

  CFile m_file;
  CString m_name;
  ObjectFileHeader m_header;
  std::vector<BlockDirectoryEntry> m_directory;
  std::vector<uint32_t> m_codeSizes;
};

// Interns each name of a block and stores its id into every operand on the
// name's chain. False when a chain or a name leaves the block, or when a
// name operand of the code lies on no chain or on two.
bool RelinkBlockNames(std::vector<uint8_t> &code, const std::vector<FixupEntry> &fixups, const std::string &names);

// Loads from the compiled twin of `fileName` (its own name when it is an
// object file's): block -1 loads a program (block 0, and the last block when
// the public table fits there), -2 a procedure file (only the last block,
// and only when the public table fits there); both first prepare `area`
// with a record per block and the public table, after checking the code of
// every block once. Block n >= 0 loads that block into its record and makes
// it current, when it is still the block that was checked. Without `relink` the name
// operands keep their chain links. With the coverage setting on, a program
// compiled without coverage raises error 203 (a warning) and loads without
// it. Returns 2 for a name that is
// not a file (it holds "::"), 1 when the load was refused with an error that
// did not end the run (17 for a file that is not an object file or is
// damaged, a warning), else 0.
int LoadProgramBlock(int block, const char *fileName, bool relink, ProgramLoadArea &area);

// Whether a program's object file can be used as it is: it exists and, with
// the compile-on-change setting on, it was written after its source, or the
// source does not exist.
bool IsObjectFileCurrent(const char *objectFileName, const char *sourceFileName);
