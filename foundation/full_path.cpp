// Full paths and path edits.
#include "foundation/full_path.h"

#include <cstring>

#include "foundation/current_directory.h"
#include "foundation/find_file.h"
#include "foundation/volume_roots.h"
#include "platform/win32/kernel/ansi_text.h"
#include "foundation/runtime_error.h"

namespace {

// Completes file names to absolute paths and edits path texts. MakeFullPath joins the volume root,
// that volume's current directory where the name does not start with a slash, and the rest of the
// name, checks the length and then lets RemoveDotComponents shorten the result. ExpandShortNames
// instead asks the file system for the name of one component after another. Slashes of both kinds
// separate components.
bool FullPathIsSlash(char c) { return c == '\\' || c == '/'; }

// Removes "." and ".." components that lie before a later slash: ".." and
// its slash take the component before them along (never the root), "." and
// its slash go alone; any other dot is part of a name. The path is full: a
// slash follows the root.
void RemoveDotComponents(std::string &path, size_t rootLength) {
  // Starting just past the root's slash keeps path[i - 1] valid and the root out of reach.
  size_t i = rootLength + 1;
  while (i < path.size()) {
    bool componentStart = FullPathIsSlash(path[i - 1]);
    if (componentStart && path[i] == '.' && i + 1 < path.size() && FullPathIsSlash(path[i + 1])) {
      path.erase(i, 2);
    } else if (componentStart && path.compare(i, 2, "..") == 0 && i + 2 < path.size() && FullPathIsSlash(path[i + 2])) {
      size_t start = i;
      // Directly after the root there is no component to take along, so "D:\..\A" becomes "D:\A".
      if (i - 1 > rootLength) {
        start = i - 1;
        while (start > rootLength + 1 && !FullPathIsSlash(path[start - 1])) --start;
      }
      // In "D:\A\..\C", i is 5 and start goes back to 3, so the five characters "A\..\" go and
      // "D:\C" stays.
      path.erase(start, i + 3 - start);
      // The scan resumes at a component start, so a following ".." is seen as well.
      i = start;
    } else {
      ++i;
    }
  }
}

}  // namespace

void AppendBackslash(CFileName &text) {
  if (!text.IsEmpty() && text.Text()[text.Length() - 1] != '\\') text.Append("\\");
}

void RemoveTrailingSlash(char *text) {
  size_t length = std::strlen(text);
  if (length == 0 || !FullPathIsSlash(text[length - 1])) return;
  // With a root length of 2, "D:\" has 3 characters and keeps its slash, while "D:\A\" loses it.
  if (length > size_t(GetVolumeRootLength(text)) + 1) text[length - 1] = '\0';
}

void CopyTrimmedFileName(CFileName &out, const char *name) {
  while (*name == ' ') ++name;
  size_t length = std::strlen(name);
  while (length > 0 && name[length - 1] == ' ') --length;
  out = std::string(name, length).c_str();
}

void MakeFullPath(CFileName &out, const char *name) {
  const char *rest = SkipVolumeRoot(name);
  CFileName root;
  CopyVolumeRoot(root, name);
  // Only a drive letter is raised; a network root keeps its case.
  if (root.Length() == 2 && root.Text()[1] == ':') root.Buffer()[0] = AnsiToUpper(root.Text()[0]);
  std::string full = root.Text();
  if (!FullPathIsSlash(rest[0])) {
    CFileName directory = root;
    GetDirectoryOnVolume(directory);  // begins and ends with "\"
    full += directory.Text();
  }
  full += rest;
  // The length is tested before dot components are removed, so a name can fail even if its final
  // path would fit.
  if (full.size() > size_t(CFileName::kMaxLength)) RaiseErrorText(185, rest);
  RemoveDotComponents(full, root.Length());
  out = full.c_str();
}

void SplitPathComponents(const char *path, std::vector<CString> &components) {
  components.clear();
  const char *p = SkipVolumeRoot(path);
  while (*p) {
    while (FullPathIsSlash(*p)) ++p;
    const char *start = p;
    while (*p && !FullPathIsSlash(*p)) ++p;
    // Runs of slashes, and one at the end, add no empty components.
    if (p > start) components.emplace_back(start, int(p - start));
  }
}

void CollapseSlashes(const char *path, CString &out) {
  const char *rest = SkipVolumeRoot(path);
  // The root is copied untouched, so the double backslash of a network root survives.
  out = CString(path, int(rest - path));
  for (const char *p = rest; *p; ++p)
    if (!(FullPathIsSlash(*p) && p > rest && FullPathIsSlash(p[-1]))) out += *p;
}

void ExpandShortNames(CFileName &path, bool markedOnly) {
  if (markedOnly && !std::strchr(path, '~')) return;
  const char *rest = SkipVolumeRoot(path);
  CFileName expanded = std::string(path.Text(), size_t(rest - path.Text())).c_str();
  const char *p = rest;
  while (*p) {
    const char *start = p;
    while (*p && !FullPathIsSlash(*p)) ++p;
    std::string component(start, size_t(p - start));
    if (!component.empty() && component != "." && component != "..") {
      // The search uses the names already expanded, not the original ones.
      CFileName probe = expanded;
      probe.Append(component.c_str());
      CFindFile finder;
      if (finder.FindFirst(probe, 0xFF) != 0) {
        // start still points at all the remaining text, so this adds the missing component and
        // everything after it.
        expanded.Append(start);
        break;
      }
      expanded.Append(finder.FileName());
    } else {
      expanded.Append(component.c_str());
    }
    if (*p) expanded.Append(std::string(1, *p++).c_str());
  }
  // The loop's pointers lead into the text of path, so it is replaced only at the end.
  path = expanded;
}
