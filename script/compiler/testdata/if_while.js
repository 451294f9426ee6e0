x = 1
if (x > 0) y = 1
if (x == 1) {
  y = 2
} else if (x != 2) {
  y = 3
} else
  y = 4
while (x < 10) {
  x++
  if (x == 5) continue
  if (x == 8) break
}
