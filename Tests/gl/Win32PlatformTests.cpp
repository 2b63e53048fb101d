// placeholder
#include "VeskTestSupport.h"
TEST(Win32Platform, Placeholder) { SUCCEED(); }
