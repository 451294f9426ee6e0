b = {|x| x * 2}
c = {|| a + 1}
d = {; x = 1; y = 2}
e = {|a, b| a + f(b)}
arr = {1, "two", 3.5}
nested = {{1, 2}, {3}}
