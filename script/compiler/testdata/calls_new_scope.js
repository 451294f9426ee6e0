f()
f(x, x + 1, o.p, a[1], "s")
o.m(1)
r = o.m(a)(b)
x = new Form()
x = new Rect(1, y)
super::init(1)
Base::show()
r = class::count
