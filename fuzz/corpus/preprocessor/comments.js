a = 1; // a comment
b = "// not a comment"; c = '/* nor this */';
d = 2 /* inline */ + 3 /* two */;
e = 4 /* a comment
that runs over
three lines */ + 5;
f = 6;
g = "escaped \" quote // still a string";
/* whole line */
h = 7;
