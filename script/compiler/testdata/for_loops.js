for (i = 0; i < 3; i++) total += i
for (var j = 0, k = 1; j < k; j++, k--) {
  if (j) break
  continue
}
for (;;) {
  if (done()) break
}
for (; n;) n--
for (var p in obj) ? p
for (name in _sys.forms) count++
