// Makes customers.dbf in the current folder where it is missing: customers
// in four states with their balances, for the customers report.
d = _sys.databases[0]
f = new File()
if (!f.exists("customers.dbf")) {
   d.executeSQL('CREATE TABLE "customers.dbf" (CUSTNO NUMERIC(4,0), NAME CHAR(24), CITY CHAR(16), STATE CHAR(2), BALANCE NUMERIC(9,2))')
   d.executeSQL("INSERT INTO customers VALUES (1, 'Ada Lindqvist', 'Portland', 'OR', 1250.00)")
   d.executeSQL("INSERT INTO customers VALUES (2, 'Brook Hale', 'Austin', 'TX', 310.50)")
   d.executeSQL("INSERT INTO customers VALUES (3, 'Cyd Moreno', 'Seattle', 'WA', 88.25)")
   d.executeSQL("INSERT INTO customers VALUES (4, 'Dana Okafor', 'Eugene', 'OR', 2045.10)")
   d.executeSQL("INSERT INTO customers VALUES (5, 'Eli Varga', 'Dallas', 'TX', 0.00)")
   d.executeSQL("INSERT INTO customers VALUES (6, 'Fay Burke', 'Spokane', 'WA', 760.00)")
   d.executeSQL("INSERT INTO customers VALUES (7, 'Gus Ortega', 'Salem', 'OR', 415.75)")
   d.executeSQL("INSERT INTO customers VALUES (8, 'Hana Ito', 'Houston', 'TX', 1999.99)")
   d.executeSQL("INSERT INTO customers VALUES (9, 'Ivo Petrov', 'Fresno', 'CA', 120.00)")
   d.executeSQL("INSERT INTO customers VALUES (10, 'Jo Meyer', 'Oakland', 'CA', 935.40)")
   d.executeSQL("INSERT INTO customers VALUES (11, 'Kit Moss', 'Tacoma', 'WA', 52.00)")
   d.executeSQL("INSERT INTO customers VALUES (12, 'Lee Amara', 'San Jose', 'CA', 3010.00)")
}
