/* Sets nested, and also seen if the includer defined LOCAL. */
nested = "from nested.h";
#ifdef LOCAL
seen = LOCAL;
#endif
