x = 1; ? x + 1
for (i = 0; i < 3; i++) ? i
b = {|v| v + 1}; ok = true; nothing = null
