function add(a, b) {
  return a + b
}
function noReturn(x) {
  total = x
}
function ends(x) {
  if (x) return 1
}
x = 1
function add2(x) {
  return add(x, x)
}
