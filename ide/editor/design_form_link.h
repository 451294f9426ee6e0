// The form designer's side of a code-editor view that shows a design form's
// source: the open design forms by file name, each writing its source on
// request and telling its subscribers when it changed or closes. The
// designer installs it when it starts; until then no view binds to a form,
// and a form's file opens as the text on disk.
#pragma once

#include <functional>
#include <string>

namespace editor {

// The change flags a design form reports.
constexpr int kDesignFormChanged = 1;
constexpr int kDesignFormClosing = 2;

class IDesignFormSource {
 public:
  virtual ~IDesignFormSource() = default;
  // The form's script source as the form source writer makes it; false
  // when it cannot be written.
  virtual bool WriteSource(std::string &source) = 0;
  // The callback runs with the change flags until Unsubscribe(owner).
  virtual void Subscribe(const void *owner, std::function<void(int flags)> callback) = 0;
  virtual void Unsubscribe(const void *owner) = 0;
};

class IDesignForms {
 public:
  virtual ~IDesignForms() = default;
  // The open design form that is not closing and whose file name is
  // exactly `fileName`, else null.
  virtual IDesignFormSource *FindDesignForm(const char *fileName) = 0;
};

// Null uninstalls; null answered while no designer is installed.
void SetDesignForms(IDesignForms *forms);
IDesignForms *DesignForms();

}  // namespace editor
