#define F(x) x
a = F(1, 2;
