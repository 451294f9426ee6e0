// Reading an object file: its header and directory, a block's body, the
// public table, the relinking of names, and the loading of a program or of
// one block into code buffers.
#include "script/compiler/object_file_reader.h"

#include "foundation/file_name.h"
#include "foundation/runtime_settings.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/file_times.h"
#include "platform/win32/kernel/find_files.h"
#include "script/compiler/code_emitter.h"
#include "foundation/error_mappings.h"
#include "foundation/name_table.h"
#include "script/compiler/code_verifier.h"
#include "script/compiler/opcodes.h"
#include "foundation/runtime_error.h"
#include "script/compiler/loaded_code_table.h"

#include <cstring>

namespace {
constexpr UINT kReadFlags = CFile::modeRead | CFile::shareDenyWrite;
// Opening to read: file errors are mapped as for an existing file.
constexpr uint32_t kReadMapping = 0;

// Whether a code offset of block `block` (-1: the block itself, `own` code
// bytes long) starts an instruction there: even and inside its code.
bool IsCodeOffset(uint16_t offset, int block, size_t own, const std::vector<BlockDirectoryEntry> &directory) {
  if (block < -1 || block >= static_cast<int>(directory.size())) return false;
  const size_t size = block < 0 ? own : directory[static_cast<size_t>(block)].codeBytes;
  return offset % 2 == 0 && offset < size;
}

}  // namespace

// ---- CObjectFileReader ----

bool CObjectFileReader::Open(const char *fileName) {
  m_name = fileName;
  CFileException error;
  if (m_file.Open(fileName, kReadFlags, &error)) return true;
  RaiseErrorText(FileErrorToRuntimeError(error.m_cause, kReadMapping), fileName);
  return false;
}

bool CObjectFileReader::ReadAt(uint32_t position, void *bytes, size_t count) {
  try {
    m_file.Seek(static_cast<LONG>(position), CFile::begin);
    return m_file.Read(bytes, static_cast<UINT>(count)) == count;
  } catch (CFileException &e) {
    RaiseErrorText(FileErrorToRuntimeError(e.m_cause, kReadMapping), m_name);
    return false;
  }
}

bool CObjectFileReader::ReadHeader() {
  uint8_t probe[kHeaderProbeSize];
  if (!ReadAt(0, probe, sizeof probe) || !IsObjectFileSignature(probe)) return false;
  m_header = DecodeObjectHeader(probe);
  const ObjectFileHeader &h = m_header;
  const uint32_t blocksStart = static_cast<uint32_t>(h.directoryEnd) + kReservedAfterDirectory;
  if (h.blocks < 1 || h.blocks > kLastBlockNumber + 1 || h.publics < 0 || h.publics > kMaxPublicEntries ||
      static_cast<uint32_t>(h.directoryEnd) != HeaderAreaSize(h.blocks) || h.publicTextBytes < 0 ||
      (h.publics > 0 && (h.publicTextBytes == 0 || static_cast<uint32_t>(h.publicTableOffset) < blocksStart)))
    return false;
  std::vector<uint8_t> directory(kDirectoryEntrySize * static_cast<size_t>(h.blocks));
  if (h.blocks == 1)
    std::memcpy(directory.data(), probe + kObjectHeaderSize, kDirectoryEntrySize);
  else if (!ReadAt(kObjectHeaderSize, directory.data(), directory.size()))
    return false;
  m_directory.clear();
  m_codeSizes.clear();
  for (int n = 0; n < h.blocks; ++n) {
    const BlockDirectoryEntry entry = DecodeDirectoryEntry(&directory[n * kDirectoryEntrySize]);
    // Code and constants share one buffer; instructions are whole words.
    if (static_cast<uint32_t>(entry.offset) < blocksStart || entry.codeBytes % 2 != 0 ||
        entry.codeBytes + entry.poolBytes > kBlockCapacity || entry.fixups > kMaxBlockNames)
      return false;
    m_directory.push_back(entry);
    m_codeSizes.push_back(entry.codeBytes);
  }
  return true;
}

bool CObjectFileReader::ReadBlockBody(int block, bool withNames, BlockBody &out) {
  const BlockDirectoryEntry &entry = m_directory.at(static_cast<size_t>(block));
  const size_t fixupBytes = withNames ? kFixupEntrySize * entry.fixups : 0;
  const size_t nameBytes = withNames && entry.fixups > 0 ? entry.nameBytes : 0;
  // The parts lie one after the other: one read takes them all.
  std::vector<uint8_t> bytes(size_t{entry.codeBytes} + entry.poolBytes + fixupBytes + nameBytes);
  if (!ReadAt(static_cast<uint32_t>(entry.offset), bytes.data(), bytes.size())) return false;
  const uint8_t *at = bytes.data();
  out.code.assign(at, at + entry.codeBytes);
  at += entry.codeBytes;
  out.pool.assign(at, at + entry.poolBytes);
  at += entry.poolBytes;
  out.fixups.clear();
  for (size_t i = 0; i < fixupBytes; i += kFixupEntrySize) out.fixups.push_back(DecodeFixupEntry(at + i));
  at += fixupBytes;
  out.names.assign(reinterpret_cast<const char *>(at), nameBytes);
  return true;
}

bool CObjectFileReader::ReadPublicTable(PublicTable &out) {
  const size_t count = static_cast<size_t>(m_header.publics);
  const size_t textBytes = static_cast<size_t>(m_header.publicTextBytes);
  out.entries.clear();
  out.texts.clear();
  if (count == 0) return true;
  std::vector<uint8_t> bytes(count * kPublicEntrySize + textBytes);
  if (!ReadAt(static_cast<uint32_t>(m_header.publicTableOffset), bytes.data(), bytes.size())) return false;
  out.texts.assign(reinterpret_cast<const char *>(&bytes[count * kPublicEntrySize]), textBytes);
  if (out.texts.back() != '\0') return false;
  for (size_t i = 0; i < count; ++i) {
    const StoredPublicEntry entry = DecodePublicEntry(&bytes[i * kPublicEntrySize]);
    if (entry.kind != kPublicFunctionKind || entry.textOffset >= textBytes || entry.block >= m_header.blocks ||
        !IsCodeOffset(entry.offset, entry.block, 0, m_directory))
      return false;
    out.entries.push_back(entry);
  }
  return true;
}

// ---- Names ----

bool RelinkBlockNames(std::vector<uint8_t> &code, const std::vector<FixupEntry> &fixups, const std::string &names) {
  if (!names.empty() && names.back() != '\0') return false;
  // 1: a name operand not linked yet; 2: linked.
  std::vector<uint8_t> operand(code.size(), 0);
  size_t nameOperands = 0;
  for (size_t at = 0; at + 2 <= code.size();) {
    const uint16_t opcode = GetU16(&code[at]);
    if (opcode < kOpcodeCount && OpcodeInfo[opcode].kind == OPK_NAME && at + 4 <= code.size()) {
      operand[at + 2] = 1;
      ++nameOperands;
    }
    at += 2 * OpcodeLength(opcode);
  }
  size_t linked = 0;
  for (const FixupEntry &fixup : fixups) {
    if (fixup.nameOffset >= names.size()) return false;
    const char *text = names.data() + fixup.nameOffset;
    const int16_t id = InternName(text, std::strlen(text));
    // Each use links to an earlier one, so a chain that does not go down is
    // damaged and would never end.
    for (size_t at = fixup.lastUse, bound = code.size(); at != kFixupChainEnd;) {
      if (at >= bound || operand[at] != 1) return false;
      operand[at] = 2;
      const uint16_t previous = GetU16(&code[at]);
      PutU16(&code[at], static_cast<uint16_t>(id));
      bound = at;
      at = previous;
      ++linked;
    }
  }
  return linked == nameOperands;
}

// ---- Loading ----

namespace {
// The last write time of a file (not a directory); false when there is none.
bool LastWriteTime(const char *name, FILETIME &time) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(name, &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  time = data.ftLastWriteTime;
  return true;
}

// Block n of the open file, when it is still the block that was checked:
// the directory holds the entry `expected` for it and its code has the
// digest the program's check gave it (a block with no digest yet is checked
// on its own).
bool ReadCheckedBlock(CObjectFileReader &reader, int block, const BlockDirectoryEntry &expected, bool withNames,
                      CObjectFileReader::BlockBody &out) {
  if (block < 0 || static_cast<size_t>(block) >= reader.Directory().size()) return false;
  const BlockDirectoryEntry &entry = reader.Directory()[static_cast<size_t>(block)];
  if (entry.codeBytes != expected.codeBytes || entry.poolBytes != expected.poolBytes ||
      entry.fixups != expected.fixups || entry.nameBytes != expected.nameBytes || entry.offset != expected.offset)
    return false;
  if (!reader.ReadBlockBody(block, withNames, out)) return false;
  if (expected.digest != 0) return CodeDigest(out.Image()) == expected.digest;
  return VerifyBlockOperands(out.Image(), block, reader.CodeSizes());
}

// Puts block n (its body read and checked) into a new code buffer and makes
// `record` describe it. False when its names do not hold together.
bool LoadBlock(CObjectFileReader::BlockBody &body, int block, int32_t fileOffset, bool relink, BlockRecord &record) {
  if (relink && !RelinkBlockNames(body.code, body.fixups, body.names)) return false;
  const int entry = LoadedCodeAlloc(kCodeOwnerCompilerBuffer, kBlockBufferSize);
  if (entry < 0) {
    RaiseError(107);
    return false;
  }
  UnloadBlock(record);  // a block loaded again gives its old buffer back
  LoadedCodeEntry &e = LoadedCodeEntryAt(entry);
  uint8_t *code = e.buffer + kLoadedCodeHeader;
  std::memset(code, 0, kBlockCapacity);
  std::memcpy(code, body.code.data(), body.code.size());
  std::memcpy(code + kBlockCapacity - body.pool.size(), body.pool.data(), body.pool.size());
  // Constants stay in their stored form, which holds no address: nothing
  // about them changes with the buffer they are read into.
  record.fileOffset = fileOffset;
  record.code = code;
  record.capacity = static_cast<uint16_t>(kBlockCapacity);
  record.codeSize = static_cast<uint16_t>(body.code.size());
  record.poolSize = static_cast<uint16_t>(body.pool.size());
  record.loaded = 1;
  record.blockNumber = static_cast<int8_t>(block);
  e.backReference = &record;
  e.evict = EvictLoadedBlock;
  return true;
}

// The public table with this run's name ids.
bool LoadPublicTable(CObjectFileReader &reader, std::vector<PublicEntry> &publics) {
  CObjectFileReader::PublicTable table;
  if (!reader.ReadPublicTable(table)) return false;
  publics.clear();
  for (const StoredPublicEntry &stored : table.entries) {
    const char *text = table.texts.data() + stored.textOffset;
    publics.push_back(PublicEntry{stored.block, stored.kind, stored.offset, InternName(text, std::strlen(text))});
  }
  return true;
}

// Reads the body of every block once, and checks their code as one program
// before any of it runs (values of a statement may lie on the stack while
// its code goes on in the next block); each block's digest is kept in
// `directory` for the block's later reads.
bool ReadProgramCode(CObjectFileReader &reader, bool withNames, const std::vector<PublicEntry> &publics,
                     std::vector<BlockDirectoryEntry> &directory, std::vector<CObjectFileReader::BlockBody> &bodies) {
  bodies.resize(directory.size());
  std::vector<CodeBlockImage> images;
  images.reserve(bodies.size());
  for (size_t n = 0; n < bodies.size(); ++n) {
    if (!reader.ReadBlockBody(static_cast<int>(n), withNames, bodies[n])) return false;
    images.push_back(bodies[n].Image());
  }
  std::vector<CodeEntry> entries{{0, 0}};
  for (const PublicEntry &entry : publics) entries.push_back({entry.block, entry.offset, true});
  if (!VerifyProgramCode(images, entries)) return false;
  for (size_t n = 0; n < images.size(); ++n) directory[n].digest = CodeDigest(images[n]);
  return true;
}

// Loads a program's blocks from their checked bodies: all of them or none.
bool LoadProgramBlocks(std::vector<CObjectFileReader::BlockBody> &bodies, const std::vector<int> &blocks, bool relink,
                       ProgramLoadArea &area) {
  size_t done = 0;
  auto undo = [&] {
    for (size_t i = 0; i < done; ++i) UnloadBlock(area.blocks[static_cast<size_t>(blocks[i])]);
  };
  try {
    for (; done < blocks.size(); ++done) {
      const size_t n = static_cast<size_t>(blocks[done]);
      if (!LoadBlock(bodies[n], blocks[done], area.directory[n].offset, relink, area.blocks[n])) {
        undo();
        return false;
      }
    }
  } catch (...) {
    undo();
    throw;
  }
  return true;
}
}  // namespace

int LoadProgramBlock(int block, const char *fileName, bool relink, ProgramLoadArea &area) {
  if (std::strstr(fileName, "::")) return 2;
  CFileName objectName(fileName);
  MakeCompiledFileName(objectName);
  CObjectFileReader reader;
  if (!reader.Open(objectName)) return 1;
  // Each refusal raises its error; when the error does not end the run the
  // load still fails.
  auto refuse = [](int number, const char *text) {
    RaiseErrorText(number, text);
    return 1;
  };
  if (!reader.ReadHeader()) return refuse(17, objectName);
  const ObjectFileHeader &header = reader.Header();
  const int blocks = header.blocks;

  if (block >= 0) {
    const size_t n = static_cast<size_t>(block);
    if (block >= blocks || n >= area.blocks.size() || n >= area.directory.size()) return refuse(152, "");
    CObjectFileReader::BlockBody body;
    if (!ReadCheckedBlock(reader, block, area.directory[n], relink, body) ||
        !LoadBlock(body, block, area.directory[n].offset, relink, area.blocks[n]))
      return refuse(17, objectName);
    area.currentBlock = block;
    return 0;
  }

  area.directory = reader.Directory();
  area.blocks.assign(static_cast<size_t>(blocks), BlockRecord{});
  for (int n = 0; n < blocks; ++n) {
    area.blocks[static_cast<size_t>(n)].blockNumber = static_cast<int8_t>(n);
    area.blocks[static_cast<size_t>(n)].fileOffset = reader.Directory()[static_cast<size_t>(n)].offset;
  }
  area.lastBlock = blocks - 1;
  area.currentBlock = -1;
  std::vector<CObjectFileReader::BlockBody> bodies;
  if (!LoadPublicTable(reader, area.publics) || !ReadProgramCode(reader, relink, area.publics, area.directory, bodies))
    return refuse(17, objectName);
  area.checked.clear();
  for (const CObjectFileReader::BlockBody &body : bodies) {
    ProgramLoadArea::CheckedBlock kept{body.code, body.pool};
    if (relink && !RelinkBlockNames(kept.code, body.fixups, body.names)) return refuse(17, objectName);
    area.checked.push_back(std::move(kept));
  }
  area.coverageCount = header.coverageRecords > 0 ? header.coverageRecords - 1 : 0;
  // A warning: the program runs without coverage.
  if (header.coverageRecords == 0 && GetRuntimeSettings().coverage) RaiseError(203);
  std::vector<int> load;
  if (block == -1) load.push_back(0);
  if (header.publicsFit && (block == -2 || blocks > 1)) load.push_back(blocks - 1);
  if (!LoadProgramBlocks(bodies, load, relink, area)) return refuse(17, objectName);
  if (block == -1) area.currentBlock = 0;
  return 0;
}

bool IsObjectFileCurrent(const char *objectFileName, const char *sourceFileName) {
  FILETIME object, source;
  if (!LastWriteTime(objectFileName, object)) return false;
  return !GetRuntimeSettings().compileOnChange || !LastWriteTime(sourceFileName, source) || CompareFileTime(&object, &source) > 0;
}
