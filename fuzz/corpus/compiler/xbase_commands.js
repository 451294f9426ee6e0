use customer alias c exclusive index a, b order tag uname of cust.mdx
USE (name) IN 2; sele 2; close all databases
set talk off; set decimals to 4; set date to british
set filter to state = "CA" && amount > 1
set alternate to log.txt additive; set alternate on
function f(use) { var select; select; return use }
use = 3; use.x = 1; use(1); select[1] = 2
