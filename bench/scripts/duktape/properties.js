var o = { x: 0 };
for (var i = 0; i < 5000000; i++) o.x = o.x + 1;
print(o.x);
