// Builds each control kind's fragment character by character and files it
// into the page writer's layout. Texts from data pass through HtmlEscape;
// a browser that gets no client event attributes gets no binding scripts
// either, and its buttons with client handlers are plain submits.
#include "server/html_fragments.h"

#include <strings.h>

#include <string>

#include "foundation/html_writer.h"
#include "objects/event_table.h"
#include "objects/events.h"
#include "server/html_writer.h"

namespace {

// Every image address of the run carries another counter.
int32_t fragmentImageCounter = 0;

std::string FragmentNumber(int32_t value) { return std::to_string(value); }

// The cell attributes of a text's alignment, empty when it has none.
std::string_view HorizontalAlignAttribute(int32_t style) {
  // The tests run in order and the first bit found wins, so a style with both the left and the
  // right bit gives left. The leading blank lets the result follow a tag name directly.
  if (style & kHtmlAlignLeft) return " align=left";
  if (style & kHtmlAlignRight) return " align=right";
  if (style & kHtmlAlignCenter) return " align=center";
  if (style & kHtmlAlignJustify) return " align=justify";
  return {};
}

// Works like the horizontal lookup: top wins over middle, middle over bottom. Both functions
// return views of literals, so the result stays valid after the call.
std::string_view VerticalAlignAttribute(int32_t style) {
  if (style & kHtmlAlignTop) return " valign=top";
  if (style & kHtmlAlignMiddle) return " valign=middle";
  if (style & kHtmlAlignBottom) return " valign=bottom";
  return {};
}

// The label of a check box or radio button inside its colour and style tags.
std::string FragmentLabel(std::string_view label, int32_t style, uint32_t color) {
  // Ampersands have to go before escaping, not after. "&Size <1>" becomes "Size <1>" and then
  // "Size &lt;1&gt;"; the other way round, the entities would lose their own ampersands and show
  // up as "lt;" and "gt;".
  return OpenFontColorTag(color) + OpenTextStyleTags(style) + HtmlEscape(StripAmpersands(label)) +
         CloseTextStyleTags(style) + CloseFontColorTag(color);
}

// The last argument is written behind each option: nothing for the drop-down list, a line break
// for the list box. Options get no closing tag, which HTML allows.
std::string FragmentOptions(std::string_view value, const std::vector<std::string> &options, const char *after) {
  // strcasecmp needs a terminated string, which a string_view does not promise, hence the copy.
  const std::string selected(value);
  std::string html;
  for (const std::string &option : options) {
    // Empty options are dropped from the list, so an empty value marks nothing as selected.
    if (option.empty()) continue;
    html += "<option";
    // The comparison ignores case, so "red" selects "Red". The loop does not stop at a match:
    // options that differ only in case are all marked.
    if (strcasecmp(option.c_str(), selected.c_str()) == 0) html += " selected";
    html += ">" + HtmlEscape(option) + after;
  }
  return html;
}

}  // namespace

// Each input character is looked at once, so the ampersands this function writes are not escaped
// again within the call. A second call would do so: "&lt;" becomes "&amp;lt;". Escape a text
// exactly once, at the place where it enters the HTML. An apostrophe passes unchanged, so an
// attribute that holds the result needs double quotes.
std::string HtmlEscape(std::string_view text) {
  std::string escaped;
  // The input's size is the least the result can have; entities make it grow beyond that.
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// Doubled ampersands get no special treatment: "R&&D" comes out as "RD". Push button captions do
// not pass through here, only the labels of check boxes and radio buttons.
std::string StripAmpersands(std::string_view label) {
  std::string stripped;
  for (char c : label)
    if (c != '&') stripped += c;
  return stripped;
}

// The three bits are independent and may be combined; other bits in the style, such as the
// alignment, are ignored. Whoever calls this must pass the same style to CloseTextStyleTags, or
// tags stay open in the page.
std::string OpenTextStyleTags(int32_t style) {
  std::string tags;
  if (style & kHtmlStyleBold) tags += "<b>";
  if (style & kHtmlStyleItalic) tags += "<i>";
  if (style & kHtmlStyleHeading) tags += "<h1>";
  return tags;
}

std::string CloseTextStyleTags(int32_t style) {
  std::string tags;
  if (style & kHtmlStyleBold) tags += "</b>";
  if (style & kHtmlStyleItalic) tags += "</i>";
  if (style & kHtmlStyleHeading) tags += "</h1>";
  return tags;
}

// Colour 0 means that no colour is set and gives no tag. CloseFontColorTag makes the same test, so
// both need the same value to stay paired.
std::string OpenFontColorTag(uint32_t color) { return color ? "<font color=" + FormatHtmlColor(color) + ">" : ""; }

std::string CloseFontColorTag(uint32_t color) { return color ? "</font>" : ""; }

std::string BuildStyledTextHtml(std::string_view text, int32_t style, uint32_t color) {
  // Every text of a served page or report passes here: one string, most
  // often with no tags at all.
  std::string html;
  // The mask keeps alignment bits from counting as a style, so a text that is merely aligned skips
  // the building of the tags.
  if (style & (kHtmlStyleBold | kHtmlStyleItalic | kHtmlStyleHeading)) html = OpenTextStyleTags(style);
  if (color) html += OpenFontColorTag(color);
  // The text goes in unescaped, so that markup in it takes effect. A caller with plain data has to
  // escape it beforehand.
  html += text;
  if (color) html += CloseFontColorTag(color);
  if (style & (kHtmlStyleBold | kHtmlStyleItalic | kHtmlStyleHeading)) html += CloseTextStyleTags(style);
  return html;
}

// The common way into the layout for controls without an alignment of their own. Texts, applets,
// ActiveX objects and hidden fields call AddItem directly because they need alignment attributes
// or other flags.
void CHtmlFragments::FileCell(int32_t top, int32_t left, int32_t width, int32_t height, std::string html) {
  m_writer.AddItem(top, left, width, height, std::move(html), false, true, "", "");
}

// The blank put in front separates the event attribute from the one before it, so callers can
// append the result without looking at it.
std::string CHtmlFragments::Attribute(std::string_view eventAttribute) {
  if (eventAttribute.empty() || IsMsie()) return "";
  return " " + std::string(eventAttribute);
}

// Tests the browser just as Attribute does, so for MSIE the event attribute and the script that
// binds its handler disappear together.
std::string CHtmlFragments::Script(std::string_view script) {
  if (script.empty() || IsMsie()) return "";
  return std::string(script);
}

// The agent text is read anew at each call and from the writer that GetHtmlWriter returns, not
// from m_writer. Nothing is remembered here, so the answer follows the current request.
bool CHtmlFragments::IsMsie() {
  // The session takes the flag from each request's user agent; outside a
  // request there is none, and no session counts as not MSIE.
  return GetHtmlWriter().GetUserAgent().find("MSIE") != std::string::npos;
}

// The one control whose style also reaches the cell: its alignment bits become attributes of the
// cell, while the other bits become tags around the text.
void CHtmlFragments::AddTextItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view text,
                                 int32_t style, uint32_t color) {
  m_writer.AddItem(top, left, width, height, BuildStyledTextHtml(text, style, color), false, true,
                   HorizontalAlignAttribute(style), VerticalAlignAttribute(style));
}

void CHtmlFragments::AddEntryFieldItem(int32_t top, int32_t left, int32_t width, int32_t height,
                                       std::string_view name, std::string_view value, int32_t size,
                                       int32_t maxLength, bool readOnly, std::string_view eventAttribute,
                                       std::string_view script) {
  std::string html;
  // A read-only field is plain text and no input element, so the browser posts no entry for its
  // name. PRE keeps the blanks and line breaks of the value.
  if (readOnly)
    html = "<PRE>" + HtmlEscape(value) + "</PRE>";
  else
    html = "<input size=" + FragmentNumber(size) + " name=\"" + HtmlEscape(name) + "\"" +
           " maxLength=" + FragmentNumber(maxLength) + " value=\"" + HtmlEscape(value) + "\"" +
           Attribute(eventAttribute) + ">";
  // The script comes behind the element because the browser runs it as soon as it is read, and the
  // element must exist by then.
  FileCell(top, left, width, height, html + Script(script));
}

void CHtmlFragments::AddPasswordItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                                     int32_t size, int32_t maxLength) {
  // No value attribute is written, so a stored password does not travel to the browser and the box
  // starts empty.
  FileCell(top, left, width, height,
           "<input type=\"password\" size=" + FragmentNumber(size) + " name=\"" + HtmlEscape(name) + "\"" +
               " maxLength=" + FragmentNumber(maxLength) + ">");
}

void CHtmlFragments::AddAppletItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view code,
                                   std::string_view codeBase, int32_t appletWidth, int32_t appletHeight,
                                   std::string_view alt, std::string_view name, std::string_view align,
                                   const std::vector<std::string> &parameterNames,
                                   const std::vector<std::string> &parameterValues) {
  std::string html = "\n<applet ";
  // Code base, alternative text and alignment are left out when empty; code, name and size are
  // written in any case.
  if (!codeBase.empty()) html += "codeBase = \"" + HtmlEscape(codeBase) + "\"\n";
  html += "  code = \"" + HtmlEscape(code) + "\"\n";
  html += "  name = \"" + HtmlEscape(name) + "\"\n";
  html += "  width = " + FragmentNumber(appletWidth) + "  height = " + FragmentNumber(appletHeight) + "\n";
  if (!alt.empty()) html += "  alt = \"" + HtmlEscape(alt) + "\"\n";
  if (!align.empty()) html += "  align = \"" + HtmlEscape(align) + "\"";
  html += ">\n";
  // The names decide how many parameters are written. With three names and two values the third
  // parameter gets an empty value; values beyond the last name are ignored.
  for (size_t i = 0; i < parameterNames.size(); ++i) {
    const std::string value = i < parameterValues.size() ? parameterValues[i] : "";
    html += "   <param name=\"" + HtmlEscape(parameterNames[i]) + "\" value=\"" + HtmlEscape(value) + "\">\n";
  }
  html += "</applet>\n";
  m_writer.AddItem(top, left, width, height, html, true, true, "", "");
}

void CHtmlFragments::AddActiveXItem(int32_t top, int32_t left, int32_t width, int32_t height,
                                    std::string_view classId, std::string_view codeBase, int32_t objectWidth,
                                    int32_t objectHeight, std::string_view alt, std::string_view name,
                                    const std::vector<std::string> &parameterNames,
                                    const std::vector<std::string> &parameterValues) {
  std::string html = "\n<OBJECT ID = " + HtmlEscape(name) + "\n";
  html += "  CLASSID=\"" + HtmlEscape(classId) + "\"\n";
  if (!codeBase.empty()) html += "  CODEBASE=\"" + HtmlEscape(codeBase) + "\"\n";
  html += "  HEIGHT = " + FragmentNumber(objectHeight) + "  width = " + FragmentNumber(objectWidth) + ">\n";
  if (!alt.empty()) html += "  alt = \"" + HtmlEscape(alt) + "\"\n";
  // Names and values are paired as for applets: a missing value is written as empty, a surplus one
  // is dropped.
  for (size_t i = 0; i < parameterNames.size(); ++i) {
    const std::string value = i < parameterValues.size() ? parameterValues[i] : "";
    html += "   <param name=\"" + HtmlEscape(parameterNames[i]) + "\" value=\"" + HtmlEscape(value) + "\">\n";
  }
  html += "</OBJECT>\n";
  m_writer.AddItem(top, left, width, height, html, true, true, "", "");
}

void CHtmlFragments::AddCheckBoxItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                                     std::string_view label, bool checked, int32_t style, uint32_t color,
                                     std::string_view eventAttribute, std::string_view script) {
  // Without a value attribute the browser posts "name=on" for a ticked box and nothing at all for
  // an unticked one. The server therefore learns of an unticked box only by the missing entry.
  FileCell(top, left, width, height,
           "<input type = \"checkbox\" name=\"" + HtmlEscape(name) + "\"" + (checked ? "checked" : "") +
               Attribute(eventAttribute) + ">" + FragmentLabel(label, style, color) + Script(script));
}

void CHtmlFragments::AddRadioItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                                  std::string_view label, bool checked, int32_t style, uint32_t color,
                                  std::string_view group,
                                  std::string_view eventAttribute, std::string_view script) {
  // Buttons of one group share the element name, which makes the browser keep just one of them on.
  // The control's own name travels as the value: group "3" with button "Fast" posts "Radio3=Fast".
  FileCell(top, left, width, height,
           "<input type = \"radio\" name=\"Radio" + HtmlEscape(group) + "\" value=\"" + HtmlEscape(name) + "\"" +
               (checked ? "checked" : "") + Attribute(eventAttribute) + ">" + FragmentLabel(label, style, color) +
               Script(script));
}

void CHtmlFragments::AddRuleItem(int32_t top, int32_t left, int32_t width, int32_t size) {
  // The layout height is always one row; the size sets only the thickness of the line.
  FileCell(top, left, width, 1, "<HR SIZE=" + FragmentNumber(size) + ">");
}

// The width in columns depends on the browser: 40 columns become 40 * 16 / 10 = 64 for MSIE and 38
// for others. The multiplication comes first so that the division cuts off only the final
// fraction.
void CHtmlFragments::AddTextAreaItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                                     std::string_view value, int32_t rows, int32_t cols,
                                     std::string_view eventAttribute, std::string_view script) {
  // Factors as whole tenths and hundredths: a double factor can land just
  // under a whole number (100 x 1.43 gives 142.99...).
  const int32_t columns = IsMsie() ? cols * 16 / 10 : cols - 2;
  // The value stands between the tags here, not in an attribute. Escaping keeps a "</TEXTAREA>" in
  // the data from ending the field early.
  FileCell(top, left, width, height,
           "<TEXTAREA wrap=logical name=\"" + HtmlEscape(name) + "\" ROWS=" + FragmentNumber(rows) +
               " COLS=" + FragmentNumber(columns) + Attribute(eventAttribute) + ">" + HtmlEscape(value) +
               "</TEXTAREA>" + Script(script));
}

void CHtmlFragments::AddPushButtonItem(int32_t top, int32_t left, int32_t width, int32_t height,
                                       std::string_view name, std::string_view caption,
                                       std::string_view eventAttribute, std::string_view script) {
  // A button whose client handler the browser does not get must still do
  // something: it submits, and its caption finds it on the server.
  const std::string attribute = Attribute(eventAttribute);
  // The attribute is empty both when the button has no client handler and when the browser is not
  // given one; either way it submits. All such buttons share the name "pushbutton", so the server
  // tells them apart by the posted caption, and two with the same caption post the same entry.
  std::string html = attribute.empty() ? "<input type=\"submit\" name=\"pushbutton\""
                                       : "<input type=\"button\" name=\"" + HtmlEscape(name) + "\"";
  // The caption is both what the user sees and what a submit button posts. The browser turns the
  // entities back, so the server receives the caption as it was before escaping.
  html += " value=\"" + HtmlEscape(caption) + "\"" + attribute + ">" + Script(script);
  FileCell(top, left, width, height, html);
}

void CHtmlFragments::AddResetItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                                  std::string_view caption) {
  // The browser handles this button alone: it puts the fields back to the values the page came
  // with and posts nothing.
  FileCell(top, left, width, height,
           "<input type=\"reset\" name=\"" + HtmlEscape(name) + "\" value=\"" + HtmlEscape(caption) + "\">");
}

void CHtmlFragments::AddHiddenItem(int32_t top, int32_t left, std::string_view name, std::string_view value) {
  // The element shows nothing, so the size of 10 by 1 is nominal. It is the only item filed with
  // the second flag off.
  m_writer.AddItem(top, left, 10, 1,
                   "<input type=\"hidden\" name=\"" + HtmlEscape(name) + "\" value=\"" + HtmlEscape(value) + "\">",
                   false, false, "", "");
}

void CHtmlFragments::AddImageItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                                  std::string_view clickScript, std::string_view extraText, bool imageButton,
                                  ISupports *imageObject, int32_t imageParameter) {
  // The handle first: without an image side nothing is filed.
  const int32_t handle = GetHtmlImages().ImageHandle(imageObject);
  // An image button submits the form by itself, so a click script is used only for a plain image,
  // which it turns into a link.
  const bool link = !imageButton && !clickScript.empty();
  std::string html;
  if (imageButton)
    html = "<INPUT TYPE=\"IMAGE\" NAME=\"" + HtmlEscape(name) + "\" SRC = \"";
  else
    html = std::string(link ? "<a href=\"javascript:" + std::string(clickScript) + "\">" : "") + "<IMG SRC = \"";
  // The address names the image for a later request: name, counter, parameter, session and handle.
  // Name "Logo", counter 7 and parameter 2 give "op=iLogo+7+2". As the counter moves on with each
  // image, the same picture gets a new address on the next page and the browser does not take an
  // old copy from its cache.
  html += "velmosrv.vqx?op=i" + HtmlEscape(name) + "+" + FragmentNumber(fragmentImageCounter++) + "+" +
          FragmentNumber(imageParameter) + "&sessionID=" + SessionNumber(m_writer.Session().sessionId) + "&" +
          FragmentNumber(handle);
  html += "\" border=0>";
  if (link) html += "</a>";
  if (!IsMsie()) html += std::string(extraText);
  FileCell(top, left, width, height, html);
}

void CHtmlFragments::AddSelectItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                                   std::string_view value, const std::vector<std::string> &options,
                                   std::string_view eventAttribute, std::string_view script) {
  // Without a size attribute the browser shows a drop-down list. If no option equals the value,
  // none is marked and the browser shows the first.
  FileCell(top, left, width, height,
           "<select name=\"" + HtmlEscape(name) + "\"" + Attribute(eventAttribute) + ">" +
               FragmentOptions(value, options, "") + "</select>" + Script(script));
}

void CHtmlFragments::AddListBoxItem(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view name,
                                    std::string_view value, const std::vector<std::string> &options, int32_t size,
                                    bool multiple, std::string_view eventAttribute, std::string_view script) {
  // The visible rows are scaled by browser in whole hundredths: size 10 gives 1820 / 100 = 18 rows
  // for MSIE and 1430 / 100 = 14 for others. Dividing first would reduce either factor to 1.
  const int32_t rows = size * (IsMsie() ? 182 : 143) / 100;
  // MULTIPLE lets the user pick several rows, but the page starts with only those marked that
  // equal the single value.
  FileCell(top, left, width, height,
           "<select name=\"" + HtmlEscape(name) + "\" size= " + FragmentNumber(rows) + (multiple ? " MULTIPLE" : "") +
               Attribute(eventAttribute) + ">\n" + FragmentOptions(value, options, "\n") + "</select>" +
               Script(script));
}

// Both strings are appended to, not replaced, so a caller can collect several events of one
// control by passing the same pair again. The browser plays no part here; Attribute and Script
// decide later whether the result is written.
void CHtmlFragments::GetEventAttribute(ISupports *object, int32_t eventNumber, std::string &attribute,
                                       std::string &script, std::string_view elementName) {
  std::string handler;
  int kind = kHandlerIsFunction;
  // An object without a handler for this event leaves both strings as they were.
  if (!GetEventHandlerName(object, eventNumber, handler, kind)) return;
  attribute += std::string(" ") + EventRecordOf(eventNumber).name + "=\"";
  // A handler that is a function is called as a method of the element, so that "this" inside it is
  // the control. Any other handler is code and goes into the attribute as it stands.
  attribute += kind == kHandlerIsFunction ? "this." + handler + "()" : handler;
  attribute += "\"";
  // Inline code needs no binding; only a function has to be attached to the element first.
  if (kind != kHandlerIsFunction) return;
  // Makes the function a member of the element, which the call in the attribute relies on. Element
  // "Amount" with handler "Check" gives "document.forms[0].Amount.Check=Check". This works only if
  // the control lies in the page's first form, its element name matches and can stand in a script
  // as an identifier, and the function is already defined.
  script += " <script = javascript> document.forms[0]." + std::string(elementName) + "." + handler + "=" + handler +
            "</script>";
}
