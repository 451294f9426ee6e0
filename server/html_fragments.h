// The HTML fragment of each control kind, filed into the page writer's
// layout, and the client event attributes controls attach to them. Every
// text that comes from data is escaped; the text control's HTML, event code
// and scripts are written as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "forms/html_filing.h"

class CHTML;

// & < > and " as entities, so that no text from data ends an attribute or
// opens a tag.
std::string HtmlEscape(std::string_view text);
// Without its accelerator marks.
std::string StripAmpersands(std::string_view label);
// Bold, italic and heading tags, closed in the order they were opened.
std::string OpenTextStyleTags(int32_t style);
std::string CloseTextStyleTags(int32_t style);
std::string OpenFontColorTag(uint32_t color);
std::string CloseFontColorTag(uint32_t color);
// The text (HTML by purpose) inside the style and colour tags.
std::string BuildStyledTextHtml(std::string_view text, int32_t style, uint32_t color);

// Files the fragments into one page writer.
class CHtmlFragments final : public IHTML {
 public:
  explicit CHtmlFragments(CHTML &writer) : m_writer(writer) {}

  void IgnoreText(std::string_view) override {}
  void AddTextItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view text, int32_t style,
                   uint32_t color) override;
  void AddEntryFieldItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                         std::string_view value, int32_t size, int32_t maxLength, bool readOnly,
                         std::string_view eventAttribute, std::string_view script) override;
  void AddPasswordItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name, int32_t size,
                       int32_t maxLength) override;
  void AddAppletItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view code,
                     std::string_view codeBase, int32_t appletWidth, int32_t appletHeight, std::string_view alt,
                     std::string_view name, std::string_view align, const std::vector<std::string> &parameterNames,
                     const std::vector<std::string> &parameterValues) override;
  void AddActiveXItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view classId,
                      std::string_view codeBase, int32_t objectWidth, int32_t objectHeight, std::string_view alt,
                      std::string_view name, const std::vector<std::string> &parameterNames,
                      const std::vector<std::string> &parameterValues) override;
  void AddCheckBoxItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                       std::string_view label, bool checked, int32_t style, uint32_t color,
                       std::string_view eventAttribute, std::string_view script) override;
  void AddRadioItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                    std::string_view label, bool checked, int32_t style, uint32_t color, std::string_view group,
                    std::string_view eventAttribute, std::string_view script) override;
  void AddRuleItem(int32_t top, int32_t left, int32_t width, int32_t size) override;
  void IgnoreItem() override {}
  void AddTextAreaItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                       std::string_view value, int32_t rows, int32_t cols, std::string_view eventAttribute,
                       std::string_view script) override;
  void AddPushButtonItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                         std::string_view caption, std::string_view eventAttribute, std::string_view script) override;
  void AddResetItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                    std::string_view caption) override;
  void AddHiddenItem(int32_t top, int32_t left, std::string_view name, std::string_view value) override;
  void AddImageItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                    std::string_view clickScript, std::string_view extraText, bool imageButton,
                    ISupports *imageObject, int32_t imageParameter) override;
  void AddSelectItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                     std::string_view value, const std::vector<std::string> &options, std::string_view eventAttribute,
                     std::string_view script) override;
  void AddListBoxItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                      std::string_view value, const std::vector<std::string> &options, int32_t size, bool multiple,
                      std::string_view eventAttribute, std::string_view script) override;
  void IgnoreText2(int32_t, std::string_view) override {}
  void IgnoreText3(std::string_view) override {}
  void GetEventAttribute(ISupports *object, int32_t eventNumber, std::string &attribute, std::string &script,
                         std::string_view elementName) override;
  bool IsMsie() override;

 private:
  // A td cell of the layout, its contents aligned at the top.
  void FileCell(int32_t top, int32_t left, int32_t width, int32_t height, std::string html);
  // The event attribute (after a blank) and the binding script are
  // written only for browsers that get them.
  std::string Attribute(std::string_view eventAttribute);
  std::string Script(std::string_view script);

  CHTML &m_writer;
};
