#ifndef VESK_IMAGE_FIXTURES_H
#define VESK_IMAGE_FIXTURES_H

// The files of Tests/data/images, compiled into the test program.

#include "VeskTestMedia.h"

#include <string>

namespace VeskTest {

/// The bytes of one fixture by file name; throws for a name that is not there.
const Bytes& imageFixture(const std::string& name);

}

#endif
