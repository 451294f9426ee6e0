#define 9lives 1
