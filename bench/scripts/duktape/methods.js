function Counter() { this.x = 0; }
Counter.prototype.bar = function (i) { return i + 1; };
var o = new Counter();
var s = 0;
for (var i = 0; i < 3000000; i++) s = o.bar(s);
print(s);
