a = new Array()
for (i = 0; i < 1000000; i++) a.add(i % 1000)
s = 0
for (i = 0; i < 1000000; i++) s = s + a[i]
? s
