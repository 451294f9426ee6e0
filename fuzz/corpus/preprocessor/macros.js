#define MAX 10
#define SQ(x) x*x
#define SUM(a, b) (a + b)
#define GREETING "MAX stays in strings"
#define LOG console.log
#define TWICE(v) (v) + (v)
#define FIRST SECOND + 1
#define SECOND 2
var limit = MAX;
var square = SQ(a+1);
var sum = SUM(f(1, 2), [3, 4]);
var text = GREETING + 'MAX';
LOG("MAX is", MAX);
var twice = TWICE(SUM(1,2));
var chain = FIRST;
var max_value = MAXIMUM + MAX_;
* MAX is not expanded on a line that starts with a star
SQ
#define MAX 10
#undef SQ
#undef NOT_DEFINED
var square2 = SQ(2);
var predefined = __velmora__;
