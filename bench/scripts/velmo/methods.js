class Counter {
   this.x = 0
   function bar(i) { return i + 1 }
}
o = new Counter()
s = 0
for (i = 0; i < 3000000; i++) s = o.bar(s)
? s
