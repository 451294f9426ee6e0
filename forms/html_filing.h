// What controls ask of the page writer while a served form renders: each
// shown control files its HTML fragment with its rectangle, and collects
// the client event attributes of the handlers it forwards. Image owners
// answer image requests through the image side. The server floor installs
// both at start-up; while none is installed every call fails with a
// run-time error instead of filing or answering nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ISupports;
struct CVar;

// Style bits of the text items: 1 bold, 2 italic, 4 heading; for AddTextItem
// also the alignment (the first horizontal and the first vertical bit set
// win, in this order).
constexpr int32_t kHtmlStyleBold = 0x1;
constexpr int32_t kHtmlStyleItalic = 0x2;
constexpr int32_t kHtmlStyleHeading = 0x4;
constexpr int32_t kHtmlAlignLeft = 0x200;
constexpr int32_t kHtmlAlignRight = 0x400;
constexpr int32_t kHtmlAlignCenter = 0x800;
constexpr int32_t kHtmlAlignJustify = 0x1000;
constexpr int32_t kHtmlAlignTop = 0x2000;
constexpr int32_t kHtmlAlignMiddle = 0x4000;
constexpr int32_t kHtmlAlignBottom = 0x8000;

// The filing operations in the writer's order. Every operation takes first
// the control's rectangle in form pixels (top, left, width, height). Texts
// that come from data (values, captions, labels, option texts, names) are
// escaped by the writer; the styled text of AddTextItem is HTML by purpose,
// and event attributes, scripts and the image's extra text are written as
// they are. Colours are colour values with red in the low byte; 0 writes no
// colour tag.
class IHTML {
 public:
  // Files nothing.
  virtual void IgnoreText(std::string_view text) = 0;
  virtual void AddTextItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view text,
                           int32_t style, uint32_t color) = 0;
  // Read-only: the value as preformatted text, no input.
  virtual void AddEntryFieldItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                                 std::string_view value, int32_t size, int32_t maxLength, bool readOnly,
                                 std::string_view eventAttribute, std::string_view script) = 0;
  // The value never goes into the page.
  virtual void AddPasswordItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                               int32_t size, int32_t maxLength) = 0;
  // Filed as a header cell, as is the ActiveX object.
  virtual void AddAppletItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view code,
                             std::string_view codeBase, int32_t appletWidth, int32_t appletHeight, std::string_view alt,
                             std::string_view name, std::string_view align,
                             const std::vector<std::string> &parameterNames,
                             const std::vector<std::string> &parameterValues) = 0;
  virtual void AddActiveXItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view classId,
                              std::string_view codeBase, int32_t objectWidth, int32_t objectHeight,
                              std::string_view alt, std::string_view name,
                              const std::vector<std::string> &parameterNames,
                              const std::vector<std::string> &parameterValues) = 0;
  // The label loses its accelerator marks ("&").
  virtual void AddCheckBoxItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                               std::string_view label, bool checked, int32_t style, uint32_t color,
                               std::string_view eventAttribute, std::string_view script) = 0;
  // The buttons of one group share the input name "Radio" + the group's
  // name; the value posted is the chosen control's name.
  virtual void AddRadioItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                            std::string_view label, bool checked, int32_t style, uint32_t color,
                            std::string_view group, std::string_view eventAttribute, std::string_view script) = 0;
  // A horizontal rule of `size` pixels; its item is 1 pixel high.
  virtual void AddRuleItem(int32_t top, int32_t left, int32_t width, int32_t size) = 0;
  // Files nothing.
  virtual void IgnoreItem() = 0;
  virtual void AddTextAreaItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                               std::string_view value, int32_t rows, int32_t cols, std::string_view eventAttribute,
                               std::string_view script) = 0;
  // Without an event attribute (or for a browser that gets none) the
  // button is a submit whose caption comes back as the pressed button.
  virtual void AddPushButtonItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                                 std::string_view caption, std::string_view eventAttribute,
                                 std::string_view script) = 0;
  virtual void AddResetItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                            std::string_view caption) = 0;
  // Filed before the table, not in it.
  virtual void AddHiddenItem(int32_t top, int32_t left, std::string_view name, std::string_view value) = 0;
  // An image (an image button with `imageButton`) whose address names the
  // image object and passes it `imageParameter` when the browser asks for
  // the picture; a click script wraps a plain image in a link.
  virtual void AddImageItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                            std::string_view clickScript, std::string_view extraText, bool imageButton,
                            ISupports *imageObject, int32_t imageParameter) = 0;
  // The option equal to the value (without regard to case) is selected;
  // empty option texts write no option.
  virtual void AddSelectItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                             std::string_view value, const std::vector<std::string> &options,
                             std::string_view eventAttribute, std::string_view script) = 0;
  virtual void AddListBoxItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                              std::string_view value, const std::vector<std::string> &options, int32_t size,
                              bool multiple, std::string_view eventAttribute, std::string_view script) = 0;
  // File nothing.
  virtual void IgnoreText2(int32_t number, std::string_view text) = 0;
  virtual void IgnoreText3(std::string_view text) = 0;

  // Appends the client event attribute of the object's handler of the
  // event to `attribute` and, for a function handler, the script that binds
  // it to the page's element to `script`; nothing without a handler.
  virtual void GetEventAttribute(ISupports *object, int32_t eventNumber, std::string &attribute,
                                 std::string &script, std::string_view elementName) = 0;
  // The session being served belongs to the browser that gets no client
  // event attributes; false when no session is current.
  virtual bool IsMsie() = 0;

 protected:
  ~IHTML() = default;
};

// The answers to image requests and the handles that image addresses name.
class IHTMLImages {
 public:
  // The object's handle in the current session, entered when its first
  // image address is written.
  virtual int32_t ImageHandle(ISupports *imageObject) = 0;
  // Answers with the file's bytes as they are; false when the file cannot
  // be opened (nothing written then).
  virtual bool StreamImageFile(const char *path) = 0;
  // Answers with the image a binary field holds (a field reference value)
  // after its header; `fileType` names the image's type.
  virtual void StreamImageField(const CVar &field, int32_t fileType) = 0;
  // Answers that there is no picture (an empty type name).
  virtual void StreamImageFailure() = 0;

 protected:
  ~IHTMLImages() = default;
};

// The installed ones, else ones whose every call fails with the run-time
// error of a missing service.
IHTML &GetHtmlFiling();
IHTMLImages &GetHtmlImages();
// Install until replaced (null: none); the caller keeps them alive. Each
// returns the one installed before.
IHTML *SetHtmlFiling(IHTML *filing);
IHTMLImages *SetHtmlImages(IHTMLImages *images);
