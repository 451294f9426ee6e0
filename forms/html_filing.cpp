// The installed page writer's filing and image sides, and the ones that
// answer while the server floor has installed none.
#include "forms/html_filing.h"

#include "foundation/missing_service.h"

namespace {

// Stands in while no page writer is installed, so callers of GetHtmlFiling need no null check:
// every call ends in the same missing-service error and nothing is filed. A method added to IHTML
// needs an override here too, failing in the same way.
class MissingHtmlFiling : public IHTML {
 public:
  void IgnoreText(std::string_view) override { Fail(); }
  void AddTextItem(int32_t, int32_t, int32_t, int32_t, std::string_view, int32_t, uint32_t) override { Fail(); }
  void AddEntryFieldItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, int32_t, int32_t,
                         bool, std::string_view, std::string_view) override {
    Fail();
  }
  void AddPasswordItem(int32_t, int32_t, int32_t, int32_t, std::string_view, int32_t, int32_t) override { Fail(); }
  void AddAppletItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, int32_t, int32_t,
                     std::string_view, std::string_view, std::string_view, const std::vector<std::string> &,
                     const std::vector<std::string> &) override {
    Fail();
  }
  void AddActiveXItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, int32_t, int32_t,
                      std::string_view, std::string_view, const std::vector<std::string> &,
                      const std::vector<std::string> &) override {
    Fail();
  }
  void AddCheckBoxItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, bool, int32_t,
                       uint32_t, std::string_view, std::string_view) override {
    Fail();
  }
  void AddRadioItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, bool, int32_t, uint32_t,
                    std::string_view, std::string_view, std::string_view) override {
    Fail();
  }
  void AddRuleItem(int32_t, int32_t, int32_t, int32_t) override { Fail(); }
  void IgnoreItem() override { Fail(); }
  void AddTextAreaItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, int32_t, int32_t,
                       std::string_view, std::string_view) override {
    Fail();
  }
  void AddPushButtonItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, std::string_view,
                         std::string_view) override {
    Fail();
  }
  void AddResetItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view) override { Fail(); }
  void AddHiddenItem(int32_t, int32_t, std::string_view, std::string_view) override { Fail(); }
  void AddImageItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view, std::string_view, bool,
                    ISupports *, int32_t) override {
    Fail();
  }
  void AddSelectItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view,
                     const std::vector<std::string> &, std::string_view, std::string_view) override {
    Fail();
  }
  void AddListBoxItem(int32_t, int32_t, int32_t, int32_t, std::string_view, std::string_view,
                      const std::vector<std::string> &, int32_t, bool, std::string_view, std::string_view) override {
    Fail();
  }
  void IgnoreText2(int32_t, std::string_view) override { Fail(); }
  void IgnoreText3(std::string_view) override { Fail(); }
  // The two output strings are left untouched, since the call never returns to its caller.
  void GetEventAttribute(ISupports *, int32_t, std::string &, std::string &, std::string_view) override { Fail(); }
  // No value is returned, which is allowed only because Fail never comes back.
  bool IsMsie() override { Fail(); }

 private:
  // The noreturn promise holds as long as FailMissingService never returns. If it could, running
  // off the end here would be undefined behavior, and so would IsMsie without its result.
  [[noreturn]] static void Fail() { FailMissingService(kErrorServiceMissing); }
};

class MissingHtmlImages : public IHTMLImages {
 public:
  int32_t ImageHandle(ISupports *) override { FailMissingService(kErrorServiceMissing); }
  bool StreamImageFile(const char *) override { FailMissingService(kErrorServiceMissing); }
  void StreamImageField(const CVar &, int32_t) override { FailMissingService(kErrorServiceMissing); }
  void StreamImageFailure() override { FailMissingService(kErrorServiceMissing); }
};

MissingHtmlFiling missingHtmlFiling;
MissingHtmlImages missingHtmlImages;
// Null means that none is installed. The pointers don't own their objects: nothing here deletes
// them, so whoever installs a writer must keep it alive until it is replaced.
IHTML *htmlFilingInstalled = nullptr;
IHTMLImages *htmlImagesInstalled = nullptr;

}  // namespace

// The choice is made anew at each call. A caller that keeps the reference goes on using the old
// writer after SetHtmlFiling, so it should be fetched for each use.
IHTML &GetHtmlFiling() { return htmlFilingInstalled ? *htmlFilingInstalled : missingHtmlFiling; }

IHTMLImages &GetHtmlImages() { return htmlImagesInstalled ? *htmlImagesInstalled : missingHtmlImages; }

IHTML *SetHtmlFiling(IHTML *filing) {
  IHTML *previous = htmlFilingInstalled;
  htmlFilingInstalled = filing;
  return previous;
}

// Works as SetHtmlFiling does but on its own pointer: installing one side leaves the other as it
// was, so a server that provides both must set both.
IHTMLImages *SetHtmlImages(IHTMLImages *images) {
  IHTMLImages *previous = htmlImagesInstalled;
  htmlImagesInstalled = images;
  return previous;
}
