// A readable listing of the machine instructions, for people debugging a shader
// (the vesk-ps1x tool) and for tests that compare translations.

#include "programs/atifs/ps_1_4.h"

#include <charconv>
#include <cstdio>

namespace {

// Fallback used by the helpers below, so a word they don't recognise still shows its raw value
// instead of vanishing. The longest result, 0xffffffff, takes 11 bytes with its terminator and
// fits the buffer.
std::string hexWord(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", v);
    return buf;
}

// Names follow the GL values stored in the words, not the shader source. For a 1.1-1.3 shader,
// source register t0 therefore lists as r0, and source r0 as r4.
std::string argName(uint32_t arg)
{
    if (arg >= GL_REG_0_ATI && arg <= GL_REG_0_ATI + 31)
        return "r" + std::to_string(arg - GL_REG_0_ATI);
    if (arg >= GL_CON_0_ATI && arg <= GL_CON_0_ATI + 31)
        return "c" + std::to_string(arg - GL_CON_0_ATI);
    if (arg >= GL_TEXTURE0_ARB && arg <= GL_TEXTURE31_ARB)
        return "t" + std::to_string(arg - GL_TEXTURE0_ARB);
    switch (arg)
    {
    case GL_PRIMARY_COLOR_ARB: return "v0";
    case GL_SECONDARY_INTERPOLATOR_ATI: return "v1";
    case GL_ZERO: return "0";
    case GL_ONE: return "1";
    }
    return hexWord(arg);
}

std::string opName(uint32_t op)
{
    switch (op)
    {
    case GL_ADD_ATI: return "ADD";
    case GL_SUB_ATI: return "SUB";
    case GL_MUL_ATI: return "MUL";
    case GL_MAD_ATI: return "MAD";
    case GL_LERP_ATI: return "LERP";
    case GL_MOV_ATI: return "MOV";
    case GL_CND0_ATI: return "CND0";
    case GL_CND_ATI: return "CND";
    case GL_DOT3_ATI: return "DOT3";
    case GL_DOT4_ATI: return "DOT4";
    case GL_DOT2_ADD_ATI: return "DOT2_ADD";
    }
    return hexWord(op);
}

// Each set bit adds its own suffix, so GL_2X_BIT_ATI with GL_SATURATE_BIT_ATI gives "_x2_sat".
// Bits outside the known set are appended in hex.
std::string dstMods(uint32_t mod)
{
    std::string s;
    if (mod & GL_2X_BIT_ATI) s += "_x2";
    if (mod & GL_4X_BIT_ATI) s += "_x4";
    if (mod & GL_8X_BIT_ATI) s += "_x8";
    if (mod & GL_HALF_BIT_ATI) s += "_d2";
    if (mod & GL_QUARTER_BIT_ATI) s += "_d4";
    if (mod & GL_EIGHTH_BIT_ATI) s += "_d8";
    if (mod & GL_SATURATE_BIT_ATI) s += "_sat";
    const uint32_t known = GL_2X_BIT_ATI | GL_4X_BIT_ATI | GL_8X_BIT_ATI | GL_HALF_BIT_ATI | GL_QUARTER_BIT_ATI |
                           GL_EIGHTH_BIT_ATI | GL_SATURATE_BIT_ATI;
    if (mod & ~known) s += "_" + hexWord(mod & ~known);
    return s;
}

std::string colourMask(uint32_t mask)
{
    // GL_NONE means no mask is applied and all three colour channels are written, so no suffix is
    // printed.
    if (mask == GL_NONE)
        return "";
    std::string s = ".";
    if (mask & GL_RED_BIT_ATI) s += "r";
    if (mask & GL_GREEN_BIT_ATI) s += "g";
    if (mask & GL_BLUE_BIT_ATI) s += "b";
    if (mask & ~uint32_t(GL_RED_BIT_ATI | GL_GREEN_BIT_ATI | GL_BLUE_BIT_ATI)) s += "_" + hexWord(mask);
    return s;
}

// Source modifiers need their own decoding because GL reuses bit values between the two modifier
// sets: 0x2 is "_x4" on a destination but "1-" on a source.
std::string source(uint32_t arg, uint32_t rep, uint32_t mod)
{
    std::string s;
    if (mod & GL_NEGATE_BIT_ATI) s += "-";
    if (mod & GL_COMP_BIT_ATI) s += "1-";
    s += argName(arg);
    // Both bits must be tested together first; otherwise a _bx2 source would match the bias branch
    // and lose its doubling.
    if ((mod & (GL_BIAS_BIT_ATI | GL_2X_BIT_ATI)) == (GL_BIAS_BIT_ATI | GL_2X_BIT_ATI))
        s += "_bx2";
    else if (mod & GL_BIAS_BIT_ATI)
        s += "_bias";
    else if (mod & GL_2X_BIT_ATI)
        s += "_x2";
    const uint32_t known = GL_NEGATE_BIT_ATI | GL_COMP_BIT_ATI | GL_BIAS_BIT_ATI | GL_2X_BIT_ATI;
    if (mod & ~known) s += "_" + hexWord(mod & ~known);
    switch (rep)
    {
    case GL_NONE: break;
    case GL_RED: s += ".r"; break;
    case GL_GREEN: s += ".g"; break;
    case GL_BLUE: s += ".b"; break;
    case GL_ALPHA: s += ".a"; break;
    default: s += "." + hexWord(rep); break;
    }
    return s;
}

std::string swizzle(uint32_t sw)
{
    switch (sw)
    {
    case GL_SWIZZLE_STR_ATI: return ".str";
    case GL_SWIZZLE_STQ_ATI: return ".stq";
    case GL_SWIZZLE_STR_DR_ATI: return ".str_dr";
    case GL_SWIZZLE_STQ_DQ_ATI: return ".stq_dq";
    }
    return "." + hexWord(sw);
}

std::string number(float v)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);  // shortest form, never the locale's
    // to_chars writes no terminator, so the string must end at r.ptr.
    return std::string(buf, r.ptr);
}

// At least one space is added even when the text fills or exceeds the width, which keeps columns
// apart: "ColorOp3 DOT2_ADD" is 17 characters in a 16-wide column.
std::string pad(std::string s, size_t width)
{
    if (s.size() < width)
        s.append(width - s.size(), ' ');
    else
        s += ' ';
    return s;
}

}

std::vector<std::string> PS_1_4::getMachineInstListing() const
{
    static const char* const sectionNames[] = {"phase 1 texture", "phase 1 alu", "phase 2 texture", "phase 2 alu"};
    // Argument words per kind, excluding the kind word itself, indexed by MachineInstID from
    // mi_COLOROP1 to mi_SAMPLEMAP. A colour operation has operation, destination, mask and
    // modifier plus three words per source, so two sources give 4 + 6 = 10. Alpha operations have
    // no mask word, giving 3 + 6 = 9. Reordering the enum means changing this table and the range
    // tests below.
    static const uint32_t words[] = {7, 10, 13, 6, 9, 12, 2, 3, 3};
    std::vector<std::string> lines;
    for (int phase = ptPHASE1TEX; phase <= ptPHASE2ALU; ++phase)
    {
        const std::vector<uint32_t>& mi = getSection(PhaseType(phase));
        size_t pos = 0;
        while (pos < mi.size())
        {
            const uint32_t kind = mi[pos];
            std::string line = pad(sectionNames[phase], 16);
            // The kind is tested first because larger values have no table entry. The second test
            // rejects an instruction whose last argument would lie past the end of the section.
            if (kind > mi_SAMPLEMAP || pos + words[kind] >= mi.size())
            {
                line += "(unknown word " + hexWord(kind) + ")";
                lines.push_back(line);
                // Without a known length the next instruction can't be located, so the rest of
                // this section is dropped; later sections are still listed.
                break;
            }
            const uint32_t* a = &mi[pos + 1];
            std::string operands;
            if (kind <= mi_COLOROP3)
            {
                line += pad("ColorOp" + std::to_string(kind + 1) + " " + opName(a[0]), 16);
                operands = argName(a[1]) + colourMask(a[2]) + dstMods(a[3]);
                for (uint32_t i = 0; i <= kind; ++i)
                    operands += ", " + source(a[4 + 3 * i], a[5 + 3 * i], a[6 + 3 * i]);
            }
            else if (kind <= mi_ALPHAOP3)
            {
                const uint32_t sources = kind - mi_ALPHAOP1 + 1;
                line += pad("AlphaOp" + std::to_string(sources) + " " + opName(a[0]), 16);
                operands = argName(a[1]) + ".a" + dstMods(a[2]);
                // With no mask word, sources start at a[3], one word earlier than in a colour
                // operation.
                for (uint32_t i = 0; i < sources; ++i)
                    operands += ", " + source(a[3 + 3 * i], a[4 + 3 * i], a[5 + 3 * i]);
            }
            else if (kind == mi_SETCONSTANTS)
            {
                line += pad("SetConstant", 16);
                operands = argName(a[0]) + ", {";
                for (uint32_t i = 0; i < 4; ++i)
                {
                    // The second argument is the position of the first of four consecutive floats
                    // in mConstants: 4 selects entries 4 to 7. Entries past the end print as "?".
                    const size_t index = size_t(a[1]) + i;
                    operands += (i ? ", " : "") + (index < mConstants.size() ? number(mConstants[index]) : "?");
                }
                operands += "}";
            }
            else
            {
                line += pad(kind == mi_PASSTEXCOORD ? "PassTexCoord" : "SampleMap", 16);
                operands = argName(a[0]) + ", " + argName(a[1]) + swizzle(a[2]);
            }
            lines.push_back(line + operands);
            // The extra one skips the kind word: a two-source colour operation at 0 is followed by
            // an instruction at 11.
            pos += words[kind] + 1;
        }
    }
    return lines;
}
