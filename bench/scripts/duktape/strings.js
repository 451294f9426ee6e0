var total = 0;
for (var i = 0; i < 1000000; i++) {
  var t = "n" + i;
  total = total + t.length;
}
print(total);
