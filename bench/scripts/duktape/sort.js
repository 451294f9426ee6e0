var a = [];
var x = 42;
for (var i = 0; i < 200000; i++) {
  x = (x * 16807) % 2147483647;
  a.push(x);
}
a.sort(function (p, q) { return p - q; });
print(a[0], a[199999]);
