var a, b = 2, c = b * 3
with (form) {
  text = "x"
  value += 1
  show()
}
function g(x) {
  if (x) return
  return x * 2
}
function h() {
}
quit
clear
vlmdebug 1
? "a", 1, true
?
