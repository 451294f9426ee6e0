// The Java applet (script class "JavaApplet") and the ActiveX object
// ("ActiveX"): controls that exist for served pages, where each files its
// element with its code or class id, its code base, alternative text and the
// parameters of its `params` AssocArray. On a form they are an image
// showing a placeholder picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "forms/image_control.h"
#include "foundation/var.h"

class COrvikJavaApplet : public COrvikImage {
 public:
  COrvikJavaApplet(IControlContainer *container, int16_t nameId);
  ~COrvikJavaApplet() override;

  ISupports *NewScriptFace();
  void *GetInterface(int id) override;

  // For the ActiveX object the code is its class id.
  const char *Code(const char *value, int set) { return Keep(m_code, value, set); }
  const char *CodeBase(const char *value, int set) { return Keep(m_codeBase, value, set); }
  const char *Alt(const char *value, int set) { return Keep(m_alt, value, set); }
  const char *Align(const char *value, int set) { return Keep(m_align, value, set); }
  // The AssocArray of the parameters, not counted.
  ISupports *Params();
  // The parameters' names and values as texts, in the AssocArray's key
  // order, until a key that is no string.
  void CollectParameters(std::vector<std::string> &names, std::vector<std::string> &values);

  void RenderHtml(const RECT &rect) override;

 protected:
  // The applet's and the ActiveX object's placeholder bitmap.
  void ShowPlaceholder(int bitmap);
  // The element's size: the width and height in form units, in pixels.
  void ElementSize(int32_t &width, int32_t &height);

 private:
  static const char *Keep(std::string &field, const char *value, int set) {
    if (set) field = value ? value : "";
    return field.c_str();
  }

  std::string m_code;
  std::string m_codeBase;
  std::string m_align = "top";
  std::string m_alt;
  CVar m_params{};
};

class COrvikActiveX final : public COrvikJavaApplet {
 public:
  COrvikActiveX(IControlContainer *container, int16_t nameId);

  ISupports *NewActiveXFace();
  void RenderHtml(const RECT &rect) override;
};

// The script constructors: new JavaApplet(form [, name]), new ActiveX(form
// [, name]).
ISupports *NewJavaApplet(int32_t count, ...);
ISupports *NewActiveX(int32_t count, ...);
