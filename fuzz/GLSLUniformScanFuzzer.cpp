// Fuzzes what the GLSL programs read from shader text besides the preprocessor: the
// uniform scanner (plain types, arrays, structures), where geometry layouts go, and the
// "preprocessor_defines" texts. The input is the shader text (also read as a defines text).
//
// Beyond the sanitizers it checks what must hold for every input: every definition lies
// inside the buffer sizes the scanner reports, and a layout position is the start of a line.

#include "programs/glsl/VeskGLSLLinkProgramManager.h"
#include "programs/glsl/VeskGLSLProgram.h"
#include "VeskLogManager.h"

#include <cstdint>
#include <cstdlib>

using namespace Vesk;

namespace {

struct Logs
{
    LogManager manager;
    Logs() { manager.createLog("fuzz", true, false, true); }
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Logs logs;
    const String text(reinterpret_cast<const char*>(data), size);

    GpuNamedConstants defs;
    GLSLLinkProgramManager::extractConstantDefs(text, defs, "fuzz");
    for (const auto& entry : defs.map)
    {
        const GpuConstantDefinition& d = entry.second;
        const size_t end = d.physicalIndex + d.elementSize * d.arraySize;
        if (end > (d.isFloat() ? defs.floatBufferSize : defs.intBufferSize))
            std::abort();
    }

    const size_t pos = geometryLayoutInsertPosition(text);
    if (pos != String::npos && (pos > text.size() || (pos > 0 && text[pos - 1] != '\n')))
        std::abort();

    size_t names = 0;
    forEachPreprocessorDefine(text, [&names](const String& name, const String*) {
        if (name.empty())
            std::abort();
        ++names;
    });
    return names > size ? 1 : 0;
}
