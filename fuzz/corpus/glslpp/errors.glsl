#if 1 +
#endif
#else
#define 1
#undef
#ifdef
#if defined X
#if (1
#if 1/0
#define F(x) x
F(1, 2)
F(1
