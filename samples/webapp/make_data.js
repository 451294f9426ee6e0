// Makes the sample's tables in the current folder where they are missing:
// customer.dbf with a few customers and staff.dbf, through local SQL on the
// default database. The sample's security helper then protects staff.dbf.
d = _sys.databases[0]
f = new File()
if (!f.exists("customer.dbf")) {
   d.executeSQL('CREATE TABLE "customer.dbf" (CUSTNO NUMERIC(4,0), NAME CHAR(30), CITY CHAR(20), STATE CHAR(2), ACTIVE BOOLEAN)')
   d.executeSQL("INSERT INTO customer VALUES (1, 'Ada Lindqvist', 'Portland', 'OR', 1)")
   d.executeSQL("INSERT INTO customer VALUES (2, 'Brook Hale', 'Austin', 'TX', 0)")
   d.executeSQL("INSERT INTO customer VALUES (3, 'Cyd Moreno', 'Seattle', 'WA', 1)")
   d.executeSQL("INSERT INTO customer VALUES (4, 'Dana Okafor', 'Albany', 'NY', 1)")
   d.executeSQL("INSERT INTO customer VALUES (5, 'Eli Varga', 'Fresno', 'CA', 0)")
}
if (!f.exists("staff.dbf")) {
   d.executeSQL('CREATE TABLE "staff.dbf" (NAME CHAR(20), JOB CHAR(20), SALARY NUMERIC(8,0))')
   d.executeSQL("INSERT INTO staff VALUES ('Ann Berg', 'Accounts', 4100)")
   d.executeSQL("INSERT INTO staff VALUES ('Bob Carver', 'Warehouse', 3600)")
   d.executeSQL("INSERT INTO staff VALUES ('Cleo Dunn', 'Sales', 3900)")
}
