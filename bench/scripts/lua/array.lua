local a = {}
for i = 0, 999999 do a[#a + 1] = i % 1000 end
local s = 0
for i = 1, 1000000 do s = s + a[i] end
print(s)
