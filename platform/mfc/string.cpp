// The CString implementation: reference-counted buffers with copy on write,
// and the string operations with the class library's rules for lengths,
// embedded NULs and out-of-range positions.
#include "platform/mfc/string.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/mfc/exception.h"
#include "platform/mfc/printf_format.h"
#include "platform/mfc/resource_handle.h"
#include "platform/win32/kernel/resource.h"

namespace {

// The shared empty string: never freed, never written.
struct NilString {
  CStringData data;
  // Lies directly behind the header, where the text of any buffer starts, so the empty string
  // reads as a lone NUL.
  TCHAR terminator[sizeof(CStringData)];
};
// The count of -1 keeps it out of reference counting. constinit has it ready before any
// constructor of a global CString runs.
constinit NilString nilString = {{-1, 0, 0}, {0}};

CStringData *NilData() { return &nilString.data; }

// C-locale character classes and case mapping; the locale layer has its own.
bool IsSpace(TCHAR ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }
TCHAR ToUpper(TCHAR ch) { return (ch >= 'a' && ch <= 'z') ? TCHAR(ch - 'a' + 'A') : ch; }
TCHAR ToLower(TCHAR ch) { return (ch >= 'A' && ch <= 'Z') ? TCHAR(ch - 'A' + 'a') : ch; }

int SafeStrlen(LPCTSTR lpsz) { return lpsz == nullptr ? 0 : (int)std::strlen(lpsz); }
LPCTSTR SafeText(LPCTSTR lpsz) { return lpsz == nullptr ? "" : lpsz; }

int Sign(int n) { return n < 0 ? -1 : (n > 0 ? 1 : 0); }

// Both sides are folded to lower case, so '_' (0x5F) sorts before letters; folding to upper case
// would put it after them. Bytes compare as unsigned, which places those from 0x80 up after ASCII.
int CompareIgnoringCase(LPCTSTR a, LPCTSTR b) {
  for (;; ++a, ++b) {
    unsigned char ca = (unsigned char)ToLower(*a), cb = (unsigned char)ToLower(*b);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

void CheckLength(long long n) {
  // Leaves room for the header and the NUL within an int. The parameter is a long long so that
  // callers can add two int lengths without overflow before the test.
  if (n < 0 || n > INT_MAX - (long long)sizeof(CStringData) - 1) AfxThrowMemoryException();
}

}  // namespace

// ---- construction and buffers ----

bool CString::IsNil() const { return GetData() == NilData(); }

// Overwrites the pointer without releasing, so a buffer held before must already be released or
// saved by the caller.
void CString::Init() { m_pchData = NilData()->data(); }

CString::CString() { Init(); }

CString::CString(const CString &stringSrc) {
  // The shared empty string has a count of -1 as well and takes the other branch, where AssignCopy
  // with length 0 leaves it as Init set it.
  if (stringSrc.GetData()->nRefs >= 0) {
    m_pchData = stringSrc.m_pchData;
    // Relaxed order is enough: the source holds a reference, so the buffer cannot disappear
    // meanwhile.
    GetData()->nRefs.fetch_add(1, std::memory_order_relaxed);
  } else {
    // A locked buffer (or the empty string) is not shared: copy its text.
    Init();
    AssignCopy(stringSrc.GetLength(), stringSrc.m_pchData);
  }
}

CString::CString(CString &&stringSrc) noexcept {
  // The reference changes hands and the count stays the same. A locked buffer moves with its lock.
  m_pchData = stringSrc.m_pchData;
  stringSrc.Init();
}

CString::CString(TCHAR ch, int nRepeat) {
  Init();
  // A repeat count of zero or less gives the empty string and no error.
  if (nRepeat > 0) {
    AllocBuffer(nRepeat);
    std::memset(m_pchData, ch, (size_t)nRepeat);
  }
}

CString::CString(LPCSTR lpsz) {
  Init();
  AssignCopy(SafeStrlen(lpsz), lpsz);
}

CString::CString(LPCSTR lpch, int nLength) {
  Init();
  // A null pointer is accepted with length 0 alone, which gives an empty string.
  if (nLength < 0 || (lpch == nullptr && nLength > 0)) AfxThrowInvalidArgException();
  AssignCopy(nLength, lpch);
}

CString::CString(const unsigned char *psz) : CString(reinterpret_cast<LPCSTR>(psz)) {}

CString::~CString() { Release(); }

// Points the string at a new buffer without freeing the old one. Callers that still need the old
// text save GetData() first and release it when they have copied. The stored length is already
// nLen, though the characters are yet to be filled in.
void CString::AllocBuffer(int nLen) {
  CheckLength(nLen);
  // Length 0 leads to the shared empty string, which must not be written to; GetBuffer allocates
  // by itself for that reason.
  if (nLen == 0) {
    Init();
    return;
  }
  void *p = std::malloc(sizeof(CStringData) + (size_t)nLen + 1);
  if (p == nullptr) AfxThrowMemoryException();
  // The header holds an atomic count and so is constructed in place; Release destroys it
  // explicitly before freeing the block.
  CStringData *pData = new (p) CStringData{{1}, nLen, nLen};
  pData->data()[nLen] = '\0';
  m_pchData = pData->data();
}

void CString::Release(CStringData *pData) {
  if (pData == NilData()) return;
  // A locked buffer holds -1 and is owned by one string alone.
  if (pData->nRefs.fetch_sub(1, std::memory_order_acq_rel) <= 1) {
    pData->~CStringData();
    std::free(pData);
  }
}

void CString::Release() {
  Release(GetData());
  // The pointer goes back to the empty string at once, so the object stays usable and a second
  // release does no harm.
  Init();
}

void CString::Empty() {
  if (GetData()->nRefs < 0 && !IsNil()) {
    // Keep a locked buffer; only its text goes.
    GetData()->nDataLength = 0;
    m_pchData[0] = '\0';
    return;
  }
  Release();
}

void CString::CopyBeforeWrite() {
  // A count of 1 or -1 means this string is the sole owner and may write in place. The empty
  // string also passes unchanged, so callers must make sure they store nothing in it.
  if (GetData()->nRefs > 1) {
    // Saved because AllocBuffer replaces the pointer. If the allocation throws, the string still
    // has its old text.
    CStringData *pData = GetData();
    AllocBuffer(pData->nDataLength);
    std::memcpy(m_pchData, pData->data(), (size_t)pData->nDataLength + 1);
    Release(pData);
  }
}

void CString::AllocBeforeWrite(int nLen) {
  // For callers about to overwrite everything: the old text is given up, not copied as in
  // CopyBeforeWrite.
  if (IsNil() || GetData()->nRefs > 1 || nLen > GetData()->nAllocLength) {
    Release();
    AllocBuffer(nLen);
  }
}

void CString::AssignCopy(int nSrcLen, LPCTSTR lpszSrcData) {
  if (nSrcLen == 0) {
    Empty();
    return;
  }
  // The source may lie inside this string's own buffer (s = s.Mid(...) or a
  // pointer into it); a new buffer is filled before the old one goes.
  if (IsNil() || GetData()->nRefs > 1 || nSrcLen > GetData()->nAllocLength) {
    CStringData *pOld = GetData();
    AllocBuffer(nSrcLen);
    std::memcpy(m_pchData, lpszSrcData, (size_t)nSrcLen);
    Release(pOld);
  } else {
    // memmove because source and target may overlap: assigning from two characters into "hello"
    // shifts "llo" down within the same buffer.
    std::memmove(m_pchData, lpszSrcData, (size_t)nSrcLen);
    GetData()->nDataLength = nSrcLen;
  }
  m_pchData[nSrcLen] = '\0';
}

const CString &CString::operator=(const CString &stringSrc) {
  // Covers self-assignment and two strings that already share a buffer; neither needs its count
  // touched.
  if (m_pchData == stringSrc.m_pchData) return *this;
  // Copying keeps a locked target's buffer in place when the text fits, and gives a locked source
  // no second owner.
  if ((GetData()->nRefs < 0 && !IsNil()) || stringSrc.GetData()->nRefs < 0) {
    // One side is locked (or the source is the empty string): copy the text.
    AssignCopy(stringSrc.GetLength(), stringSrc.m_pchData);
  } else {
    stringSrc.GetData()->nRefs.fetch_add(1, std::memory_order_relaxed);
    Release(GetData());
    m_pchData = stringSrc.m_pchData;
  }
  return *this;
}

CString &CString::operator=(CString &&stringSrc) {
  // Without this test the buffer would be released and then taken up again after it was freed.
  if (this == &stringSrc) return *this;
  if (GetData()->nRefs < 0 && !IsNil()) {
    // A locked buffer stays where its user holds it: copy into it.
    AssignCopy(stringSrc.GetLength(), stringSrc.m_pchData);
  } else {
    Release(GetData());
    m_pchData = stringSrc.m_pchData;
    stringSrc.Init();
  }
  return *this;
}

const CString &CString::operator=(TCHAR ch) {
  // The length is given as 1, so even a NUL character makes a string of length one.
  AssignCopy(1, &ch);
  return *this;
}

const CString &CString::operator=(LPCSTR lpsz) {
  AssignCopy(SafeStrlen(lpsz), lpsz);
  return *this;
}

const CString &CString::operator=(const unsigned char *psz) {
  return *this = reinterpret_cast<LPCSTR>(psz);
}

LPTSTR CString::GetBuffer(int nMinBufLength) {
  if (nMinBufLength < 0) AfxThrowInvalidArgException();
  // A new buffer is made when the text is shared or too short for the request; otherwise the
  // caller writes into the present one.
  if (IsNil() || GetData()->nRefs > 1 || nMinBufLength > GetData()->nAllocLength) {
    CStringData *pOld = GetData();
    int nOldLen = pOld->nDataLength;
    // The text is preserved, so a request below its length is raised: 3 for a shared text of 5
    // allocates 5.
    if (nMinBufLength < nOldLen) nMinBufLength = nOldLen;
    // An empty buffer is still a buffer of its own, never the shared one.
    CheckLength(nMinBufLength);
    void *p = std::malloc(sizeof(CStringData) + (size_t)nMinBufLength + 1);
    if (p == nullptr) AfxThrowMemoryException();
    CStringData *pData = new (p) CStringData{{1}, nOldLen, nMinBufLength};
    std::memcpy(pData->data(), pOld->data(), (size_t)nOldLen + 1);
    // Ends the buffer at full capacity too, beyond the copied text's own NUL.
    pData->data()[nMinBufLength] = '\0';
    m_pchData = pData->data();
    Release(pOld);
  }
  return m_pchData;
}

void CString::ReleaseBuffer(int nNewLength) {
  CopyBeforeWrite();
  // The shared empty string has no room of its own, so a positive length means GetBuffer was not
  // called.
  if (IsNil()) {
    if (nNewLength > 0) AfxThrowInvalidArgException();
    return;
  }
  int nAlloc = GetData()->nAllocLength;
  // -1 measures up to the first NUL but not beyond the capacity, so a caller who filled the buffer
  // without a NUL gets its full length. Other lengths must lie between 0 and the capacity.
  if (nNewLength == -1)
    nNewLength = (int)strnlen(m_pchData, (size_t)nAlloc);
  else if (nNewLength < 0 || nNewLength > nAlloc)
    AfxThrowInvalidArgException();
  GetData()->nDataLength = nNewLength;
  m_pchData[nNewLength] = '\0';
}

LPTSTR CString::GetBufferSetLength(int nNewLength) {
  GetBuffer(nNewLength);
  // Characters between the old and the new length have no defined value until the caller writes
  // them.
  GetData()->nDataLength = nNewLength;
  m_pchData[nNewLength] = '\0';
  return m_pchData;
}

void CString::FreeExtra() {
  CStringData *pData = GetData();
  if (pData->nDataLength == pData->nAllocLength) return;
  // Read before AllocBuffer switches to a new buffer, whose count starts at 1.
  long refs = pData->nRefs;
  AllocBuffer(pData->nDataLength);
  std::memcpy(m_pchData, pData->data(), (size_t)pData->nDataLength);
  // A locked buffer with no text becomes the shared empty string here, and the IsNil test keeps
  // that one from being written.
  if (refs < 0 && !IsNil()) GetData()->nRefs = -1;  // stays locked
  Release(pData);
}

LPTSTR CString::LockBuffer() {
  // Even for an empty text this gives a buffer of its own, so the -1 below is not written to the
  // shared string. From then on copies duplicate the text.
  LPTSTR lpsz = GetBuffer(0);
  GetData()->nRefs = -1;
  return lpsz;
}

void CString::UnlockBuffer() {
  // The empty string also holds -1, hence the IsNil test before the count is set.
  if (!IsNil() && GetData()->nRefs < 0) GetData()->nRefs = 1;
}

// ---- characters ----

TCHAR CString::GetAt(int nIndex) const {
  // The position of the closing NUL counts as out of range.
  if (nIndex < 0 || nIndex >= GetLength()) AfxThrowInvalidArgException();
  return m_pchData[nIndex];
}

void CString::SetAt(int nIndex, TCHAR ch) {
  // Checked before the copy. An empty string has no valid index, so the shared one is never
  // reached.
  if (nIndex < 0 || nIndex >= GetLength()) AfxThrowInvalidArgException();
  CopyBeforeWrite();
  m_pchData[nIndex] = ch;
}

// The length up to the first NUL, which is shorter than GetLength when the text has a NUL inside.
int CString::CLength() const { return (int)std::strlen(m_pchData); }

// ---- concatenation ----

CString CString::Concat(int nLen1, LPCTSTR lpsz1, int nLen2, LPCTSTR lpsz2) {
  CString s;
  // Added as long long, so the check comes before the int sums below could overflow.
  CheckLength((long long)nLen1 + nLen2);
  if (nLen1 + nLen2 == 0) return s;
  s.AllocBuffer(nLen1 + nLen2);
  // Copied by length and not up to a NUL, so NULs inside either part survive.
  std::memcpy(s.m_pchData, lpsz1, (size_t)nLen1);
  std::memcpy(s.m_pchData + nLen1, lpsz2, (size_t)nLen2);
  return s;
}

void CString::ConcatInPlace(int nSrcLen, LPCTSTR lpszSrcData) {
  if (nSrcLen == 0) return;
  int nOldLen = GetLength();
  CheckLength((long long)nOldLen + nSrcLen);
  int nNewLen = nOldLen + nSrcLen;
  if (IsNil() || GetData()->nRefs > 1 || nNewLen > GetData()->nAllocLength) {
    // Grow by half again, so that text built by repeated += is linear.
    long long room = (long long)nNewLen + nOldLen / 2;
    // Close to the size limit the extra room is dropped and just the needed length is allocated.
    // Normally a text of 100 plus 10 gets 110 + 50 = 160.
    if (room > INT_MAX - (long long)sizeof(CStringData) - 1) room = nNewLen;
    CStringData *pOld = GetData();
    bool locked = pOld->nRefs < 0 && !IsNil();
    AllocBuffer((int)room);
    std::memcpy(m_pchData, pOld->data(), (size_t)nOldLen);
    std::memcpy(m_pchData + nOldLen, lpszSrcData, (size_t)nSrcLen);  // may be pOld's text
    Release(pOld);
    // The lock passes to the new buffer, although its address differs from the one locked before.
    if (locked) GetData()->nRefs = -1;
  } else {
    std::memmove(m_pchData + nOldLen, lpszSrcData, (size_t)nSrcLen);
  }
  // Needed on both paths: AllocBuffer stored the whole room as the length, and the in-place path
  // has not changed it.
  GetData()->nDataLength = nNewLen;
  m_pchData[nNewLen] = '\0';
}

const CString &CString::operator+=(const CString &string) {
  ConcatInPlace(string.GetLength(), string.m_pchData);
  return *this;
}

const CString &CString::operator+=(TCHAR ch) {
  ConcatInPlace(1, &ch);
  return *this;
}

const CString &CString::operator+=(LPCTSTR lpsz) {
  ConcatInPlace(SafeStrlen(lpsz), lpsz);
  return *this;
}

CString operator+(const CString &string1, const CString &string2) {
  return CString::Concat(string1.GetLength(), string1.m_pchData, string2.GetLength(),
                         string2.m_pchData);
}

CString operator+(const CString &string, TCHAR ch) {
  return CString::Concat(string.GetLength(), string.m_pchData, 1, &ch);
}

CString operator+(TCHAR ch, const CString &string) {
  return CString::Concat(1, &ch, string.GetLength(), string.m_pchData);
}

CString operator+(const CString &string, LPCTSTR lpsz) {
  return CString::Concat(string.GetLength(), string.m_pchData, SafeStrlen(lpsz), lpsz);
}

CString operator+(LPCTSTR lpsz, const CString &string) {
  return CString::Concat(SafeStrlen(lpsz), lpsz, string.GetLength(), string.m_pchData);
}

// ---- comparison ----

int CString::Compare(LPCTSTR lpsz) const { return Sign(std::strcmp(m_pchData, SafeText(lpsz))); }

int CString::CompareNoCase(LPCTSTR lpsz) const {
  return CompareIgnoringCase(m_pchData, SafeText(lpsz));
}

// The C locale's collation is the byte order; locale-aware collation is the
// locale layer's.
int CString::Collate(LPCTSTR lpsz) const { return Compare(lpsz); }

// All these operators go through Compare, which stops at the first NUL, so texts that differ only
// after one count as equal. A null pointer compares as an empty text.
bool operator==(const CString &s1, const CString &s2) { return s1.Compare(s2) == 0; }
bool operator==(const CString &s1, LPCTSTR s2) { return s1.Compare(s2) == 0; }
bool operator==(LPCTSTR s1, const CString &s2) { return s2.Compare(s1) == 0; }
bool operator!=(const CString &s1, const CString &s2) { return s1.Compare(s2) != 0; }
bool operator!=(const CString &s1, LPCTSTR s2) { return s1.Compare(s2) != 0; }
bool operator!=(LPCTSTR s1, const CString &s2) { return s2.Compare(s1) != 0; }
bool operator<(const CString &s1, const CString &s2) { return s1.Compare(s2) < 0; }
bool operator<(const CString &s1, LPCTSTR s2) { return s1.Compare(s2) < 0; }
// The CString has to be the one that compares, so the operands are swapped and the test is turned
// round: s1 < s2 becomes s2.Compare(s1) > 0.
bool operator<(LPCTSTR s1, const CString &s2) { return s2.Compare(s1) > 0; }
bool operator>(const CString &s1, const CString &s2) { return s1.Compare(s2) > 0; }
bool operator>(const CString &s1, LPCTSTR s2) { return s1.Compare(s2) > 0; }
bool operator>(LPCTSTR s1, const CString &s2) { return s2.Compare(s1) < 0; }
bool operator<=(const CString &s1, const CString &s2) { return s1.Compare(s2) <= 0; }
bool operator<=(const CString &s1, LPCTSTR s2) { return s1.Compare(s2) <= 0; }
bool operator<=(LPCTSTR s1, const CString &s2) { return s2.Compare(s1) >= 0; }
bool operator>=(const CString &s1, const CString &s2) { return s1.Compare(s2) >= 0; }
bool operator>=(const CString &s1, LPCTSTR s2) { return s1.Compare(s2) >= 0; }
bool operator>=(LPCTSTR s1, const CString &s2) { return s2.Compare(s1) <= 0; }

// ---- extraction ----

CString CString::Substring(int nFirst, int nCount) const {
  // The whole text is returned as a copy of the string, which shares the buffer where it can.
  if (nFirst == 0 && nCount == GetLength()) return *this;
  return CString(m_pchData + nFirst, nCount);
}

// Out-of-range requests are clipped to the string, never an error.
CString CString::Mid(int nFirst, int nCount) const {
  int nLength = GetLength();
  if (nFirst < 0) nFirst = 0;
  if (nCount < 0) nCount = 0;
  if (nFirst > nLength) return CString();
  // Added as long long because callers may pass a huge count to mean the rest. With length 5,
  // Mid(3, 10) is cut to 2 characters.
  if ((long long)nFirst + nCount > nLength) nCount = nLength - nFirst;
  return Substring(nFirst, nCount);
}

// A start past the end makes the count negative, which the other form turns into an empty result.
CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength() - (nFirst < 0 ? 0 : nFirst)); }

CString CString::Left(int nCount) const {
  if (nCount < 0) nCount = 0;
  if (nCount >= GetLength()) return *this;
  return Substring(0, nCount);
}

CString CString::Right(int nCount) const {
  if (nCount < 0) nCount = 0;
  if (nCount >= GetLength()) return *this;
  // With length 5, Right(2) starts at 3.
  return Substring(GetLength() - nCount, nCount);
}

CString CString::SpanIncluding(LPCTSTR lpszCharSet) const {
  // The length of the leading run made up of the set's characters. A null set matches nothing and
  // gives an empty string.
  return Left((int)std::strspn(m_pchData, SafeText(lpszCharSet)));
}

CString CString::SpanExcluding(LPCTSTR lpszCharSet) const {
  // Here a null set stops nowhere, so the text up to its first NUL comes back.
  return Left((int)std::strcspn(m_pchData, SafeText(lpszCharSet)));
}

// ---- changes in place ----

void CString::MakeUpper() {
  CopyBeforeWrite();
  // On the empty string the loop ends before it writes, which keeps the shared one untouched.
  for (LPTSTR p = m_pchData; *p != '\0'; ++p) *p = ToUpper(*p);
}

void CString::MakeLower() {
  CopyBeforeWrite();
  for (LPTSTR p = m_pchData; *p != '\0'; ++p) *p = ToLower(*p);
}

void CString::MakeReverse() {
  CopyBeforeWrite();
  // Reverses up to the first NUL; whatever lies behind it stays in place.
  int n = CLength();
  for (int i = 0, j = n - 1; i < j; ++i, --j) {
    TCHAR t = m_pchData[i];
    m_pchData[i] = m_pchData[j];
    m_pchData[j] = t;
  }
}

int CString::Replace(TCHAR chOld, TCHAR chNew) {
  if (chOld == chNew) return 0;
  int nCount = 0;
  // Runs by the stored length, so characters behind an inner NUL are replaced as well.
  for (int i = 0; i < GetLength(); ++i) {
    if (m_pchData[i] == chOld) {
      // Copied at the first hit, so a text without one keeps sharing its buffer. The loop goes by
      // index because this call may change m_pchData.
      if (nCount++ == 0) CopyBeforeWrite();
      m_pchData[i] = chNew;
    }
  }
  return nCount;
}

// Occurrences are found left to right without overlap; a text with embedded
// NULs is searched piece by piece between them.
int CString::Replace(LPCTSTR lpszOld, LPCTSTR lpszNew) {
  int nOldLen = SafeStrlen(lpszOld);
  if (nOldLen == 0) return 0;
  int nNewLen = SafeStrlen(lpszNew);
  int nLength = GetLength();
  LPCTSTR pEnd = m_pchData + nLength;

  int nCount = 0;
  // Each round handles one stretch between NULs and then steps over the NUL. Counting beforehand
  // allows a single allocation of the exact size.
  for (LPCTSTR p = m_pchData; p < pEnd; p += std::strlen(p) + 1)
    for (LPCTSTR q = p; (q = std::strstr(q, lpszOld)) != nullptr; q += nOldLen) ++nCount;
  if (nCount == 0) return 0;

  // The change can be negative: in "abcabc", replacing "abc" by "x" gives 6 + (1 - 3) * 2 = 2.
  long long nResult = nLength + (long long)(nNewLen - nOldLen) * nCount;
  CheckLength(nResult);
  // Built in a separate string, so the search and replacement texts may point into this one.
  CString result;
  // If nothing remains, the result stays the empty string, which must not be written.
  if (nResult > 0) {
    result.AllocBuffer((int)nResult);
    LPTSTR out = result.m_pchData;
    for (LPCTSTR p = m_pchData; p < pEnd;) {
      LPCTSTR q = std::strstr(p, lpszOld);
      LPCTSTR pieceEnd = p + std::strlen(p);
      if (q == nullptr) {
        // The rest of this piece, and its NUL when another piece follows.
        size_t n = (size_t)(pieceEnd - p) + (pieceEnd < pEnd ? 1 : 0);
        std::memcpy(out, p, n);
        out += n;
        p += n;
        continue;
      }
      std::memcpy(out, p, (size_t)(q - p));
      out += q - p;
      std::memcpy(out, SafeText(lpszNew), (size_t)nNewLen);
      out += nNewLen;
      // Searching resumes behind the old text in the source, so a replacement that contains the
      // search text is not replaced again.
      p = q + nOldLen;
    }
  }
  *this = std::move(result);
  return nCount;
}

int CString::Remove(TCHAR chRemove) {
  int nLength = GetLength();
  int nCount = 0;
  // Counted first, so that a text without the character is neither copied nor written.
  for (int i = 0; i < nLength; ++i)
    if (m_pchData[i] == chRemove) ++nCount;
  if (nCount == 0) return 0;
  CopyBeforeWrite();
  int j = 0;
  // The write position j never passes i, so the text can be closed up in place.
  for (int i = 0; i < nLength; ++i)
    if (m_pchData[i] != chRemove) m_pchData[j++] = m_pchData[i];
  m_pchData[j] = '\0';
  GetData()->nDataLength = j;
  return nCount;
}

int CString::Insert(int nIndex, TCHAR ch) { return InsertText(nIndex, &ch, 1); }

int CString::Insert(int nIndex, LPCTSTR pstr) { return InsertText(nIndex, pstr, SafeStrlen(pstr)); }

// The index is clipped to 0..length.
int CString::InsertText(int nIndex, LPCTSTR pstr, int nInsertLen) {
  int nLength = GetLength();
  // Inserting nothing, a null pointer included, leaves the string as it is and still reports its
  // length.
  if (nInsertLen == 0) return nLength;
  if (nIndex < 0) nIndex = 0;
  if (nIndex > nLength) nIndex = nLength;
  CheckLength((long long)nLength + nInsertLen);
  CString result;
  result.AllocBuffer(nLength + nInsertLen);
  // Three pieces: "abcd" with "XY" at 2 becomes "ab", "XY", "cd". This text is read until the end,
  // so pstr may point into it.
  std::memcpy(result.m_pchData, m_pchData, (size_t)nIndex);
  std::memcpy(result.m_pchData + nIndex, pstr, (size_t)nInsertLen);
  std::memcpy(result.m_pchData + nIndex + nInsertLen, m_pchData + nIndex, (size_t)(nLength - nIndex));
  *this = std::move(result);
  return nLength + nInsertLen;
}

// A count reaching past the end deletes to the end.
int CString::Delete(int nIndex, int nCount) {
  int nLength = GetLength();
  if (nIndex < 0) nIndex = 0;
  // A count of zero or less, or an index at or past the end, deletes nothing.
  if (nCount > 0 && nIndex < nLength) {
    if ((long long)nIndex + nCount > nLength) nCount = nLength - nIndex;
    CopyBeforeWrite();
    // The extra byte brings the NUL along. With length 6, Delete(4, 10) is cut to 2 and moves
    // nothing but that NUL.
    std::memmove(m_pchData + nIndex, m_pchData + nIndex + nCount,
                 (size_t)(nLength - nIndex - nCount) + 1);
    GetData()->nDataLength = nLength - nCount;
  }
  return GetLength();
}

// ---- trimming ----

// Both scans stop at the first NUL.
template <typename Pred>
void CString::TrimLeftWhile(Pred matches) {
  int n = 0;
  while (m_pchData[n] != '\0' && matches(m_pchData[n])) ++n;
  if (n == 0) return;
  // Reached when there is something to trim, so an unchanged string keeps sharing its buffer.
  CopyBeforeWrite();
  int nLength = GetLength() - n;
  // Moved by the stored length, so text behind an inner NUL is kept.
  std::memmove(m_pchData, m_pchData + n, (size_t)nLength + 1);
  GetData()->nDataLength = nLength;
}

template <typename Pred>
void CString::TrimRightWhile(Pred matches) {
  int start = -1;  // where the trailing run of matching characters begins
  // One pass forward: in "a b  " the run starts at 1, is dropped at 'b' and starts again at 3, so
  // the new length is 3.
  for (int i = 0; m_pchData[i] != '\0'; ++i) {
    if (!matches(m_pchData[i]))
      start = -1;
    else if (start < 0)
      start = i;
  }
  if (start < 0) return;
  CopyBeforeWrite();
  m_pchData[start] = '\0';
  // When the run ends at an inner NUL, the text behind that NUL is cut off too.
  GetData()->nDataLength = start;
}

namespace {
struct IsChar {
  TCHAR target;
  bool operator()(TCHAR c) const { return c == target; }
};
struct IsOneOf {
  LPCTSTR targets;
  // strchr would also find the closing NUL of the set, but both scans stop at a NUL before they
  // ask.
  bool operator()(TCHAR c) const { return std::strchr(targets, c) != nullptr; }
};
}  // namespace

void CString::TrimLeft() { TrimLeftWhile(IsSpace); }
void CString::TrimLeft(TCHAR chTarget) { TrimLeftWhile(IsChar{chTarget}); }
void CString::TrimLeft(LPCTSTR lpszTargets) {
  // The length test also stops a null pointer from reaching strchr.
  if (SafeStrlen(lpszTargets) > 0) TrimLeftWhile(IsOneOf{lpszTargets});
}
void CString::TrimRight() { TrimRightWhile(IsSpace); }
void CString::TrimRight(TCHAR chTarget) { TrimRightWhile(IsChar{chTarget}); }
void CString::TrimRight(LPCTSTR lpszTargets) {
  if (SafeStrlen(lpszTargets) > 0) TrimRightWhile(IsOneOf{lpszTargets});
}

// ---- searching ----

int CString::Find(TCHAR ch) const { return Find(ch, 0); }

int CString::Find(TCHAR ch, int nStart) const {
  if (nStart < 0 || nStart >= GetLength()) return -1;
  LPCTSTR p = std::strchr(m_pchData + nStart, ch);
  // The position counts from the start of the string, not from nStart.
  return p == nullptr ? -1 : (int)(p - m_pchData);
}

int CString::Find(LPCTSTR lpszSub) const { return Find(lpszSub, 0); }

int CString::Find(LPCTSTR lpszSub, int nStart) const {
  // Unlike the search for a character, a start right at the end is allowed: an empty text is found
  // there.
  if (nStart < 0 || nStart > GetLength()) return -1;
  LPCTSTR p = std::strstr(m_pchData + nStart, SafeText(lpszSub));
  return p == nullptr ? -1 : (int)(p - m_pchData);
}

int CString::ReverseFind(TCHAR ch) const {
  // The last occurrence before the first NUL; later text is not searched.
  LPCTSTR p = std::strrchr(m_pchData, ch);
  return p == nullptr ? -1 : (int)(p - m_pchData);
}

int CString::FindOneOf(LPCTSTR lpszCharSet) const {
  LPCTSTR p = std::strpbrk(m_pchData, SafeText(lpszCharSet));
  return p == nullptr ? -1 : (int)(p - m_pchData);
}

// ---- resources ----

BOOL CString::LoadString(UINT nID) {
  HINSTANCE module = AfxGetResourceHandle();
  // A string table entry holds at most 65535 characters; a text that fills
  // the buffer may have been cut, so it is read again with more room.
  for (int size = 256;; size *= 2) {
    // Each attempt loads into a string of its own, so this one changes just once, when the whole
    // text is there.
    CString text;
    int n = LoadStringA(module, nID, text.GetBuffer(size - 1), size);
    text.ReleaseBuffer(n);
    // With 256, up to 254 characters are known to be complete; 255 fill the buffer, so 512 is
    // tried. The second test guarantees an end once the size exceeds any entry.
    if (n < size - 1 || size > 65536) {
      *this = std::move(text);
      // No characters, whether the entry is missing or empty, leaves this string empty and returns
      // FALSE.
      return n > 0;
    }
  }
}

// ---- formatting ----

// The result ends at its first NUL (a %c of 0 ends the text), as the class
// library's formatting does. Arguments may be this string's own text.
void CString::FormatV(LPCTSTR lpszFormat, va_list argList) {
  CString result = FormatPrintf(lpszFormat, argList);
  *this = result.Left(result.CLength());
}

void CString::FormatList(LPCTSTR lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  // Formatting can throw, for example when memory runs out, and va_end has to run on that way out
  // too.
  try {
    FormatV(lpszFormat, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}
