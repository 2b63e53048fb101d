#define A A+1
#define F(x, y) (x) + (y)
#define G(f) f(1, 2)
#define EMPTY
#define CALL(m, a) m(a, a)
int a = A;
int b = F(max(1, 2), F(3, 4));
int c = G(F) EMPTY;
int d = CALL(F, (1, 2));
int e = F(/* c */ 1
          , 2);
#define LONG 1 + \
    2
#if A == 1 && LONG == 3 && defined(F) && !defined(EMPTY2)
ok
#endif
#if 0
#define A 2
#if 1/0
#endif
#else
#endif
