// What a running form asks of the table dialogs, which live on a floor
// above it: find and replace from a starting field, deleting records,
// sorting, counting and calculating over the rowset the form shows. That
// floor installs them at start-up; while none is installed each call fails
// with the run-time error of a missing service.
#pragma once

#include <string>
#include <vector>

class ISupports;

class IFormTableDialogs {
 public:
  virtual ~IFormTableDialogs() = default;
  virtual void Find(ISupports *rowset, ISupports *startField) = 0;
  virtual void Replace(ISupports *rowset, ISupports *startField) = 0;
  // The query is a scratch one the dialog may run its work through.
  virtual void DeleteRecords(ISupports *rowset, ISupports *query) = 0;
  virtual void Sort(ISupports *rowset) = 0;
  // The delete, recall or count dialog; on OK (true) the query's rowset
  // holds the counts in its fields.
  virtual bool Count(ISupports *rowset, ISupports *query) = 0;
  // The calculation dialog; on OK (true) the query's rowset holds the
  // results in its fields, named in `fieldNames`.
  virtual bool Calculate(ISupports *rowset, ISupports *query, std::vector<std::string> &fieldNames) = 0;
  virtual void ShowCalculationResults(const std::vector<std::string> &fieldNames,
                                      const std::vector<std::string> &values) = 0;
};

// The installed dialogs, else ones that fail with the missing-service
// error.
IFormTableDialogs &FormTableDialogs();
// Installs until replaced (null: none); the caller keeps them alive.
// Returns the one installed before.
IFormTableDialogs *SetFormTableDialogs(IFormTableDialogs *dialogs);
