// Writing an object file: the header placeholder, each block with its name
// fix-up chains as the emitter hands it over, far patches into blocks
// already written, and the finish that adds the public table, fills in the
// header, cuts the unused directory room out and puts the file in place.
#include "script/compiler/object_file_writer.h"

#include "foundation/runtime_settings.h"
#include "foundation/safe_write.h"
#include "platform/win32/kernel/file_management.h"
#include "foundation/error_mappings.h"
#include "foundation/name_table.h"
#include "script/compiler/opcodes.h"
#include "foundation/prompts.h"
#include "foundation/runtime_error.h"
#include "foundation/interpreter_exceptions.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {
// How the object file is created: the open flags whose failures the error
// mapping reads as a failure to create.
constexpr UINT kCreateFlags = CFile::modeCreate | CFile::modeReadWrite;  // 4098
constexpr uint32_t kFirstBlockPosition = kFullHeaderArea + kReservedAfterDirectory;  // 1587

// A block's code as stored: every name operand holds the offset of the
// previous operand naming the same name (0xFFFF at the first), its fix-up
// entry the last one, and the name pool the texts in order of first use.
struct LinkedBlock {
  std::vector<uint8_t> code;
  std::vector<FixupEntry> fixups;
  std::string names;
};

// False when the block names more than 512 names (or more text than a
// 16-bit pool offset reaches).
bool LinkNames(const uint8_t *code, uint16_t codeBytes, LinkedBlock &out) {
  out.code.assign(code, code + codeBytes);
  std::unordered_map<int16_t, size_t> index;
  uint32_t at = 0;
  while (at + 2 <= codeBytes) {
    const uint16_t opcode = GetU16(&out.code[at]);
    const uint32_t next = at + 2 * OpcodeLength(opcode);
    if (opcode < kOpcodeCount && OpcodeInfo[opcode].kind == OPK_NAME && at + 4 <= codeBytes) {
      const auto id = static_cast<int16_t>(GetU16(&out.code[at + 2]));
      assert(id >= 0 && "name operands hold name ids");
      auto [it, added] = index.try_emplace(id, out.fixups.size());
      if (added) {
        if (out.fixups.size() == kMaxBlockNames) return false;
        out.fixups.push_back(FixupEntry{static_cast<uint16_t>(out.names.size()), kFixupChainEnd});
        out.names.append(NameText(id)).push_back('\0');
        if (out.names.size() > 0xFFFF) return false;
      }
      FixupEntry &fixup = out.fixups[it->second];
      PutU16(&out.code[at + 2], fixup.lastUse);
      fixup.lastUse = static_cast<uint16_t>(at + 2);
    }
    at = next;
  }
  return true;
}
}  // namespace

CObjectFileWriter::~CObjectFileWriter() {
  if (m_open) Abandon();
}

// ---- Begin ----

void CObjectFileWriter::BeginObjectFile(const char *objectFileName, bool confirmOverwrite) {
  assert(!m_open && "one object file per writer");
  // With SET TALK and SET SAFETY on, an existing object file is replaced
  // only when the user agrees; No cancels the compile.
  const RuntimeSettings &settings = GetRuntimeSettings();
  if (confirmOverwrite && settings.talk && settings.safety &&
      GetFileAttributesA(objectFileName) != INVALID_FILE_ATTRIBUTES && !AskSaveFile(objectFileName, false))
    throw CEndIntExecException(kEndExecSkipStatement);
  m_target = objectFileName;
  m_directory.clear();
  if (!CreateTwinFile(m_target, m_twin)) {
    RaiseFileError(CFileException::directoryFull);
    return;
  }
  CFileException error;
  if (!m_file.Open(m_twin, kCreateFlags | CFile::shareExclusive, &error)) {
    DeleteFileA(m_twin);
    RaiseFileError(error.m_cause);
    return;
  }
  m_open = true;
  try {
    // The placeholder: only the directory's end and the constant 1 are set.
    std::vector<uint8_t> area(kFirstBlockPosition, 0);
    ObjectFileHeader header;
    header.magic = 0;
    header.version = 0;
    EncodeObjectHeader(header, area.data());
    m_file.Write(area.data(), static_cast<UINT>(area.size()));
  } catch (CFileException &e) {
    Fail(e);
    return;
  }
  m_position = kFirstBlockPosition;
}

// ---- Blocks ----

void CObjectFileWriter::WriteCodeBlock(const CCodeEmitter &emitter) {
  if (!m_open) return;  // the file failed and its error was raised
  assert(emitter.BlockNumber() == static_cast<int32_t>(m_directory.size()) && "blocks come in order");
  LinkedBlock block;
  if (!LinkNames(emitter.CodeStart(), emitter.CodeSize(), block)) {
    Abandon();
    RaiseError(318);
    return;
  }
  BlockDirectoryEntry entry;
  entry.codeBytes = emitter.CodeSize();
  entry.poolBytes = emitter.PoolSize();
  entry.fixups = static_cast<uint16_t>(block.fixups.size());
  entry.nameBytes = static_cast<uint16_t>(block.names.size());
  entry.offset = static_cast<int32_t>(m_position);

  std::vector<uint8_t> bytes = std::move(block.code);
  bytes.insert(bytes.end(), emitter.PoolStart(), emitter.BufferEnd());
  for (const FixupEntry &fixup : block.fixups) {
    uint8_t stored[kFixupEntrySize];
    EncodeFixupEntry(fixup, stored);
    bytes.insert(bytes.end(), stored, stored + kFixupEntrySize);
  }
  bytes.insert(bytes.end(), block.names.begin(), block.names.end());
  try {
    WriteAt(m_position, bytes.data(), bytes.size());
  } catch (CFileException &e) {
    Fail(e);
    return;
  }
  m_directory.push_back(entry);
  m_position += static_cast<uint32_t>(bytes.size());
  m_lastFreeRoom = emitter.Capacity() - emitter.CodeSize() - emitter.PoolSize();
}

bool CObjectFileWriter::BlockCodePosition(int block, uint16_t offset, size_t count, uint32_t &position) const {
  // A patch outside the blocks written is a fault of the compiler itself.
  if (block < 0 || static_cast<size_t>(block) >= m_directory.size() ||
      offset + count > m_directory[static_cast<size_t>(block)].codeBytes) {
    RaiseError(152);
    return false;
  }
  position = static_cast<uint32_t>(m_directory[static_cast<size_t>(block)].offset) + offset;
  return true;
}

void CObjectFileWriter::ReadBlockCode(int block, uint16_t offset, uint8_t *bytes, size_t count) {
  std::memset(bytes, 0, count);
  uint32_t position = 0;
  if (!m_open || !BlockCodePosition(block, offset, count, position)) return;
  try {
    m_file.Seek(static_cast<LONG>(position), CFile::begin);
    if (m_file.Read(bytes, static_cast<UINT>(count)) != count)
      AfxThrowFileException(CFileException::endOfFile, -1, m_twin);
  } catch (CFileException &e) {
    Fail(e);
  }
}

void CObjectFileWriter::WriteBlockCode(int block, uint16_t offset, const uint8_t *bytes, size_t count) {
  uint32_t position = 0;
  if (!m_open || !BlockCodePosition(block, offset, count, position)) return;
  try {
    WriteAt(position, bytes, count);
  } catch (CFileException &e) {
    Fail(e);
  }
}

void CObjectFileWriter::WriteAt(uint32_t position, const void *bytes, size_t count) {
  m_file.Seek(static_cast<LONG>(position), CFile::begin);
  m_file.Write(bytes, static_cast<UINT>(count));
}

// ---- Finish ----

void CObjectFileWriter::FinishObjectFile(const std::vector<PublicEntry> &publics, int32_t callerValue,
                                         int16_t coverageRecords) {
  if (!m_open) return;
  assert(!m_directory.empty() && "the compile writes at least its last block");
  const int blocks = static_cast<int>(m_directory.size());
  const uint32_t removed = kFullHeaderArea - HeaderAreaSize(blocks);
  ObjectFileHeader header;
  header.blocks = static_cast<int16_t>(blocks);
  header.directoryEnd = static_cast<int32_t>(HeaderAreaSize(blocks));
  // One more when the compile ran with coverage on, so that a reader can
  // tell such a file from one compiled without it.
  header.coverageRecords = static_cast<int16_t>(coverageRecords + (GetRuntimeSettings().coverage ? 1 : 0));
  header.publicsFit = m_lastFreeRoom >= kPublicEntrySize * (publics.size() + 1) ? 1 : 0;
  header.callerValue = callerValue;
  try {
    if (!publics.empty()) WritePublicTable(publics, header);
    header.publicTableOffset -= publics.empty() ? 0 : static_cast<int32_t>(removed);
    WriteHeaderArea(header, removed);
    if (removed) MoveBlocksDown(removed);
    m_file.Close();
    ReplaceWithTwin(FALSE, m_target, m_twin);
  } catch (CFileException &e) {
    Fail(e);
    return;
  }
  m_open = false;
}

void CObjectFileWriter::WritePublicTable(const std::vector<PublicEntry> &publics, ObjectFileHeader &header) {
  std::vector<uint8_t> table(publics.size() * kPublicEntrySize);
  std::string texts;
  for (size_t i = 0; i < publics.size(); ++i) {
    StoredPublicEntry stored;
    stored.block = publics[i].block;
    stored.kind = publics[i].kind;
    stored.offset = publics[i].offset;
    stored.textOffset = static_cast<uint16_t>(texts.size());
    EncodePublicEntry(stored, &table[i * kPublicEntrySize]);
    texts.append(NameText(publics[i].nameId)).push_back('\0');
  }
  table.insert(table.end(), texts.begin(), texts.end());
  WriteAt(m_position, table.data(), table.size());
  header.publics = static_cast<int16_t>(publics.size());
  header.publicTextBytes = static_cast<int16_t>(texts.size());
  header.publicTableOffset = static_cast<int32_t>(m_position);
}

void CObjectFileWriter::WriteHeaderArea(const ObjectFileHeader &header, uint32_t removed) {
  // The header area as it will stand, the reserved bytes after it.
  std::vector<uint8_t> area(static_cast<size_t>(header.directoryEnd) + kReservedAfterDirectory, 0);
  EncodeObjectHeader(header, area.data());
  for (size_t n = 0; n < m_directory.size(); ++n) {
    BlockDirectoryEntry entry = m_directory[n];
    entry.offset -= static_cast<int32_t>(removed);
    EncodeDirectoryEntry(entry, &area[kObjectHeaderSize + n * kDirectoryEntrySize]);
  }
  WriteAt(0, area.data(), area.size());
}

void CObjectFileWriter::MoveBlocksDown(uint32_t removed) {
  std::vector<uint8_t> chunk(kBlockCapacity);
  const uint32_t end = m_file.GetLength();
  for (uint32_t from = kFirstBlockPosition; from < end;) {
    const UINT count = std::min<UINT>(static_cast<UINT>(chunk.size()), end - from);
    m_file.Seek(static_cast<LONG>(from), CFile::begin);
    if (m_file.Read(chunk.data(), count) != count) AfxThrowFileException(CFileException::endOfFile, -1, m_twin);
    WriteAt(from - removed, chunk.data(), count);
    from += count;
  }
  m_file.SetLength(end - removed);
}

// ---- Failure ----

void CObjectFileWriter::Abandon() {
  DropTwin();
  // The old object file belongs to a source that no longer compiles as it
  // was; leaving it would run stale code.
  DeleteFileA(m_target);
}

void CObjectFileWriter::DropTwin() {
  DiscardTwin(m_file, m_twin);
  m_open = false;
}

void CObjectFileWriter::RaiseFileError(int cause) {
  RaiseErrorText(FileErrorToRuntimeError(cause, kCreateFlags), m_target);
}

// The file error is the disk's or the folder's, not the source's: the old
// object file is whole (the twin never replaced it) and may be in use by
// another process running the program, so it stays. A run that needs the
// new one gets the error; the next run compiles again, the source being
// newer than the object file.
void CObjectFileWriter::Fail(const CFileException &e) {
  DropTwin();
  RaiseFileError(e.m_cause);
}
