#include "VeskTestSupport.h"
TEST(GLTexture, Placeholder) {}
