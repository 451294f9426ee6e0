// The on-disk half of a local transaction on one Koral table: the
// before-images of the records it overwrites and the ranges it appends, in
// a file beside the table (its name with ".tul", mode 0600), each step made
// durable before any changed byte of the family reaches its files. The
// file is held under an open-file-description lock while its transaction
// runs and removed when the transaction ends, so a file that outlives its
// owner is one a crash left: the next open of the table takes the steps
// back (KoralTable::Open). A protected table's steps are encrypted with
// the table's own cipher.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FileCipher;

// One step to take back: a before-image (count 0) or an appended range.
struct UndoStep {
  uint32_t record = 0;
  uint32_t count = 0;
  std::vector<uint8_t> image;
};

class UndoFile {
 public:
  static constexpr size_t kUnit = 512;

  // The undo file's path beside a table's main file.
  static std::string PathFor(const std::string &tablePath);

  // Creates (or takes over) the table's undo file and holds it.
  UndoFile(const std::string &tablePath, uint16_t recordLength, std::shared_ptr<const FileCipher> cipher);
  // Lets the file go as it is: a transaction that could not end leaves it
  // for the next open.
  ~UndoFile();
  UndoFile(const UndoFile &) = delete;
  UndoFile &operator=(const UndoFile &) = delete;

  // Record `record`'s bytes before it is overwritten.
  void Image(uint32_t record, const uint8_t *bytes);
  // Records first..first+count-1 are about to be appended.
  void Appending(uint32_t first, uint32_t count);
  // Makes the steps written so far durable (nothing when they are).
  void Sync();
  // The transaction ended and its changes are durable: the file goes.
  void Remove();

  using Step = UndoStep;
  // The steps of an undo file whose owner is gone, oldest first, and the
  // file held for the caller (Discard lets it go); false when there is no
  // such file or its transaction still runs. Steps cut short by the crash
  // (never synced, so nothing they protect reached the table) are left out.
  static bool Claim(const std::string &tablePath, uint16_t recordLength, const FileCipher *cipher,
                    std::vector<Step> &steps, int &held);
  // Whether an undo file of a transaction that still runs is there.
  static bool Live(const std::string &tablePath);
  // Removes a claimed file once its steps were taken back and made durable.
  static void Discard(const std::string &tablePath, int held);
  // A table is made anew over the name: an undo file a crash left for the
  // table that was there goes (one whose transaction runs stays).
  static void DropLeft(const std::string &tablePath);

 private:
  void Put(const std::vector<uint8_t> &entry);
  // Writes the steps held back (they go in one write, at the latest when
  // they must be durable).
  void WritePending();
  static constexpr size_t kPendingLimit = 1 << 20;

  std::string path_;
  int descriptor_ = -1;
  uint16_t recordLength_;
  std::shared_ptr<const FileCipher> cipher_;
  uint64_t end_ = 0;          // where the next step goes
  uint64_t written_ = 0;      // the file's bytes up to here are written
  std::vector<uint8_t> pending_;  // the steps from written_ to end_
  bool unsynced_ = false;
};
