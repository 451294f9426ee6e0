#define MAX 10
#define NAME Velmora
#if MAX >= 9.5
a = "10 >= 9.5";
#endif
#if MAX = 10.00000001
b = "equal within 1e-7";
#endif
#if MAX == 10.000001
c = "not equal";
#else
c = "10.000001 differs";
#endif
#if MAX <> 11
d = "10 <> 11";
#endif
#if MAX < 9
e = "wrong";
#endif
#if NAME = velmora
f = "texts compare without case";
#endif
#if NAME > Alpha
g = "Velmora > Alpha";
#endif
#if MISSING = 0
h = "wrong";
#else
h = "a missing macro gives false";
#endif
#if MAX <= 10
i = "10 <= 10";
#endif
