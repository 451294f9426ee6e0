a = 1;
#line 100
b = 2;
c = 3;
