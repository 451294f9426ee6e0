// What the `_sys` objects open of the designer and of the data-access floor:
// design mode, quick forms on a table or query, the table designer, the
// table-security administration and the external query designer. The floors
// that carry them install their services; until then design mode is off and
// each of the others fails with a run-time error, so a script is told that
// this program cannot do it rather than seeing nothing happen.
#pragma once

#include <string>

class IDesignerServices {
 public:
  virtual ~IDesignerServices() = default;
  // Whether the form and table designers can open.
  virtual bool DesignModeAvailable() = 0;
  // Builds a temporary form for the table (tableFlag 1) or query (0) and
  // runs it.
  virtual void CreateQuickForm(const std::string &name, int expertOption, int tableFlag) = 0;
  // Opens the table designer on the table named (empty: the current
  // database), which it reads by the rules of the table type (1 Koral, 2
  // Paradox) with talk off; mode 0 designs, 1 runs the table expert with
  // its option.
  virtual void OpenTableDesigner(const std::string &name, int tableType, int mode, bool expertOption) = 0;
  // The administrator's logon and, when it is confirmed, the security
  // dialog for users, groups and table rights.
  virtual void RunTableSecurity() = 0;
};

// The services in force: the installed ones, else those of a program
// without a designer (design mode off; the others raise 197).
IDesignerServices &DesignerServices();
// Those of a program without a designer, for a composed set of services to
// answer the parts no floor carries yet.
IDesignerServices &AbsentDesignerServices();
// Installs the services until they are replaced (null: none); the caller
// keeps them alive. Returns the ones installed before.
IDesignerServices *SetDesignerServices(IDesignerServices *services);

// The external query designer on the current database, starting from the
// query file named; the data-access floor installs it. Without it error
// 305 (the designer's library cannot be loaded).
using QueryDesignerRunner = void (*)(std::string &fileName);
void SetQueryDesignerRunner(QueryDesignerRunner runner);
void DesignQueryFile(std::string &fileName);
