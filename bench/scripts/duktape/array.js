var a = [];
for (var i = 0; i < 1000000; i++) a.push(i % 1000);
var s = 0;
for (var i = 0; i < 1000000; i++) s = s + a[i];
print(s);
