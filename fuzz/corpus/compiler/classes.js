class Point(px, py) extends Shape(px) {
  this.x = px
  this.y = py
  function move(dx) {
    this.x += dx
  }
  function show() {
    ? this.x, this.y
  }
}
class Empty {
}
class Plain custom {
  this.z = 0
}
class Loaded from "lib.prg" {
}
