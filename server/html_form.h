// What the request handler asks of a served form: to take the fields a
// browser posted with the pressed button, and to render itself as the page.
// Form windows answer it (interface IHTMLForm); reports do not.
#pragma once

#include <string>
#include <vector>

class IHTMLForm {
 public:
  // The posted entries ("name=value"), the pressed submit button's value.
  virtual void SubmitPostedData(const std::vector<std::string> &entries, const std::string &pressedButton) = 0;
  virtual void RenderHtmlPage() = 0;

 protected:
  ~IHTMLForm() = default;
};
