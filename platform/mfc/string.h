// CString, the class library's 8-bit string. A CString is one pointer to its
// characters; a header in front of them holds the reference count, the length
// and the capacity. Copies share the characters until one of them is changed
// (copy on write); the empty string shares one static buffer.
//
// Embedded NULs follow the class library's rules: lengths, copies, Mid/Left/
// Right, concatenation, Remove, Replace(char, char) and SetAt/GetAt work on
// the whole counted length, while Compare, Find, ReverseFind, FindOneOf, Span*,
// MakeUpper/Lower/Reverse, Trim* and ReleaseBuffer(-1) see the text only up to
// the first NUL, as the C string functions do. Case mapping and the white-space
// test are those of the C locale (ASCII); Collate orders as the C locale does.
//
// Indexes out of range (GetAt, SetAt, operator[], ReleaseBuffer beyond the
// buffer) throw CInvalidArgException; running out of memory throws
// CMemoryException. Format takes CString arguments directly (they are passed
// on as their text); wide-character conversions and %n are refused.
#pragma once

#include <atomic>
#include <cstdarg>
#include <type_traits>

#include "platform/mfc/tchar_types.h"

struct CStringData {
  std::atomic<long> nRefs;  // -1: locked (LockBuffer) or the shared empty string
  int nDataLength;          // characters, not counting the terminating NUL
  int nAllocLength;         // room for characters, not counting the NUL
  TCHAR *data() { return reinterpret_cast<TCHAR *>(this + 1); }
};

class CString {
 public:
  CString();
  CString(const CString &stringSrc);
  CString(CString &&stringSrc) noexcept;
  CString(TCHAR ch, int nRepeat = 1);
  CString(LPCSTR lpsz);
  CString(LPCSTR lpch, int nLength);
  CString(const unsigned char *psz);
  ~CString();

  const CString &operator=(const CString &stringSrc);
  CString &operator=(CString &&stringSrc);
  const CString &operator=(TCHAR ch);
  const CString &operator=(LPCSTR lpsz);
  const CString &operator=(const unsigned char *psz);

  int GetLength() const { return GetData()->nDataLength; }
  BOOL IsEmpty() const { return GetData()->nDataLength == 0; }
  void Empty();

  TCHAR GetAt(int nIndex) const;
  TCHAR operator[](int nIndex) const { return GetAt(nIndex); }
  void SetAt(int nIndex, TCHAR ch);
  operator LPCTSTR() const { return m_pchData; }

  const CString &operator+=(const CString &string);
  const CString &operator+=(TCHAR ch);
  const CString &operator+=(LPCTSTR lpsz);

  friend CString operator+(const CString &string1, const CString &string2);
  friend CString operator+(const CString &string, TCHAR ch);
  friend CString operator+(TCHAR ch, const CString &string);
  friend CString operator+(const CString &string, LPCTSTR lpsz);
  friend CString operator+(LPCTSTR lpsz, const CString &string);

  // -1, 0 or 1.
  int Compare(LPCTSTR lpsz) const;
  int CompareNoCase(LPCTSTR lpsz) const;
  int Collate(LPCTSTR lpsz) const;

  CString Mid(int nFirst, int nCount) const;
  CString Mid(int nFirst) const;
  CString Left(int nCount) const;
  CString Right(int nCount) const;
  CString SpanIncluding(LPCTSTR lpszCharSet) const;
  CString SpanExcluding(LPCTSTR lpszCharSet) const;

  void MakeUpper();
  void MakeLower();
  void MakeReverse();

  // Each returns the number of replaced or removed characters or texts.
  int Replace(TCHAR chOld, TCHAR chNew);
  int Replace(LPCTSTR lpszOld, LPCTSTR lpszNew);
  int Remove(TCHAR chRemove);
  // Each returns the new length.
  int Insert(int nIndex, TCHAR ch);
  int Insert(int nIndex, LPCTSTR pstr);
  int Delete(int nIndex, int nCount = 1);

  void TrimRight();
  void TrimRight(TCHAR chTarget);
  void TrimRight(LPCTSTR lpszTargets);
  void TrimLeft();
  void TrimLeft(TCHAR chTarget);
  void TrimLeft(LPCTSTR lpszTargets);

  // Positions count from 0; -1 when not found.
  int Find(TCHAR ch) const;
  int Find(TCHAR ch, int nStart) const;
  int Find(LPCTSTR lpszSub) const;
  int Find(LPCTSTR lpszSub, int nStart) const;
  int ReverseFind(TCHAR ch) const;
  int FindOneOf(LPCTSTR lpszCharSet) const;

  // The string table entry of that id in the resource module
  // (AfxGetResourceHandle), whole whatever its length. FALSE, with the
  // string emptied, when the id has no text.
  BOOL LoadString(UINT nID);

  template <typename... Args>
  void Format(LPCTSTR lpszFormat, const Args &...args) {
    FormatList(lpszFormat, FormatArgument(args)...);
  }
  void FormatV(LPCTSTR lpszFormat, va_list argList);

  // The buffer holds at least nMinBufLength characters and a NUL and belongs
  // to this string alone until ReleaseBuffer, which sets the length (-1: up
  // to the first NUL).
  LPTSTR GetBuffer(int nMinBufLength);
  void ReleaseBuffer(int nNewLength = -1);
  LPTSTR GetBufferSetLength(int nNewLength);
  void FreeExtra();
  // A locked buffer is never shared: copies of the string copy its text.
  LPTSTR LockBuffer();
  void UnlockBuffer();

 protected:
  // Classes built on CString (the in-memory text stream) read the text and
  // its header directly.
  LPTSTR m_pchData;
  CStringData *GetData() const { return reinterpret_cast<CStringData *>(m_pchData) - 1; }

 private:
  bool IsNil() const;
  void Init();
  void Release();
  static void Release(CStringData *pData);
  void AllocBuffer(int nLen);
  void AssignCopy(int nSrcLen, LPCTSTR lpszSrcData);
  void ConcatInPlace(int nSrcLen, LPCTSTR lpszSrcData);
  void CopyBeforeWrite();
  void AllocBeforeWrite(int nLen);
  CString Substring(int nFirst, int nCount) const;
  int InsertText(int nIndex, LPCTSTR pstr, int nInsertLen);
  template <typename Pred>
  void TrimLeftWhile(Pred matches);
  template <typename Pred>
  void TrimRightWhile(Pred matches);
  static CString Concat(int nLen1, LPCTSTR lpsz1, int nLen2, LPCTSTR lpsz2);
  int CLength() const;

  void FormatList(LPCTSTR lpszFormat, ...);

  // Arguments of Format: a CString goes on as its text; everything else must
  // be something a printf format can take.
  static LPCTSTR FormatArgument(const CString &s) { return s.m_pchData; }
  template <typename T>
  static const T &FormatArgument(const T &value) {
    static_assert(std::is_arithmetic_v<T> || std::is_pointer_v<T> || std::is_enum_v<T> ||
                      std::is_null_pointer_v<T>,
                  "CString::Format takes numbers, pointers and strings only");
    return value;
  }
  template <typename T, size_t N>
  static const T *FormatArgument(const T (&array)[N]) {
    return array;
  }
};

bool operator==(const CString &s1, const CString &s2);
bool operator==(const CString &s1, LPCTSTR s2);
bool operator==(LPCTSTR s1, const CString &s2);
bool operator!=(const CString &s1, const CString &s2);
bool operator!=(const CString &s1, LPCTSTR s2);
bool operator!=(LPCTSTR s1, const CString &s2);
bool operator<(const CString &s1, const CString &s2);
bool operator<(const CString &s1, LPCTSTR s2);
bool operator<(LPCTSTR s1, const CString &s2);
bool operator>(const CString &s1, const CString &s2);
bool operator>(const CString &s1, LPCTSTR s2);
bool operator>(LPCTSTR s1, const CString &s2);
bool operator<=(const CString &s1, const CString &s2);
bool operator<=(const CString &s1, LPCTSTR s2);
bool operator<=(LPCTSTR s1, const CString &s2);
bool operator>=(const CString &s1, const CString &s2);
bool operator>=(const CString &s1, LPCTSTR s2);
bool operator>=(LPCTSTR s1, const CString &s2);
