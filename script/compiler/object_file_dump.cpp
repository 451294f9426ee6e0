// Listing an object file part by part through the reader, as stored: chains
// and offsets are shown before the names are put into the code.
#include "script/compiler/object_file_dump.h"

#include "script/compiler/code_verifier.h"
#include "script/compiler/disassembler.h"
#include "script/compiler/object_file_reader.h"
#include "foundation/runtime_error.h"
#include "foundation/stored_cell.h"
#include "foundation/var.h"

#include <cstdarg>
#include <cstdio>

namespace {
void Append(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
// A piece longer than 255 characters is cut to fit the buffer, so text of unbounded length is
// added to `out` directly, as the disassembly is.
void Append(std::string &out, const char *format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  out += line;
}

void DumpHeader(const CObjectFileReader &reader, std::string &out) {
  const ObjectFileHeader &h = reader.Header();
  Append(out, "header\n");
  Append(out, "  magic 0x%04X, version 0x%02X\n", h.magic, h.version);
  // Code starts 48 bytes past the directory: at 1587 for the full directory, or at 51 + 3 * 12 +
  // 48 = 135 for one shrunk to three blocks.
  Append(out, "  blocks %d; directory ends at %d, code begins at %d\n", h.blocks, h.directoryEnd,
         h.directoryEnd + static_cast<int>(kReservedAfterDirectory));
  Append(out, "  publics %d, %d bytes of names, table at %d\n", h.publics, h.publicTextBytes, h.publicTableOffset);
  Append(out, "  coverage records %d\n", h.coverageRecords);
  Append(out, "  public table fits the last block: %s\n", h.publicsFit ? "yes" : "no");
  Append(out, "  caller value %d\n", h.callerValue);
  Append(out, "directory\n");
  for (size_t n = 0; n < reader.Directory().size(); ++n) {
    const BlockDirectoryEntry &e = reader.Directory()[n];
    Append(out, "  block %zu at %d: %u bytes of code, %u of constants, %u fix-ups, %u bytes of names\n", n, e.offset,
           e.codeBytes, e.poolBytes, e.fixups, e.nameBytes);
  }
}

// The pool from its end: cells of 20 bytes, a string's text below its cell.
void DumpConstants(const std::vector<uint8_t> &pool, std::string &out) {
  const uint8_t *end = pool.data() + pool.size();
  // Offsets count back from the pool's end to the start of a cell, so the first cell is at 20. The
  // loop goes on only while a whole cell still fits in the pool.
  size_t offset = kStoredCellSize;
  while (offset <= pool.size()) {
    const uint8_t *cell = end - offset;
    Append(out, "  @%zu %s\n", offset, DescribeConstant(end, pool.size(), static_cast<uint16_t>(offset)).c_str());
    const int32_t length = cell[16] == TAG_STRING ? StoredTextLength(cell) : -1;
    // A string also takes its text and one closing byte: after a five-letter string at 20 the next
    // cell is at 20 + 20 + 6 = 46.
    offset += kStoredCellSize + (length >= 0 ? static_cast<size_t>(length) + 1 : 0);
  }
}

// Each name with the operands its chain passes, first use first.
void DumpFixups(const CObjectFileReader::BlockBody &body, std::string &out) {
  for (const FixupEntry &fixup : body.fixups) {
    std::vector<uint16_t> uses;
    // The chain runs backwards from the last use, and each link must lie at least two bytes below
    // the one before, so a damaged chain cannot loop or read outside the code. The end mark 0xFFFF
    // fails the same test. With the last use at 0030 holding 0012, and 0012 holding FFFF, the list
    // reads 0012 0030.
    for (size_t at = fixup.lastUse, bound = body.code.size(); at + 2 <= bound; bound = at, at = GetU16(&body.code[at]))
      uses.insert(uses.begin(), static_cast<uint16_t>(at));
    const char *name = fixup.nameOffset < body.names.size() ? body.names.c_str() + fixup.nameOffset : "?";
    Append(out, "  names+%u %s:", fixup.nameOffset, name);
    for (uint16_t at : uses) Append(out, " %04X", at);
    out += "\n";
  }
}
}  // namespace

bool DumpObjectFile(const char *fileName, std::string &out) {
  out.clear();
  CObjectFileReader reader;
  if (!reader.Open(fileName)) return false;
  // Gives damage found in the file one shared exit; a failed `Open` returns without it, as the
  // reader raises file errors itself.
  auto refuse = [&] {
    RaiseErrorText(17, fileName);
    return false;
  };
  if (!reader.ReadHeader()) return refuse();
  DumpHeader(reader, out);
  for (int n = 0; n < reader.Header().blocks; ++n) {
    CObjectFileReader::BlockBody body;
    // The listing takes the code apart: only whole, known instructions.
    if (!reader.ReadBlockBody(n, true, body) || !VerifyBlockOperands(body.Image(), n, reader.CodeSizes()))
      return refuse();
    // Nothing of a block is listed until it has been read and verified, so a block refused above
    // leaves no heading behind.
    Append(out, "block %d\n", n);
    Append(out, "fix-ups\n");
    // The chains must be walked before `RelinkBlockNames`, which puts name ids into the operands
    // that hold the links.
    DumpFixups(body, out);
    if (!RelinkBlockNames(body.code, body.fixups, body.names)) return refuse();
    Append(out, "code\n");
    // The constants are passed by the address of their end, because they are addressed backwards
    // from there.
    out += Disassemble({body.code.data(), body.code.size(), body.pool.data() + body.pool.size(), body.pool.size()});
    Append(out, "constants\n");
    DumpConstants(body.pool, out);
  }
  CObjectFileReader::PublicTable publics;
  // By now the blocks are in `out`, and they stay there when the public table is refused.
  if (!reader.ReadPublicTable(publics)) return refuse();
  Append(out, "publics\n");
  for (const StoredPublicEntry &entry : publics.entries)
    Append(out, "  %s: block %u at %04X, kind %u, names+%u\n", publics.texts.c_str() + entry.textOffset, entry.block,
           entry.offset, entry.kind, entry.textOffset);
  return true;
}
