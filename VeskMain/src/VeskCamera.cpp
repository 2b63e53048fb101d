/*
 * Defines the camera's destructor out of line with an empty body.
 */
#include "VeskCamera.h"

namespace Vesk {

Camera::~Camera() {}

}
