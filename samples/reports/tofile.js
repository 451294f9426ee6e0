// Renders the customers report into customers.htm in the current folder.
r = new CustomersReport()
r.output = 5
r.outputFilename = "customers"
? r.render()
#include "customers_report.h"
