// ARB program loading without a GL: the driver alone parses the assembly, so what the
// plug-in itself reads of outside text is the driver's error report held against the
// program source, and the program's string parameters. Input, by its first byte:
//   'e' POS_LO POS_HI ERROR_TEXT \0 SOURCE   a failed load: position (int16), text, source
//   'p' NAME \0 VALUE \0 NAME \0 VALUE ...   parameters set on a GL program, one by one
// Beyond "no crash", what the report and the parameters promise must hold.

#include "programs/VeskGLGpuProgram.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Vesk;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// The raw text of line n (1 = first) with its break removed but a carriage return kept.
std::string rawLine(const std::string& source, size_t n)
{
    size_t start = 0;
    for (size_t k = 1; k < n; ++k)
        start = source.find('\n', start) + 1;
    const size_t end = source.find('\n', start);
    return source.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool startsWithLineNumber(const std::string& text)
{
    return text.compare(0, 5, "line ") == 0 && text.size() > 5 && text[5] >= '0' && text[5] <= '9';
}

void failedLoad(const std::string& input)
{
    if (input.size() < 2)
        return;
    const GLint position = static_cast<int16_t>(static_cast<uint8_t>(input[0]) | static_cast<uint8_t>(input[1]) << 8);
    const std::string rest = input.substr(2);
    const size_t nul = rest.find('\0');
    const std::string error = rest.substr(0, nul);
    const std::string source = nul == std::string::npos ? std::string() : rest.substr(nul + 1);
    const size_t lines = static_cast<size_t>(std::count(source.begin(), source.end(), '\n')) + 1;

    const size_t line = programErrorLine(source, position, error);
    if (!startsWithLineNumber(error))
    {
        // Placed by the byte position alone: inside the source, or unknown.
        const bool inside = position >= 0 && static_cast<size_t>(position) <= source.size();
        check(inside ? line >= 1 && line <= lines : line == 0);
        if (inside)
            check(line == static_cast<size_t>(std::count(source.begin(), source.begin() + position, '\n')) + 1);
    }

    // A line's text is the raw line without its break or trailing carriage return.
    for (size_t n : {size_t(1), lines, line})
    {
        if (n < 1 || n > lines)
            continue;
        const std::string raw = rawLine(source, n);
        const std::string text = sourceLine(source, n);
        check(text.find('\n') == std::string::npos);
        check(text == raw || (text + "\r" == raw));
    }
    check(sourceLine(source, lines + 1).empty());

    // The report keeps the driver's text and quotes the offending line when it can.
    const String message = programLoadErrorMessage("fuzz", source, position, error);
    check(message.find(error) != std::string::npos);
    if (line >= 1 && line <= lines)
    {
        const std::string quoted = "source line " + std::to_string(line) + ": " + sourceLine(source, line);
        check(message.size() >= quoted.size() && message.compare(message.size() - quoted.size(), quoted.size(), quoted) == 0);
    }
}

// A GL program as the plug-in's factory makes one, minus the program name only a GL can give.
class FuzzProgram : public GLGpuProgram
{
public:
    FuzzProgram() : GLGpuProgram(0, "fuzz", 0, "fuzz") {}

protected:
    void loadFromSource() override {}
};

void parameters(const std::string& input)
{
    FuzzProgram program;
    size_t at = 0;
    while (at < input.size())
    {
        size_t nul = input.find('\0', at);
        const std::string name = input.substr(at, nul - at);
        at = nul == std::string::npos ? input.size() : nul + 1;
        nul = input.find('\0', at);
        const std::string value = at < input.size() ? input.substr(at, nul - at) : std::string();
        at = nul == std::string::npos ? input.size() : nul + 1;

        const bool known = program.getParamDictionary()->getParamCommand(name) != 0;
        check(program.setParameter(name, value) == known);
        if (!known)
            continue;
        const String read = program.getParameter(name);
        if (name == "type")
            check(read == (value == "vertex_program" || value == "geometry_program" ? value : "fragment_program"));
        else if (name == "syntax")
            check(read == value);
        else if (name == "includes_pose_animation")
            check(!read.empty() && read.find_first_not_of("0123456789") == std::string::npos &&
                  std::stoul(read) <= 0xFFFF);
        else
            check(read == "true" || read == "false");
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] == 'e')
        failedLoad(input);
    else if (data[0] == 'p')
        parameters(input);
    return 0;
}
