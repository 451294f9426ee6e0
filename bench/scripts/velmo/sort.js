a = new Array()
x = 42
for (i = 0; i < 200000; i++) {
   x = (x * 16807) % 2147483647
   a.add(x)
}
a.sort()
? a[0], a[199999]
