#ifdef X
a = 1;
