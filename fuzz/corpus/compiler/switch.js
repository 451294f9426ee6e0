switch (n) {
default:
  r = "other"
case 1:
  r = "one"
  break
case 0x10:
case limit + 1:
  r = "big"
}
switch (m) {
case 2:
  m = 0
}
