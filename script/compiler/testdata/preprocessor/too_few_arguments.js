#define F(x, y) x + y
a = F(1);
