local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({ x = 0 }, Counter) end
function Counter:bar(i) return i + 1 end
local o = Counter.new()
local s = 0
for i = 0, 2999999 do s = o:bar(s) end
print(s)
