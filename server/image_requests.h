// Image requests of a server agent: the browser asks for each image of a
// page by an address that names the image's object by a handle of the
// page's session, and the agent answers with the image's type and bytes on
// the pipe, converted first when a browser cannot show the format.
//
// Image answer: u32 length of the type name + 1, the type name ("gif",
// "jpeg" or "xbm") and a NUL, u32 size, the bytes. The failure answer is an
// empty type name (u32 1 and a NUL) and nothing after it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win32/types.h"

struct CVar;

// Request kind 2: the address's query text ("op=i" NAME "+" COUNTER "+"
// PARAMETER "&sessionID=" SESSION "&" HANDLE). The object the handle names
// in that session answers; an address that names none, or is malformed,
// gets no answer at all.
void ServeImageRequest(std::string_view body);

// Answers with the image a source text names ("filename FILE"): a GIF,
// JPEG or XBM file as it is, another image converted for the browser with
// `background` behind its transparent parts; anything else (no source, a
// resource, an unreadable file) gets the failure answer.
void StreamImageToClient(const char *source, COLORREF background);
// Answers with the file's bytes, read whole before its size goes out; false
// when it cannot be opened or read (nothing written then).
bool StreamImageFile(const char *path);
// Answers with an image stored in a binary field after its 8-byte header;
// the failure answer for a field shorter than its header or one that cannot
// be read. The field's data is released on every way out.
void StreamImageField(const CVar &field, int32_t fileType);
// The type part of the answer for a file type: "jpeg" for the types of
// ".jpg" and ".jpeg", "xbm" for ".xbm", "gif" for every other one.
void ServeImageType(int32_t fileType);
void WriteImageFailure();
// A source whose keyword is "filename" or an abbreviation of it that the
// form's picture sources accept ("FILE") names a file: the text after the
// first blank, leading blanks skipped and enclosing double quotes removed.
// False, with an empty path, otherwise.
bool ParseFileNameSource(const char *source, std::string &path);

// Installs the page writer's image side for the floors below (handles of
// the current session, the streaming helpers).
void InstallHtmlImages();
