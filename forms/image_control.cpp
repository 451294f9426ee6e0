// The image control: its source texts, the picture read and decoded from
// them, its page item and click, the file a browser gets for it and the
// answer of an image request, and its script class "Image".
#include "forms/image_control.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/access/field_object.h"
#include "data/engine/blob_files.h"
#include "forms/control_container.h"
#include "forms/control_script_object.h"
#include "forms/edit_control_values.h"
#include "forms/html_filing.h"
#include "forms/image_source.h"
#include "forms/panel_aggregate.h"
#include "forms/shared_control_rows.h"
#include "foundation/file_name.h"
#include "foundation/file_name_resolution.h"
#include "foundation/interface_ids.h"
#include "foundation/resource_library.h"
#include "foundation/runtime_error.h"
#include "foundation/scoped_cell.h"
#include "foundation/temporary_names.h"
#include "foundation/value_text.h"
#include "images/gif_import.h"
#include "images/image_reader.h"
#include "images/image_saving.h"
#include "images/image_viewer.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/control_registry.h"
#include "objects/events.h"
#include "objects/extern_function.h"
#include "objects/handler_source.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/mem_file.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/kernel/resource.h"
#include "script/vm/color_names.h"
#include "script/vm/schedule_koral.h"

namespace {

// Raised by DataSource with the rejected keyword as its text; the two errors below carry the path
// of the file that could not be opened or decoded.
constexpr int kErrorImageKeyword = 97;
constexpr int kErrorImageFileMissing = 2;
constexpr int kErrorImageFormatUnknown = 188;
constexpr int kImageBitmapFileType = 20;
constexpr int32_t kImagePaletteOffset = 240;
constexpr uint32_t kImageStyle = 0x44000000;  // child, clip siblings
constexpr uint32_t kImageEnumAlignment = 109;
// Decoder format codes of the browser formats.
constexpr int32_t kImageFormatJpeg = 8;
constexpr int32_t kImageFormatXbm = 10;
constexpr int32_t kImageFormatGif = 11;
// The placeholder's text when no picture can be served.
constexpr UINT kImagePlaceholderText = 20070;
constexpr int32_t kImageEventServerClick = 31;
constexpr int32_t kImageEventClick = 32;

// The alignment takes the next number, 0x4671, so a row inserted between the two would renumber
// it.
enum ImagePropertyId : uint32_t {
  kPropIdImageDataSource = 0x4670,
  kPropIdImageAlignment,
};

// The pointer must be the COrvikPanelObject face that GetInterface answers for IID_IImageProps.
// The cast goes through that base first because the class has several bases, and a direct cast
// from void would skip the address adjustment.
COrvikImage &ImageOf(void *part) { return *static_cast<COrvikImage *>(static_cast<COrvikPanelObject *>(part)); }

void ImageDataSourceAccessor(void *part, PropertyValue &value, int set) {
  ImageOf(part).DataSourceValue(*value.cell, set);
}
// The answer is written back into the value, so after a refused number such as 7 the caller finds
// the alignment still in force.
void ImageAlignmentAccessor(void *part, PropertyValue &value, int set) {
  value.n = ImageOf(part).Alignment(value.n, set);
}

PropertyDescriptor imageDataSourceRow = PlainPropertyRow(kPropIdImageDataSource, "dataSource", kPropTypeValue, 0,
                                                         IID_IImageProps, ImageDataSourceAccessor);
PropertyDescriptor imageAlignmentRow{kPropIdImageAlignment, -1, "alignment", 0, kPropTypeEnumeration, 0,
                                     IID_IImageProps, ImageAlignmentAccessor, {}, kImageEnumAlignment,
                                     nullptr, nullptr, nullptr};

// The list ends at the null entry, and the event list below at kEndOfEvents; new entries go before
// them.
PropertyDescriptor *const imageProperties[] = {
    &ClassNameRow,     &ControlVisibleRow, &ControlHeightRow,   &ControlLeftRow,    &ControlTopRow,
    &ControlWidthRow,  &ControlParentRow,  &ControlFormRow,     &imageDataSourceRow, &imageAlignmentRow,
    &ControlNameRow,   &ControlPageNoRow,  nullptr};
constexpr int32_t imageEvents[] = {kEditEventServerLoad,   kEditEventDesignLoad, 81, 82, kImageEventClick,
                                   kImageEventServerClick, kEndOfEvents};
const ClassDescriptor imageClass = {"Image", imageProperties, ControlReleaseMethods, imageEvents};

constexpr int32_t imageConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor imageConstructorRecord = {"Image::Image", NativeEntryOf(&NewImage), 1 | kBuiltinVarArgs,
                                                  imageConstructorTypes};

bool RegisterImageClass() {
  RegisterControlEntry("Image", kImagePaletteOffset);
  return RegisterBuiltinDescriptor(imageConstructorRecord);
}

// Takes off one enclosing pair only: "a b.gif" in quotes becomes a b.gif. A text that is a single
// quote mark stays, since the length test keeps that mark from counting as both ends.
std::string ImageUnquoted(std::string text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

// The file's picture decoded; errors 2 and 188 with its name.
std::unique_ptr<CImageViewer> ReadImageControlFile(const std::string &path, int32_t &format) {
  CImageReader reader;
  reader.BindSource(false, path.c_str(), nullptr);
  reader.SetQuiet(true);
  if (reader.Open() != 1) RaiseErrorText(kErrorImageFileMissing, path.c_str());
  // The format is written only when decoding succeeds, so the caller's value survives a refusal.
  std::unique_ptr<CImageViewer> viewer = DecodeImageControlPicture(reader, format);
  if (!viewer) RaiseErrorText(kErrorImageFormatUnknown, path.c_str());
  return viewer;
}

// The placeholder that stands for a picture no request can have: its text
// on the background, written as a browser file.
int32_t MakeImagePlaceholderFile(CFileName &file, int32_t width, int32_t height, COLORREF background) {
  // The text starts empty, so without a resource module the placeholder is a plain rectangle of
  // the background colour.
  char text[256] = "";
  if (ResourceModule()) LoadStringA(ResourceModule(), kImagePlaceholderText, text, sizeof text);
  HDC dc = CreateCompatibleDC(nullptr);
  // The depth is given outright because a new memory context holds a monochrome bitmap, and a
  // bitmap made compatible with it would lose the background colour. Sizes below 1 are raised to
  // 1.
  HBITMAP bitmap = CreateBitmap(std::max(width, 1), std::max(height, 1), 1, 24, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT area{0, 0, std::max(width, 1), std::max(height, 1)};
  HBRUSH brush = CreateSolidBrush(background);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
  // Otherwise the text would be drawn on boxes of the context's own background colour, white by
  // default, over the filled brush.
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, text, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The bitmap leaves this context before the viewer gets it, because GDI lets a bitmap be
  // selected into only one context at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  CImageViewer placeholder(bitmap, nullptr);
  DeleteObject(bitmap);
  if (!MakeTempFileName(file, nullptr)) return kImageAnswerNone;
  return placeholder.SaveForWeb(file, background);
}

}  // namespace

// Answers null for an empty source, an unknown format, a failed load or a raised CException alike;
// the callers decide whether that is an error. The format is set only on success.
std::unique_ptr<CImageViewer> DecodeImageControlPicture(CImageReader &reader, int32_t &format) {
  std::unique_ptr<CImageViewer> viewer;
  int32_t code = 0;
  bool decoded = false;
  try {
    // The order matters: DetectFormat needs a source with content and creates the viewer that Load
    // then fills. Zero means success for both calls, and the first failure skips the rest.
    decoded = reader.ReadLength() && reader.Length() != 0 && reader.DetectFormat(code, &viewer) == 0 && viewer &&
              viewer->Load(reader, nullptr) == 0;
  } catch (CException &) {
    decoded = false;
  }
  // Reached on success, on failure and after a caught CException, so the reader comes back closed
  // in each of these cases.
  reader.Close();
  if (!decoded) return nullptr;
  format = code;
  return viewer;
}

// A constant at namespace level is private to its file by default; this declaration gives it
// external linkage so that other files can refer to it.
extern const bool imageClassRegistered;
// The initialiser does the registration as a side effect, during static initialisation.
const bool imageClassRegistered = RegisterImageClass();

const ClassDescriptor &ImageClass() { return imageClass; }

// With a container the control starts 8 characters wide and 5 rows high: a character width of 7
// and a row height of 16 give 56 by 80. Without one no size is set here.
COrvikImage::COrvikImage(IControlContainer *container, int16_t nameId)
    : COrvikPanelObject(container, kControlImage, nameId) {
  SetRegistryName("Image");
  SetStyle(kImageStyle);
  Aggregate().SetRenderCallback(&RenderImageControl);
  if (container) {
    SetRect(0, 0, 8 * container->GetCharWidth(), 5 * container->GetRowHeight());
    RecomputeUnits();
  }
}

COrvikImage::~COrvikImage() { DropObjectHandles(static_cast<IRenderHTMLImage *>(this)); }

// The class map pointer is static and so shared by the images, while m_wrapper belongs to this
// object.
ISupports *COrvikImage::NewScriptFace() {
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, imageClass, classMap);
}

// Both answers leave as void pointers to different bases, so each must be cast back to exactly the
// type given here for its id.
void *COrvikImage::GetInterface(int id) {
  if (id == IID_IImageProps) return static_cast<COrvikPanelObject *>(this);
  if (id == IID_IRenderHTMLImage) return static_cast<IRenderHTMLImage *>(this);
  return COrvikPanelObject::GetInterface(id);
}

// Reads or replaces the source text. The answer points into m_sourceText and holds only until that
// text changes next.
const char *COrvikImage::DataSource(const char *value, int set) {
  if (!set) return m_sourceText.c_str();
  const std::string normalised = NormalizeSourceSpec(value);
  if (normalised.empty()) {
    m_viewer.reset();
    m_filePath.clear();
    m_formatCode = 0;
    m_sourceText.clear();
    m_fieldPicture = false;
    DropBoundField();
    ShowNewPicture();
    return m_sourceText.c_str();
  }
  // Only the first blank separates, so "filename C:\my pictures\a.gif" keeps the blank in its
  // path. Without a blank the whole text is the keyword and the argument is empty.
  const size_t blank = normalised.find(' ');
  const std::string keyword = normalised.substr(0, blank);
  const std::string argument = blank == std::string::npos ? std::string() : normalised.substr(blank + 1);
  // Each branch reads the new picture fully before anything changes, so a
  // refusal leaves the old picture and its text in place.
  if (IsKeywordAbbreviation(keyword.c_str(), "filename")) {
    const std::string given = ImageUnquoted(argument);
    CFileName resolved;
    NormalizeFileName(resolved, kImageBitmapFileType, given.c_str(), kResolveQuiet);
    // When no resolved name comes back the name is tried as given, so an error 2 shows what the
    // caller wrote.
    const std::string path = *resolved.Text() ? resolved.Text() : given;
    int32_t format = 0;
    std::unique_ptr<CImageViewer> viewer = ReadImageControlFile(path, format);
    m_viewer = std::move(viewer);
    m_formatCode = format;
    m_filePath = path;
    // The text is rebuilt from the path actually read, so reading the property back gives the full
    // keyword and an unquoted path.
    m_sourceText = "filename " + path;
  } else if (IsKeywordAbbreviation(keyword.c_str(), "resource")) {
    int glyphs = 1;
    HBITMAP bitmap = LoadImageSource(normalised.c_str(), glyphs);
    auto viewer = std::make_unique<CImageViewer>(bitmap, nullptr);
    DeleteObject(bitmap);
    m_viewer = std::move(viewer);
    // Without a format code and a path SourceIsWebFile answers false, so a browser gets a newly
    // saved file of a resource picture.
    m_formatCode = 0;
    m_filePath.clear();
    m_sourceText = normalised;
  } else if (IsKeywordAbbreviation(keyword.c_str(), "binary") || IsKeywordAbbreviation(keyword.c_str(), "memo")) {
    // A text binds no field: only a field object would.
    m_viewer.reset();
    m_filePath.clear();
    m_formatCode = 0;
    m_sourceText = normalised;
  } else {
    RaiseErrorText(kErrorImageKeyword, keyword.c_str());
    return m_sourceText.c_str();
  }
  // The flag is cleared before unbinding: should OnDataLinkChanged be called on the way, it then
  // returns at once and does not discard the picture just loaded.
  m_fieldPicture = false;
  DropBoundField();
  ShowNewPicture();
  return m_sourceText.c_str();
}

// Unbinds by assigning an empty string to the data link; an unbound control is left alone.
void COrvikImage::DropBoundField() {
  if (!BoundField()) return;
  ScopedCell none;
  CVar::SetCString(*none, "");
  DataLink(*none, 1);
}

// The script's view of the source: an object is bound as a field, while other values become text
// and go through DataSource. Reading answers the bound field first and the text only when there is
// none.
void COrvikImage::DataSourceValue(CVar &value, int set) {
  if (!set) {
    if (BoundField()) {
      DataLink(value, 0);
      return;
    }
    CVar::SetCString(value, m_sourceText.c_str());
    return;
  }
  if (value.tag != TAG_OBJECT) {
    const std::string text = CVar::IsStringTag(value.tag) ? CVar::GetText(value) : FormatValueToText(value, false);
    DataSource(text.c_str(), 1);
    return;
  }
  // Binding reads the field's picture (ReadBoundField); a refused object
  // raises before anything changed.
  DataLink(value, 1);
  // The field is now the source, so the text of an earlier file or resource must not linger behind
  // it.
  m_sourceText.clear();
  ShowNewPicture();
}

void COrvikImage::ReadBoundField() {
  COrvikPanelObject::ReadBoundField();
  LoadBoundPicture();
  ShowNewPicture();
}

void COrvikImage::OnDataLinkChanged() {
  // Only a picture that came from the field goes with the link; one read from a file or a resource
  // stays.
  if (BoundField() || !m_fieldPicture) return;
  m_fieldPicture = false;
  m_viewer.reset();
  m_formatCode = 0;
  ShowNewPicture();
}

// The old picture is dropped before anything can return early, so a row without a readable picture
// shows none instead of the previous row's.
void COrvikImage::LoadBoundPicture() {
  m_viewer.reset();
  m_filePath.clear();
  m_formatCode = 0;
  m_fieldPicture = true;
  IFieldProps *field = BoundField();
  const CVar *reference = field ? field->TableFieldReference() : nullptr;
  IBlobOwner *owner = BoundBlobOwner();
  if (!reference || !owner || BoundRowsetAtEnd()) return;
  // The rowset's BLOB is read whole (past its typed header), then decoded
  // from memory like a file.
  std::vector<BYTE> bytes;
  if (!owner->BeginBlobAccess(*reference, false)) return;
  {
    // The field is let go of also when a read raises.
    struct EndImageBlobAccess {
      IBlobOwner *owner;
      const CVar *reference;
      ~EndImageBlobAccess() { owner->EndBlobAccess(*reference, false); }
    } end{owner, reference};
    const uint32_t size = owner->BlobSize(*reference);
    // Capping the header at the size keeps the unsigned subtraction below from wrapping: 5 bytes
    // with a 12-byte header leave 0 bytes, not some four billion.
    const uint32_t skip = std::min(owner->BlobHeaderSize(*reference), size);
    // A larger BLOB is not read at all; the buffer stays empty and the control without a picture.
    if (size - skip <= kMaxImageBytes) {
      bytes.resize(size - skip);
      if (!bytes.empty())
        bytes.resize(owner->ReadBlobBytes(*reference, skip, static_cast<uint32_t>(bytes.size()), bytes.data()));
    }
  }
  if (bytes.empty()) return;
  CImageReader reader;
  // The memory file works directly on the buffer, which must therefore outlive the reader;
  // declaring it earlier in this method ensures that.
  reader.SetMemoryFile(new CMemFile(bytes.data(), static_cast<UINT>(bytes.size())));
  reader.SetQuiet(true);
  int32_t format = 0;
  m_viewer = DecodeImageControlPicture(reader, format);
  if (m_viewer) m_formatCode = format;
}

// 0 stretches the picture to the control, 1 clips it, 2 centres it, 3 scales it in proportion and
// 4 keeps its own size. Numbers outside this range are ignored, and setting the same value again
// redraws nothing.
int32_t COrvikImage::Alignment(int32_t value, int set) {
  if (set && value >= 0 && value <= 4 && value != m_alignment) {
    m_alignment = value;
    ShowNewPicture();
  }
  return m_alignment;
}

bool COrvikImage::GetImageSize(int32_t &width, int32_t &height) const {
  if (!m_viewer) return false;
  width = m_viewer->Width();
  height = m_viewer->Height();
  return true;
}

// A JPEG out of a database field has a browser format but no path, so it does not count: there is
// no file to hand over.
bool COrvikImage::SourceIsWebFile() const {
  return !m_filePath.empty() &&
         (m_formatCode == kImageFormatJpeg || m_formatCode == kImageFormatXbm || m_formatCode == kImageFormatGif);
}

bool COrvikImage::IsAnimated() const {
  // The cast gives null both for another kind of picture and for no picture, so neither needs its
  // own test.
  const auto *gif = dynamic_cast<const CGifImport *>(m_viewer.get());
  return gif && gif->FrameCount() > 1;
}

// Answers the file's type and name for a browser. When temporary comes back true the caller owns
// the file and must delete it; otherwise it is the picture's own source file.
int32_t COrvikImage::MakeHtmlImageFile(std::string &file, bool &temporary, COLORREF background) {
  file.clear();
  temporary = false;
  if (!m_viewer || !m_viewer->HasImage()) return kImageAnswerNone;
  // A browser file goes out untouched when no resizing is asked for, and an animated one whatever
  // the alignment, so that its frames are kept.
  if ((m_alignment == 4 || IsAnimated()) && SourceIsWebFile()) {
    file = m_filePath;
    return m_formatCode == kImageFormatJpeg  ? kImageAnswerJpeg
           : m_formatCode == kImageFormatXbm ? kImageAnswerXbm
                                             : kImageAnswerGif;
  }
  const RECT &rect = PixelRect();
  const int32_t width = std::max<int32_t>(1, rect.right - rect.left);
  const int32_t height = std::max<int32_t>(1, rect.bottom - rect.top);
  std::unique_ptr<CImageViewer> copy;
  switch (m_alignment) {
    case 0: copy = m_viewer->CopyStretched(width, height, background); break;
    case 1: copy = m_viewer->CopyClipped(width, height, background); break;
    case 2: copy = m_viewer->CopyCentred(width, height, background); break;
    case 3: {
      // Compares the scales by cross multiplication, in 64 bits against overflow. A 400 by 100
      // picture in a 200 by 100 control gives 20000 < 40000, so the width decides and the copy is
      // 200 by 50; a 100 by 100 picture takes the height and stays 100 by 100.
      const int32_t pictureWidth = std::max(1, m_viewer->Width()), pictureHeight = std::max(1, m_viewer->Height());
      // The smaller of the two scales, in whole pixels.
      if (static_cast<int64_t>(width) * pictureHeight < static_cast<int64_t>(height) * pictureWidth)
        copy = m_viewer->CopyStretched(width, static_cast<int32_t>(int64_t{pictureHeight} * width / pictureWidth),
                                       background);
      else
        copy = m_viewer->CopyStretched(static_cast<int32_t>(int64_t{pictureWidth} * height / pictureHeight), height,
                                       background);
      break;
    }
    default: break;
  }
  // Alignment 4 makes no copy, so the picture itself is saved, as it also is when a copy could not
  // be made.
  CImageViewer &saved = copy ? *copy : *m_viewer;
  CFileName name;
  if (!MakeTempFileName(name, nullptr)) return kImageAnswerNone;
  const int32_t type = saved.SaveForWeb(name, background);
  // The name is reported even when saving failed, so that the caller still removes the temporary
  // file.
  if (*name.Text()) {
    file = name.Text();
    temporary = true;
  }
  return type;
}

// Answers an image request in three steps: the picture, then the placeholder if that could not be
// sent, and finally a failure answer.
void COrvikImage::RenderHtmlImage(int32_t) {
  COLORREF foreground = 0, background = 0;
  ParseColorText(Color(nullptr, 0), &foreground, &background);
  IHTMLImages &images = GetHtmlImages();
  std::string file;
  bool temporary = false;
  const int32_t type = MakeHtmlImageFile(file, temporary, background);
  bool sent = type != kImageAnswerNone && !file.empty() && images.StreamImageFile(file.c_str());
  // Deleted only after streaming, and before the early return, so it goes whether or not the
  // picture was sent.
  if (temporary) DeleteFileA(file.c_str());
  if (sent) return;
  const RECT &rect = PixelRect();
  CFileName placeholder;
  if (MakeImagePlaceholderFile(placeholder, rect.right - rect.left, rect.bottom - rect.top, background) !=
      kImageAnswerNone)
    sent = images.StreamImageFile(placeholder.Text());
  // The temporary name is the placeholder's own, also when writing failed.
  if (*placeholder.Text()) DeleteFileA(placeholder.Text());
  if (!sent) images.StreamImageFailure();
}

// With alignment 4 the item takes the picture's size from the same top left corner: a 64 by 48
// picture at left 10, top 20 ends at 74 and 68. Without a picture the given rectangle stays.
RECT COrvikImage::HtmlRect(const RECT &rect) const {
  RECT placed = rect;
  int32_t width = 0, height = 0;
  if (m_alignment == 4 && GetImageSize(width, height)) {
    placed.right = placed.left + width;
    placed.bottom = placed.top + height;
  }
  return placed;
}

// An image has no value of its own to write beside it: the base's
// placeholder value would stand as text after every picture.
void COrvikImage::RenderHtml(const RECT &rect) {
  const RECT placed = HtmlRect(rect);
  const std::string name = Aggregate().Name(nullptr, 0);
  ISupports *face = ScriptFace();
  const bool serverClick = HasEventHandler(face, kImageEventServerClick) != 0;
  std::string clickScript;
  // A server click handler takes precedence: the client handler is then not looked up and the
  // item's script stays empty.
  if (!serverClick) {
    std::string handler;
    int kind = kHandlerIsFunction;
    if (GetEventHandlerName(face, kImageEventClick, handler, kind))
      clickScript = kind == kHandlerIsFunction ? handler + "()" : handler;
  }
  GetHtmlFiling().AddImageItem(placed.top, placed.left, placed.right - placed.left, placed.bottom - placed.top, name,
                               clickScript, "", serverClick, this, 0);
}

void COrvikImage::GetClientEventScript(std::string &script) {
  std::string name;
  GetEventHandlerSource(ScriptFace(), kImageEventClick, script, name);
}

// -1 marks a coordinate that has not been posted; 0 cannot serve, being a valid click position.
// This must run before the posted values are applied.
void COrvikImage::ResetForPostedData() { m_clickX = m_clickY = -1; }

void COrvikImage::ApplyPostedValue(const char *text) {
  const std::string posted = text ? text : "";
  // Expects a number, a dot and an axis letter, as in "120.x", which sets m_clickX to 120. Other
  // texts are ignored, and each coordinate arrives in a call of its own.
  if (posted.size() < 3 || posted[posted.size() - 2] != '.') return;
  const char axis = posted.back();
  const int32_t position = static_cast<int32_t>(std::strtol(posted.c_str(), nullptr, 10));
  if (axis == 'x') m_clickX = position;
  if (axis == 'y') m_clickY = position;
}

bool COrvikImage::FinishPostedData() {
  // Both coordinates must have arrived; one alone fires nothing. They are not cleared afterwards,
  // so a second call without ResetForPostedData would fire the event again.
  if (m_clickX < 0 || m_clickY < 0) return false;
  FireEvent(kImageEventServerClick, ScriptFace(), static_cast<int>(m_clickX), static_cast<int>(m_clickY));
  GetTaskQueue()->RunAll();
  return true;
}

ISupports *NewImage(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  const ControlPlace place = ReadControlArguments("image", arguments);
  // Without a container nothing is created and the script gets null.
  if (!place.container) return nullptr;
  auto *control = new COrvikImage(place.container, place.nameId);
  return AdoptControlScriptObject(*control, control->NewScriptFace());
}
