// vesk-ps1x FILE: translates a PS 1.1-1.4 pixel shader the way the GL render system
// does for GL_ATI_fragment_shader and prints the machine instructions, one per
// line; or the line at which translation stopped. No GL is needed.
//
// Exit status: 0 translated, 1 not translated, 2 usage or file error.

#include "programs/atifs/ps_1_4.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")
    {
        std::cerr << "usage: vesk-ps1x FILE\n"
                     "Translates a PS 1.1-1.4 pixel shader into GL_ATI_fragment_shader instructions\n"
                     "and prints them one per line: section, operation, destination, sources.\n"
                     "Names are the ATI fragment shader's: rN GL_REG_N_ATI (a 1.1-1.3 program's tN\n"
                     "is rN, its r0 and r1 are r4 and r5), tN texture coordinate set N, cN a\n"
                     "constant, v0 and v1 the primary and secondary colours.\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::cerr << "vesk-ps1x: cannot open " << argv[1] << "\n";
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::string source = text.str();

    PS_1_4 translator;
    if (!translator.compile(source))
    {
        char message[80];
        std::snprintf(message, sizeof message, "error on line %d in pixel shader source", translator.getCurrentLine());
        std::cerr << argv[1] << ": " << message << "\n";
        return 1;
    }
    for (const std::string& line : translator.getMachineInstListing())
        std::cout << line << "\n";
    return 0;
}
