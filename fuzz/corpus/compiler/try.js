try {
  risky()
} catch (Exception e) {
  ? e.message
} catch (UserException u) {
  handled = true
} finally {
  cleanup()
}
try {
  x = 1
} finally {
  x = 2
}
while (busy) {
  try {
    if (a) break
    if (b) continue
    step()
  } catch (Exception e) {
    break
  }
}
try {
  for (i = 0; i < 2; i++) {
    if (i) break
  }
} catch (Exception e) {
}
function f() {
  try {
    return 1
  } finally {
    ? "done"
  }
}
throw new Exception()
