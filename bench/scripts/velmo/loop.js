s = 0
for (i = 0; i < 10000000; i++) s = s + i % 7
? s
