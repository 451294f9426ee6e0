a = 1;
#endif
