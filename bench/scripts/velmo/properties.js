class Counter {
   this.x = 0
}
o = new Counter()
for (i = 0; i < 5000000; i++) o.x = o.x + 1
? o.x
