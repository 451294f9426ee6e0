use customer alias c exclusive index a, b order tag uname
USE (name) IN 2; sele 2; close all databases
set talk off; set decimals to 4
set filter to state = "CA" && amount > 1
use = 3; use.x = 1; use(1); select[1] = 2
