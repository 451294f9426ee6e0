total = 0
for (i = 0; i < 1000000; i++) {
   t = "n" + i
   total = total + t.length
}
? total
