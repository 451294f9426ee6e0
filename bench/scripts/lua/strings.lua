local total = 0
for i = 0, 999999 do
  local t = "n" .. i
  total = total + #t
end
print(total)
