#include "VeskGLRenderSystem.h"

// Binding and unbinding of GPU programs and their parameters; the draw path and the
// context switches reach bound programs through GLGpuProgram.

namespace Vesk {

}
