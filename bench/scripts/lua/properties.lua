local o = { x = 0 }
for i = 0, 4999999 do o.x = o.x + 1 end
print(o.x)
