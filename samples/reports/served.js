// Renders the customers report for the browser of the request being
// served, all its pages in one answer.
r = new CustomersReport()
r.render()
#include "customers_report.h"
