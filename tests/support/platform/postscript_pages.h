// What the tests read back of the PostScript spool's documents: each page's
// image data (its ASCII85 text), in the order of the pages. Found by plain
// searches: the data runs to megabytes, too long for a recursive regex.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> PostScriptPageImages(const std::string &document) {
  static const std::string kStart = "filter >> image\n", kEnd = "~>\n";
  std::vector<std::string> images;
  for (size_t at = document.find(kStart); at != std::string::npos; at = document.find(kStart, at)) {
    at += kStart.size();
    const size_t end = document.find(kEnd, at);
    if (end == std::string::npos) break;
    images.push_back(document.substr(at, end - at));
    at = end;
  }
  return images;
}
