total = 0
function add(a, b) {
 return a + b
}
class Counter {
 this.count = 0
 function step() {
  this.count = add(this.count, 1)
  return this.count
 }
}
c = new Counter()
total = c.step() + add(total, 2)
