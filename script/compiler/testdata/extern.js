extern int GetTickCount(void) "kernel32.dll"
extern pascal long MessageBeep(unsigned int) from "user32.dll"
extern void* Alloc(int, char *, long double, ...) "mylib.so"
extern double Compute(double, boolean*) "Real" from "math.so"
extern unsigned short Count()
