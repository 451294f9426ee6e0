r = a || b && c | d ^ e & f == g < h << i + j * k
r = a * b / c % d - e + f >> g >>> h <= i >= j > k != l
r = -a + !b - ~c
r = ++a + --b + c++ - d--
r = a ? b : c ? d : e
a = b = c = 1
a += 1, b -= 2, c *= 3
a /= 4; a %= 5; a <<= 6; a >>= 7; a >>>= 8; a &= 9; a |= 10; a ^= 11
r = (a + b) * (c - d)
r = "abc".length
r = o.p.q[1, 2].r
o.p[i] = o.q
x = null
