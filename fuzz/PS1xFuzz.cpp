// The PS 1.x translator on arbitrary text: every input compiles or fails with a
// line, never a crash, a hang or a read outside the text.

#include "programs/atifs/ps_1_4.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    PS_1_4 translator;
    if (translator.compile(text))
    {
        // What a successful translation holds must be readable whole.
        const size_t count = translator.getMachineInstCount();
        uint32_t sum = 0;
        for (size_t i = 0; i <= count; ++i)
            sum += translator.getMachineInst(i);
        (void)sum;
        translator.getMachineInstListing();
        // Shader definitions the GL would be given: constants come in fours.
        for (uint32_t phase = PS_1_4::ptPHASE1TEX; phase <= PS_1_4::ptPHASE2ALU; ++phase)
            if (translator.getSection(PS_1_4::PhaseType(phase)).size() > 4096)
                std::abort();
    }
    else
    {
        // The line reported lies within the text.
        size_t lines = 1;
        for (char c : text)
            lines += c == '\n' || c == '\r';
        if (translator.getCurrentLine() < 0 || size_t(translator.getCurrentLine()) > lines)
            std::abort();
    }
    return 0;
}
