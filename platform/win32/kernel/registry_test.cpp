/*
 * Tests the registry calls, and the program lookup built on them, against a registry file in a
 * temporary directory. The fixture points VELMORA_REGISTRY at that file, so each test starts with
 * an empty registry and leaves the user's own alone. Most tests create keys and values through the
 * API and then query, enumerate or delete them through it. The round-trip test also reads the
 * file's text and replaces the file, to pin down the format on disk and the rereading of a changed
 * file.
 */
#include "platform/win32/kernel/registry.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/kernel/find_executable.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"

namespace {

// The three members depend on one another in the order declared: the file's path needs the
// directory, and the environment variable needs the path. Reordering them would use a member
// before it is constructed.
class RegistryTest : public ::testing::Test {
 protected:
  TempDir tmp;
  std::string file = tmp / "registry.reg";
  ScopedEnv location{"VELMORA_REGISTRY", file.c_str()};

  // A failure is reported with the path but does not stop the test, and the caller then gets a
  // null key. The caller closes the key returned.
  HKEY Create(HKEY root, const char *path, DWORD *disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                              disposition),
              ERROR_SUCCESS)
        << path;
    return key;
  }

  // The length includes the terminating NUL, which the store requires before it writes a value as
  // quoted text. A null name sets the key's default value.
  static LONG SetString(HKEY key, const char *name, const char *text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text), static_cast<DWORD>(strlen(text) + 1));
  }

  // Returns the text without its NUL, or the error number as text, so that a failed query shows up
  // in a comparison as, say, "<error 6>".
  static std::string QueryString(HKEY key, const char *name) {
    char buffer[256];
    DWORD size = sizeof buffer, type = 0;
    LONG result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(buffer), &size);
    if (result != ERROR_SUCCESS) return "<error " + std::to_string(result) + ">";
    return std::string(buffer, size ? size - 1 : 0);
  }
};

TEST_F(RegistryTest, RoundTripsValuesThroughItsFile) {
  DWORD disposition = 0;
  HKEY server = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tessaly\\Velmora\\1.0\\Server", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  // Holds both characters that the file has to escape, with a backslash at the very end, where a
  // missing escape would swallow the closing quote.
  ASSERT_EQ(SetString(server, "VelmoPath", "C:\\Velmo \"srv\"\\"), ERROR_SUCCESS);
  DWORD echo = 42;
  ASSERT_EQ(RegSetValueExA(server, "serverEcho", 0, REG_DWORD, reinterpret_cast<BYTE *>(&echo), 4), ERROR_SUCCESS);
  const BYTE blob[] = {0, 1, 0xFE};
  ASSERT_EQ(RegSetValueExA(server, "Blob", 0, REG_BINARY, blob, 3), ERROR_SUCCESS);
  // The inner NUL and the line break cannot be kept in a quoted line, so this value checks that
  // such data goes out byte by byte as hex(7).
  const BYTE odd[] = {'a', 0, 'b', '\n', 0};
  ASSERT_EQ(RegSetValueExA(server, "Multi", 0, REG_MULTI_SZ, odd, 5), ERROR_SUCCESS);
  // The byte e9 is é in code page 1252 and must become the two bytes c3 a9 in the file.
  ASSERT_EQ(SetString(server, nullptr, "caf\xe9"), ERROR_SUCCESS);
  RegCloseKey(server);

  std::string text = TempDir::read(file);
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\Velmora\\1.0\\Server]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"VelmoPath\"=\"C:\\\\Velmo \\\"srv\\\"\\\\\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"serverEcho\"=dword:0000002a\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Blob\"=hex:00,01,fe\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Multi\"=hex(7):61,00,62,0a,00\n"), std::string::npos) << text;
  EXPECT_NE(text.find("@=\"caf\xc3\xa9\"\n"), std::string::npos) << "text is kept in UTF-8";

  // Another process replaces the file: the next read sees its contents.
  tmp.write("next.reg", text + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\Velmora\\1.0\\Server]\n\"Added\"=\"yes\"\n");
  // The new file repeats the bracket line of a key it already has, so this also checks that the
  // second section adds to the first. The rename brings a different inode, which makes the cached
  // tree stale even if the times were equal.
  ASSERT_EQ(rename((tmp / "next.reg").c_str(), file.c_str()), 0);
  HKEY again;
  // The path differs from the created one in case alone, as does "velmopath" below.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\TESSALY\\velmora\\1.0\\server", 0, KEY_READ, &again),
            ERROR_SUCCESS);
  EXPECT_EQ(QueryString(again, "velmopath"), "C:\\Velmo \"srv\"\\");
  EXPECT_EQ(QueryString(again, "Added"), "yes");
  // An empty name reaches the same default value that was set through a null name.
  EXPECT_EQ(QueryString(again, ""), "caf\xe9");
  DWORD type = 0, value = 0, size = sizeof value;
  ASSERT_EQ(RegQueryValueExA(again, "serverEcho", nullptr, &type, reinterpret_cast<BYTE *>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(value, 42u);
  BYTE back[8];
  // The buffer is larger than the data, so the comparison below also proves that the size comes
  // back as 5 and not 8.
  size = sizeof back;
  ASSERT_EQ(RegQueryValueExA(again, "Multi", nullptr, &type, back, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  EXPECT_EQ(std::string(reinterpret_cast<char *>(back), size), std::string(reinterpret_cast<const char *>(odd), 5));
  RegCloseKey(again);
}

TEST_F(RegistryTest, ReportsSizesAndMissingValues) {
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\Test");
  ASSERT_EQ(SetString(key, "Name", "twelve chars"), ERROR_SUCCESS);
  DWORD size = 0, type = 0;
  // Without a buffer the call succeeds and just reports the size: 12 characters and the NUL make
  // 13.
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 13u);
  char small[4];
  size = sizeof small;
  // A buffer that is too small gives an error, yet the size still comes back as the 13 bytes
  // needed, so a caller can allocate and ask again.
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, reinterpret_cast<BYTE *>(small), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 13u);
  EXPECT_EQ(RegQueryValueExA(key, "Other", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueA(key, "Other"), ERROR_FILE_NOT_FOUND);
  // Deletes the value stored as "Name", since value names ignore case; the query after it shows
  // that it is gone.
  EXPECT_EQ(RegDeleteValueA(key, "NAME"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  HKEY missing;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Absent", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
  // A leading backslash is a malformed path, reported differently from a key that is merely
  // absent.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "\\Software", 0, KEY_READ, &missing), ERROR_BAD_PATHNAME);
  RegCloseKey(key);
}

TEST_F(RegistryTest, EnumeratesKeysInNameOrderAndValuesInWrittenOrder) {
  HKEY parent = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Enum");
  // The mixed case matters: by plain byte order "Alpha" comes first anyway, but the names are
  // created out of order, so the sorted result cannot come from creation order.
  for (const char *name : {"beta", "Alpha", "gamma"}) RegCloseKey(Create(parent, name));
  for (const char *name : {"z", "a", "m"}) SetString(parent, name, name);
  std::vector<std::string> keys, values;
  char name[32];
  for (DWORD i = 0;; ++i) {
    // The length goes in as the buffer's size and comes back as the name's length without the NUL,
    // so it has to be set again on each pass.
    DWORD length = sizeof name;
    FILETIME written;
    LONG result = RegEnumKeyExA(parent, i, name, &length, nullptr, nullptr, nullptr, &written);
    if (result == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(result, ERROR_SUCCESS);
    EXPECT_EQ(length, strlen(name));
    keys.push_back(name);
  }
  for (DWORD i = 0;; ++i) {
    DWORD length = sizeof name, type;
    LONG result = RegEnumValueA(parent, i, name, &length, nullptr, &type, nullptr, nullptr);
    // The end of the list is an error code of its own; any other failure stops the test instead of
    // looping on.
    if (result == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(result, ERROR_SUCCESS);
    values.push_back(name);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  EXPECT_EQ(values, (std::vector<std::string>{"z", "a", "m"}));
  // "Alpha" needs 6 bytes with its NUL, so 3 are too few.
  DWORD tiny = 3;
  EXPECT_EQ(RegEnumKeyExA(parent, 0, name, &tiny, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  RegCloseKey(parent);
}

TEST_F(RegistryTest, DeletesOnlyKeysWithoutSubkeys) {
  HKEY parent = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Del");
  HKEY child = Create(parent, "Child");
  // The refusal must leave the subkey in place, which the successful deletion on the next line
  // confirms.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Del"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(parent, "child"), ERROR_SUCCESS);
  // The handle outlives its key: using it reports the deletion and does not bring the key back. It
  // still has to be closed at the end.
  EXPECT_EQ(SetString(child, "x", "y"), ERROR_KEY_DELETED) << "handles of a deleted key";
  EXPECT_EQ(RegDeleteKeyA(parent, "child"), ERROR_FILE_NOT_FOUND);
  // Now that the subkey is gone the same call succeeds, even though a handle to the key is still
  // open.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Del"), ERROR_SUCCESS);
  RegCloseKey(child);
  RegCloseKey(parent);
}

TEST_F(RegistryTest, ClassesRootIsTheMachineClassesKey) {
  // Written through the classes root and read back below through the machine root, to show that
  // both names reach one key.
  HKEY ext = Create(HKEY_CLASSES_ROOT, ".jfm");
  ASSERT_EQ(SetString(ext, nullptr, "Velmora.Form"), ERROR_SUCCESS);
  RegCloseKey(ext);
  HKEY same;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\.JFM", 0, KEY_READ, &same), ERROR_SUCCESS);
  EXPECT_EQ(QueryString(same, nullptr), "Velmora.Form");
  RegCloseKey(same);

  char text[32];
  // In and out like the sizes above: the buffer's size goes in, and 13 comes back for 12
  // characters and the NUL.
  LONG size = sizeof text;
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".jfm", text, &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "Velmora.Form");
  EXPECT_EQ(size, 13);
  RegCloseKey(Create(HKEY_CLASSES_ROOT, ".empty"));
  // The call before left 13 here, so the full size must be restored.
  size = sizeof text;
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".empty", text, &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "") << "no default value reads as empty text";
  // A missing key is an error, unlike an existing key that has no default value.
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".none", text, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, KeyHandlesKeepTheirAccessAndCloseOnce) {
  RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Access"));
  HKEY reader;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Access", 0, KEY_READ, &reader), ERROR_SUCCESS);
  // The rights granted at opening stay with the handle, so a write through a key opened for
  // reading is refused.
  EXPECT_EQ(SetString(reader, "x", "y"), ERROR_ACCESS_DENIED);
  // The refused CloseHandle must leave the key open, or the RegCloseKey that follows would fail.
  EXPECT_FALSE(CloseHandle(reader)) << "keys close with RegCloseKey";
  EXPECT_EQ(RegCloseKey(reader), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(reader), ERROR_INVALID_HANDLE);
  // Error 6 is ERROR_INVALID_HANDLE: the closed handle no longer reaches any key.
  EXPECT_EQ(QueryString(reader, "x"), "<error 6>");
  // A predefined root is not an opened handle, but closing it still reports success.
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

}  // namespace

namespace {

TEST_F(RegistryTest, FindsTheProgramAssociatedWithADocument) {
  DriveMapFixture drives;
  // The lookup takes two steps: the extension's default value names a class, and the open command
  // below that class names the program.
  HKEY ext = Create(HKEY_CLASSES_ROOT, ".txt");
  SetString(ext, nullptr, "txtfile");
  RegCloseKey(ext);
  HKEY command = Create(HKEY_CLASSES_ROOT, "txtfile\\shell\\open\\command");
  // Only the quoted program path is expected back, with the quotes and the "%1" argument removed.
  // The space in the path shows that the quotes decide where it ends.
  SetString(command, nullptr, "\"C:\\Program Files\\Editor\\edit.exe\" \"%1\"");
  RegCloseKey(command);
  // The upper-case extension must still find the ".txt" key. The files can be empty, as only their
  // names and existence matter here.
  tmp.write("notes.TXT", "");
  tmp.write("data.xyz", "");
  tmp.write("tool.exe", "");
  // Shared by all the cases and not reset between them, so a failing lookup has to clear it:
  // "data.xyz" runs while it still holds the path of tool.exe.
  char result[MAX_PATH];
  struct Case {
    std::string file;
    // The returned HINSTANCE is compared as a number: 42 for a program found, or an SE_ERR code.
    // "missing.txt" has an associated extension, so its error shows that the file itself must
    // exist.
    ULONG_PTR code;
    std::string program;
  } cases[] = {
    {"notes.TXT", 42, "C:\\Program Files\\Editor\\edit.exe"},
    {"tool.exe", 42, WindowsName(tmp / "tool.exe")},
    {"data.xyz", SE_ERR_NOASSOC, ""},
    {"missing.txt", SE_ERR_FNF, ""},
  };
  for (const Case &k : cases) {
    // The file names are relative and are resolved against the directory given as the second
    // argument.
    HINSTANCE found = FindExecutableA(k.file.c_str(), WindowsName(tmp.path()).c_str(), result);
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(found), k.code) << k.file;
    EXPECT_EQ(std::string(result), k.program) << k.file;
  }
}

}  // namespace
