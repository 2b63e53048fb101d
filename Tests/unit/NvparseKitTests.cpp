// The nvparse kit without GL: scripts go through a call table of recorders, and the
// recorded calls are compared, in order, with what each script stands for.

#include <gtest/gtest.h>

#include "programs/nvparse/kit/VeskNvparse.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace std::string_literals;

using Vesk::Nvparse::CallTable;

namespace {

// The call table holds plain function pointers, which carry no context, so the recorders append to
// this global. run() empties it before a parse and copies it afterwards.
std::vector<std::string> gCalls;

// The fallback for a value a table does not list: the number appears in the recorded line, so an
// unexpected enum fails the comparison and can be read from the message.
std::string hex(GLenum e)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", e);
    return buf;
}

struct Name
{
    GLenum value;
    const char* text;
};

// Returns the first entry that matches. Separate tables are needed because GL reuses values:
// GL_ZERO and GL_NONE are both 0, which has to read as ZERO for a register but as NONE for a
// scale, a bias or a shader operation.
std::string lookup(const std::vector<Name>& table, GLenum e)
{
    for (const Name& n : table)
        if (n.value == e)
            return n.text;
    return hex(e);
}

// Names for combiner inputs and outputs alike, which is why ZERO, an input, stands beside DISCARD,
// an output. The table is static, so it is built on the first call and reused.
std::string reg(GLenum e)
{
    static const std::vector<Name> t = {
        {GL_ZERO, "ZERO"},
        {GL_DISCARD_NV, "DISCARD"},
        {GL_FOG, "FOG"},
        {GL_PRIMARY_COLOR_NV, "COL0"},
        {GL_SECONDARY_COLOR_NV, "COL1"},
        {GL_TEXTURE0_ARB, "TEX0"},
        {GL_TEXTURE1_ARB, "TEX1"},
        {GL_TEXTURE2_ARB, "TEX2"},
        {GL_TEXTURE3_ARB, "TEX3"},
        {GL_SPARE0_NV, "SPARE0"},
        {GL_SPARE1_NV, "SPARE1"},
        {GL_CONSTANT_COLOR0_NV, "CONST0"},
        {GL_CONSTANT_COLOR1_NV, "CONST1"},
        {GL_E_TIMES_F_NV, "E_TIMES_F"},
        {GL_SPARE0_PLUS_SECONDARY_COLOR_NV, "SPARE0_PLUS_SECONDARY"},
    };
    return lookup(t, e);
}

std::string mapping(GLenum e)
{
    static const std::vector<Name> t = {
        {GL_UNSIGNED_IDENTITY_NV, "UNSIGNED_IDENTITY"},
        {GL_UNSIGNED_INVERT_NV, "UNSIGNED_INVERT"},
        {GL_EXPAND_NORMAL_NV, "EXPAND_NORMAL"},
        {GL_EXPAND_NEGATE_NV, "EXPAND_NEGATE"},
        {GL_HALF_BIAS_NORMAL_NV, "HALF_BIAS_NORMAL"},
        {GL_HALF_BIAS_NEGATE_NV, "HALF_BIAS_NEGATE"},
        {GL_SIGNED_IDENTITY_NV, "SIGNED_IDENTITY"},
        {GL_SIGNED_NEGATE_NV, "SIGNED_NEGATE"},
    };
    return lookup(t, e);
}

// Serves two parameters: the portion being set (RGB or ALPHA) and the component an input is read
// from, where BLUE can also occur.
std::string usage(GLenum e)
{
    return lookup({{GL_RGB, "RGB"}, {GL_ALPHA, "ALPHA"}, {GL_BLUE, "BLUE"}}, e);
}

// Relies on the seven variable enums being consecutive, so the distance from GL_VARIABLE_A_NV is
// the distance from 'A': GL_VARIABLE_C_NV is 2 further on and gives "C". Anything outside the
// range is shown in hex.
std::string variable(GLenum e)
{
    if (e >= GL_VARIABLE_A_NV && e <= GL_VARIABLE_G_NV)
        return std::string(1, static_cast<char>('A' + (e - GL_VARIABLE_A_NV)));
    return hex(e);
}

// Turns a combiner enum into its index, so GL_COMBINER1_NV reads as "1". Values outside the eight
// combiners are shown in hex.
std::string stage(GLenum e)
{
    if (e >= GL_COMBINER0_NV && e <= GL_COMBINER7_NV)
        return std::to_string(e - GL_COMBINER0_NV);
    return hex(e);
}

// Used for both the scale and the bias of an output. The two share GL_NONE, and the remaining
// names tell them apart.
std::string scaleBias(GLenum e)
{
    static const std::vector<Name> t = {
        {GL_NONE, "NONE"},
        {GL_SCALE_BY_TWO_NV, "SCALE_BY_TWO"},
        {GL_SCALE_BY_FOUR_NV, "SCALE_BY_FOUR"},
        {GL_SCALE_BY_ONE_HALF_NV, "SCALE_BY_ONE_HALF"},
        {GL_BIAS_BY_NEGATIVE_ONE_HALF_NV, "BIAS_BY_NEGATIVE_ONE_HALF"},
    };
    return lookup(t, e);
}

std::string constant(GLenum e)
{
    return lookup({{GL_CONSTANT_COLOR0_NV, "CONSTANT_COLOR0"}, {GL_CONSTANT_COLOR1_NV, "CONSTANT_COLOR1"}}, e);
}

// The caller gives the count, since the pointer says nothing about its length. %g drops trailing
// zeros and keeps six significant digits, so 1.0f prints as "1" and 0.1f as "0.1"; the expected
// lines are written in that form.
std::string floats(const GLfloat* v, int n)
{
    std::string s = "(";
    for (int i = 0; i < n; ++i)
    {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v[i]);
        s += (i ? ", " : "") + std::string(buf);
    }
    return s + ")";
}

// Takes a GLint because glTexEnvi passes its value signed; the lookup works on the unsigned enum.
std::string shaderOp(GLint e)
{
    static const std::vector<Name> t = {
        {GL_NONE, "NONE"},
        {GL_TEXTURE_1D, "TEXTURE_1D"},
        {GL_TEXTURE_2D, "TEXTURE_2D"},
        {GL_TEXTURE_3D, "TEXTURE_3D"},
        {GL_TEXTURE_RECTANGLE_NV, "TEXTURE_RECTANGLE"},
        {GL_TEXTURE_CUBE_MAP_ARB, "TEXTURE_CUBE_MAP"},
        {GL_PASS_THROUGH_NV, "PASS_THROUGH"},
        {GL_CULL_FRAGMENT_NV, "CULL_FRAGMENT"},
        {GL_OFFSET_TEXTURE_2D_NV, "OFFSET_TEXTURE_2D"},
        {GL_OFFSET_TEXTURE_2D_SCALE_NV, "OFFSET_TEXTURE_2D_SCALE"},
        {GL_OFFSET_TEXTURE_RECTANGLE_NV, "OFFSET_TEXTURE_RECTANGLE"},
        {GL_OFFSET_TEXTURE_RECTANGLE_SCALE_NV, "OFFSET_TEXTURE_RECTANGLE_SCALE"},
        {GL_DEPENDENT_AR_TEXTURE_2D_NV, "DEPENDENT_AR_TEXTURE_2D"},
        {GL_DEPENDENT_GB_TEXTURE_2D_NV, "DEPENDENT_GB_TEXTURE_2D"},
        {GL_DOT_PRODUCT_NV, "DOT_PRODUCT"},
        {GL_DOT_PRODUCT_TEXTURE_2D_NV, "DOT_PRODUCT_TEXTURE_2D"},
        {GL_DOT_PRODUCT_TEXTURE_RECTANGLE_NV, "DOT_PRODUCT_TEXTURE_RECTANGLE"},
        {GL_DOT_PRODUCT_DEPTH_REPLACE_NV, "DOT_PRODUCT_DEPTH_REPLACE"},
        {GL_DOT_PRODUCT_TEXTURE_3D_NV, "DOT_PRODUCT_TEXTURE_3D"},
        {GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV, "DOT_PRODUCT_TEXTURE_CUBE_MAP"},
        {GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV, "DOT_PRODUCT_DIFFUSE_CUBE_MAP"},
        {GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV, "DOT_PRODUCT_REFLECT_CUBE_MAP"},
        {GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV, "DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP"},
    };
    return lookup(t, static_cast<GLenum>(e));
}

// The expected target adds nothing to the line, which keeps the expected lists short. Another
// target adds its number and so breaks the comparison.
std::string target(GLenum e)
{
    return e == GL_TEXTURE_SHADER_NV ? "" : "target " + hex(e) + " ";
}

// The recorders carry GLAPIENTRY because their addresses go into the GL function pointers of the
// table, and the calling convention has to agree with the pointer types.
void GLAPIENTRY recCombinerParameterfv(GLenum pname, const GLfloat* v)
{
    gCalls.push_back("CombinerParameterfv " + constant(pname) + " " + floats(v, 4));
}

// The value is recorded as a plain integer: a stage count for NUM_GENERAL_COMBINERS, 0 or 1 for
// COLOR_SUM_CLAMP.
void GLAPIENTRY recCombinerParameteri(GLenum pname, GLint v)
{
    std::string name = pname == GL_NUM_GENERAL_COMBINERS_NV ? "NUM_GENERAL_COMBINERS"
                       : pname == GL_COLOR_SUM_CLAMP_NV    ? "COLOR_SUM_CLAMP"
                                                           : hex(pname);
    gCalls.push_back("CombinerParameteri " + name + " " + std::to_string(v));
}

// Fields are written in argument order: stage, portion, variable, register, mapping, component.
// Tests select lines by a prefix such as "CombinerInput 0 RGB", so the stage and the portion have
// to come first.
void GLAPIENTRY recCombinerInput(GLenum st, GLenum portion, GLenum var, GLenum in, GLenum map, GLenum use)
{
    gCalls.push_back("CombinerInput " + stage(st) + " " + usage(portion) + " " + variable(var) + " " + reg(in) +
                     " " + mapping(map) + " " + usage(use));
}

// The three registers are the destinations of AB, CD and their sum, followed by scale and bias.
// The last three words spell out the flags: "dot" or "mul" for AB, the same for CD, then "mux" or
// "sum". A line ends in "sum" even when the sum's register is DISCARD, since that word only means
// the mux flag is off.
void GLAPIENTRY recCombinerOutput(GLenum st, GLenum portion, GLenum ab, GLenum cd, GLenum sum, GLenum scale,
                                  GLenum bias, GLboolean abDot, GLboolean cdDot, GLboolean mux)
{
    gCalls.push_back("CombinerOutput " + stage(st) + " " + usage(portion) + " " + reg(ab) + " " + reg(cd) + " " +
                     reg(sum) + " " + scaleBias(scale) + " " + scaleBias(bias) + (abDot ? " dot" : " mul") +
                     (cdDot ? " dot" : " mul") + (mux ? " mux" : " sum"));
}

// The final combiner has neither stage nor portion, so the line starts with the variable, A to G.
void GLAPIENTRY recFinalCombinerInput(GLenum var, GLenum in, GLenum map, GLenum use)
{
    gCalls.push_back("FinalCombinerInput " + variable(var) + " " + reg(in) + " " + mapping(map) + " " + usage(use));
}

void GLAPIENTRY recCombinerStageParameterfv(GLenum st, GLenum pname, const GLfloat* v)
{
    gCalls.push_back("CombinerStageParameterfv " + stage(st) + " " + constant(pname) + " " + floats(v, 4));
}

// Records the unit's index instead of its enum, so GL_TEXTURE2_ARB becomes "ActiveTexture 2". The
// cast to int lets a value below GL_TEXTURE0_ARB show as a negative number.
void GLAPIENTRY recActiveTexture(GLenum unit)
{
    gCalls.push_back("ActiveTexture " + std::to_string(static_cast<int>(unit - GL_TEXTURE0_ARB)));
}

// What the integer means depends on the parameter: an operation enum, a texture unit enum shown as
// its index, or an input mapping. An unlisted parameter is recorded with its raw number.
void GLAPIENTRY recTexEnvi(GLenum tgt, GLenum pname, GLint v)
{
    std::string s = "TexEnvi " + target(tgt);
    if (pname == GL_SHADER_OPERATION_NV)
        s += "SHADER_OPERATION " + shaderOp(v);
    else if (pname == GL_PREVIOUS_TEXTURE_INPUT_NV)
        s += "PREVIOUS_TEXTURE_INPUT " + std::to_string(v - static_cast<GLint>(GL_TEXTURE0_ARB));
    else if (pname == GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV)
        s += "DOT_PRODUCT_MAPPING " + mapping(static_cast<GLenum>(v));
    else
        s += hex(pname) + " " + std::to_string(v);
    gCalls.push_back(s);
}

// Reads four values, one comparison for each texture coordinate. GL_LESS and GL_GEQUAL are what
// less_than_zero and greater_equal_zero stand for in a script.
void GLAPIENTRY recTexEnviv(GLenum tgt, GLenum pname, const GLint* v)
{
    std::string s = "TexEnviv " + target(tgt) + (pname == GL_CULL_MODES_NV ? "CULL_MODES" : hex(pname));
    for (int i = 0; i < 4; ++i)
        s += v[i] == GL_LESS ? " LESS" : v[i] == GL_GEQUAL ? " GEQUAL" : " " + hex(static_cast<GLenum>(v[i]));
    gCalls.push_back(s);
}

// A single float goes through floats() with a count of 1, so a scale of 2 is recorded as "(2)".
void GLAPIENTRY recTexEnvf(GLenum tgt, GLenum pname, GLfloat v)
{
    std::string name = pname == GL_OFFSET_TEXTURE_SCALE_NV  ? "OFFSET_TEXTURE_SCALE"
                       : pname == GL_OFFSET_TEXTURE_BIAS_NV ? "OFFSET_TEXTURE_BIAS"
                                                            : hex(pname);
    gCalls.push_back("TexEnvf " + target(tgt) + name + " " + floats(&v, 1));
}

// The number of floats depends on the parameter: four for the 2x2 offset matrix, three for the eye
// vector. Reading a fourth from an eye vector could run past the caller's array. For an unlisted
// parameter the length is unknown, so its values are not read.
void GLAPIENTRY recTexEnvfv(GLenum tgt, GLenum pname, const GLfloat* v)
{
    if (pname == GL_OFFSET_TEXTURE_MATRIX_NV)
        gCalls.push_back("TexEnvfv " + target(tgt) + "OFFSET_TEXTURE_MATRIX " + floats(v, 4));
    else if (pname == GL_CONST_EYE_NV)
        gCalls.push_back("TexEnvfv " + target(tgt) + "CONST_EYE " + floats(v, 3));
    else
        gCalls.push_back("TexEnvfv " + target(tgt) + hex(pname));
}

/// What the recording driver answers for GL_MAX_GENERAL_COMBINERS_NV (0: no answer).
GLint gDriverCombiners = 8;

void GLAPIENTRY recGetIntegerv(GLenum pname, GLint* v)
{
    // A query is no state: it is not recorded among the calls.
    if (pname == GL_MAX_GENERAL_COMBINERS_NV && gDriverCombiners)
        *v = gDriverCombiners;
}

// Returns a new table by value, so a test can clear an entry or switch off textureShader2 in its
// own copy without touching other tests. By default the table offers all entry points used here
// and the second texture shader extension.
CallTable recorders()
{
    CallTable t;
    t.getIntegerv = recGetIntegerv;
    t.textureShader2 = true;
    t.combinerParameterfvNV = recCombinerParameterfv;
    t.combinerParameteriNV = recCombinerParameteri;
    t.combinerInputNV = recCombinerInput;
    t.combinerOutputNV = recCombinerOutput;
    t.finalCombinerInputNV = recFinalCombinerInput;
    t.combinerStageParameterfvNV = recCombinerStageParameterfv;
    t.activeTextureARB = recActiveTexture;
    t.texEnvi = recTexEnvi;
    t.texEnviv = recTexEnviv;
    t.texEnvf = recTexEnvf;
    t.texEnvfv = recTexEnvfv;
    return t;
}

using Lines = std::vector<std::string>;

struct Parsed
{
    Lines errors;
    Lines calls;
};

// Parses one script against a table. The log is cleared first and copied into the result
// afterwards, so a result stays valid when another script is run, and two runs can be compared.
Parsed run(const std::string& script, const CallTable& table = recorders())
{
    gCalls.clear();
    Parsed p;
    p.errors = Vesk::Nvparse::parse(script, table);
    p.calls = gCalls;
    return p;
}

// Keeps the recorded order. The match is anchored at the start of the line, so
// "CombinerParameterfv" does not pick up "CombinerStageParameterfv".
Lines withPrefix(const Lines& calls, const std::string& prefix)
{
    Lines out;
    for (const std::string& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            out.push_back(c);
    return out;
}

/// The calls a texture shader made for one unit (between its ActiveTexture and the next).
Lines unitCalls(const Lines& calls, int unit)
{
    Lines out;
    // Starts at -1 so that calls made before the first ActiveTexture belong to no unit.
    int current = -1;
    for (const std::string& c : calls)
    {
        if (c.compare(0, 14, "ActiveTexture ") == 0)
        {
            // Counts the switches instead of reading the unit's number. A texture shader ends by
            // selecting unit 0 again; that fifth switch counts as 4, so a call after it would not
            // be credited to unit 0.
            current = current + 1;
            continue;
        }
        if (current == unit)
            out.push_back(c);
    }
    return out;
}

// Puts each call on its own indented line for failure messages.
std::string joined(const Lines& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += "  " + l + "\n";
    return s;
}

// What stage 0's rgb portion records when a script writes nothing there: four inputs that read
// zero and an output that discards all three results. Unused inputs are set explicitly, so nothing
// is left over from an earlier program.
const Lines rgbDefault = {"CombinerInput 0 RGB A ZERO UNSIGNED_IDENTITY RGB",
                          "CombinerInput 0 RGB B ZERO UNSIGNED_IDENTITY RGB",
                          "CombinerInput 0 RGB C ZERO UNSIGNED_IDENTITY RGB",
                          "CombinerInput 0 RGB D ZERO UNSIGNED_IDENTITY RGB",
                          "CombinerOutput 0 RGB DISCARD DISCARD DISCARD NONE NONE mul mul sum"};

}

// --- register combiners ---------------------------------------------------

TEST(NvparseRegisterCombiners, AWholeScriptGivesEveryCallInOrder)
{
    // Diffuse bump lighting: spare0 = expand(tex0) . expand(col0), modulated by tex1,
    // over two stages, with a constant per stage and a fog-lerped final combiner.
    const char* script = "!!RC1.0\n"
                         "const0 = (0.5, 0.25, 1, 1);\n"
                         "{\n"
                         "  rgb {\n"
                         "    spare0 = expand(tex0) . expand(col0);\n"
                         "  }\n"
                         "  alpha { spare0 = tex1 * col0; }\n"
                         "}\n"
                         "{\n"
                         "  const1 = (0, 0, 0, 0.75);\n"
                         "  rgb { spare0 = spare0 * tex1; scale_by_two(); }\n"
                         "}\n"
                         "out.rgb = lerp(fog.a, spare0, fog);\n"
                         "out.a = spare0.a;\n";
    Parsed p = run(script);
    // errors[0] is evaluated only when the assertion fails, that is, when there is at least one
    // error to show.
    ASSERT_TRUE(p.errors.empty()) << p.errors[0];
    // The global const0 is sent once to GL and then again for both stages: stage 1 has a constant
    // of its own, which puts per-stage constants in use, and stage 0 would otherwise have none.
    // Stage 1 has no alpha block, so its alpha inputs read zero and its output is discarded. In
    // the final combiner lerp(fog.a, spare0, fog) fills A, B and C, and D stays zero.
    const Lines expected = {
        "CombinerParameterfv CONSTANT_COLOR0 (0.5, 0.25, 1, 1)",
        "CombinerParameteri NUM_GENERAL_COMBINERS 2",
        "CombinerStageParameterfv 0 CONSTANT_COLOR0 (0.5, 0.25, 1, 1)",
        "CombinerInput 0 RGB A TEX0 EXPAND_NORMAL RGB",
        "CombinerInput 0 RGB B COL0 EXPAND_NORMAL RGB",
        "CombinerInput 0 RGB C ZERO UNSIGNED_IDENTITY RGB",
        "CombinerInput 0 RGB D ZERO UNSIGNED_IDENTITY RGB",
        "CombinerOutput 0 RGB SPARE0 DISCARD DISCARD NONE NONE dot mul sum",
        "CombinerInput 0 ALPHA A TEX1 SIGNED_IDENTITY ALPHA",
        "CombinerInput 0 ALPHA B COL0 SIGNED_IDENTITY ALPHA",
        "CombinerInput 0 ALPHA C ZERO UNSIGNED_IDENTITY ALPHA",
        "CombinerInput 0 ALPHA D ZERO UNSIGNED_IDENTITY ALPHA",
        "CombinerOutput 0 ALPHA SPARE0 DISCARD DISCARD NONE NONE mul mul sum",
        "CombinerStageParameterfv 1 CONSTANT_COLOR0 (0.5, 0.25, 1, 1)",
        "CombinerStageParameterfv 1 CONSTANT_COLOR1 (0, 0, 0, 0.75)",
        "CombinerInput 1 RGB A SPARE0 SIGNED_IDENTITY RGB",
        "CombinerInput 1 RGB B TEX1 SIGNED_IDENTITY RGB",
        "CombinerInput 1 RGB C ZERO UNSIGNED_IDENTITY RGB",
        "CombinerInput 1 RGB D ZERO UNSIGNED_IDENTITY RGB",
        "CombinerOutput 1 RGB SPARE0 DISCARD DISCARD SCALE_BY_TWO NONE mul mul sum",
        "CombinerInput 1 ALPHA A ZERO UNSIGNED_IDENTITY ALPHA",
        "CombinerInput 1 ALPHA B ZERO UNSIGNED_IDENTITY ALPHA",
        "CombinerInput 1 ALPHA C ZERO UNSIGNED_IDENTITY ALPHA",
        "CombinerInput 1 ALPHA D ZERO UNSIGNED_IDENTITY ALPHA",
        "CombinerOutput 1 ALPHA DISCARD DISCARD DISCARD NONE NONE mul mul sum",
        "CombinerParameteri COLOR_SUM_CLAMP 0",
        "FinalCombinerInput A FOG UNSIGNED_IDENTITY ALPHA",
        "FinalCombinerInput B SPARE0 UNSIGNED_IDENTITY RGB",
        "FinalCombinerInput C FOG UNSIGNED_IDENTITY RGB",
        "FinalCombinerInput D ZERO UNSIGNED_IDENTITY RGB",
        "FinalCombinerInput E ZERO UNSIGNED_IDENTITY RGB",
        "FinalCombinerInput F ZERO UNSIGNED_IDENTITY RGB",
        "FinalCombinerInput G SPARE0 UNSIGNED_IDENTITY ALPHA",
    };
    EXPECT_EQ(p.calls, expected) << joined(p.calls);
}

TEST(NvparseRegisterCombiners, EveryPortionStatementForm)
{
    struct Case
    {
        const char* rgbOps;
        Lines rgbCalls; // stage 0's four rgb inputs and its rgb output
    };
    // Forms worth tracing: in the copy "tex2 = col0" the factor 1 is made by inverting zero, hence
    // B is ZERO with UNSIGNED_INVERT. In "unsigned_invert(col0) * 1 - col1" the text "1 - col1" is
    // one factor, the inverted col1, so it becomes D and not a subtraction. mux(), scale and bias
    // may stand before the products. A written "zero" gets the default SIGNED_IDENTITY, which
    // tells it from an unused input with UNSIGNED_IDENTITY.
    const Case cases[] = {
        {"", rgbDefault},
        {"spare1 = tex0 * col1;",
         {"CombinerInput 0 RGB A TEX0 SIGNED_IDENTITY RGB", "CombinerInput 0 RGB B COL1 SIGNED_IDENTITY RGB",
          "CombinerInput 0 RGB C ZERO UNSIGNED_IDENTITY RGB", "CombinerInput 0 RGB D ZERO UNSIGNED_IDENTITY RGB",
          "CombinerOutput 0 RGB SPARE1 DISCARD DISCARD NONE NONE mul mul sum"}},
        {"tex2 = col0;", // a copy is a product with 1
         {"CombinerInput 0 RGB A COL0 SIGNED_IDENTITY RGB", "CombinerInput 0 RGB B ZERO UNSIGNED_INVERT RGB",
          "CombinerInput 0 RGB C ZERO UNSIGNED_IDENTITY RGB", "CombinerInput 0 RGB D ZERO UNSIGNED_IDENTITY RGB",
          "CombinerOutput 0 RGB TEX2 DISCARD DISCARD NONE NONE mul mul sum"}},
        {"spare0 = tex0 . tex1; spare1 = tex2 . tex3;",
         {"CombinerInput 0 RGB A TEX0 SIGNED_IDENTITY RGB", "CombinerInput 0 RGB B TEX1 SIGNED_IDENTITY RGB",
          "CombinerInput 0 RGB C TEX2 SIGNED_IDENTITY RGB", "CombinerInput 0 RGB D TEX3 SIGNED_IDENTITY RGB",
          "CombinerOutput 0 RGB SPARE0 SPARE1 DISCARD NONE NONE dot dot sum"}},
        {"discard = tex0 * col0; discard = tex1 * col1; spare0 = sum();",
         {"CombinerInput 0 RGB A TEX0 SIGNED_IDENTITY RGB", "CombinerInput 0 RGB B COL0 SIGNED_IDENTITY RGB",
          "CombinerInput 0 RGB C TEX1 SIGNED_IDENTITY RGB", "CombinerInput 0 RGB D COL1 SIGNED_IDENTITY RGB",
          "CombinerOutput 0 RGB DISCARD DISCARD SPARE0 NONE NONE mul mul sum"}},
        {"spare0 = mux(); discard = tex0 * const0; discard = tex1 * const1;",
         {"CombinerInput 0 RGB A TEX0 SIGNED_IDENTITY RGB", "CombinerInput 0 RGB B CONST0 SIGNED_IDENTITY RGB",
          "CombinerInput 0 RGB C TEX1 SIGNED_IDENTITY RGB", "CombinerInput 0 RGB D CONST1 SIGNED_IDENTITY RGB",
          "CombinerOutput 0 RGB DISCARD DISCARD SPARE0 NONE NONE mul mul mux"}},
        {"spare0 = -tex0 * unsigned(tex1); spare1 = unsigned_invert(col0) * 1 - col1;",
         {"CombinerInput 0 RGB A TEX0 SIGNED_NEGATE RGB", "CombinerInput 0 RGB B TEX1 UNSIGNED_IDENTITY RGB",
          "CombinerInput 0 RGB C COL0 UNSIGNED_INVERT RGB", "CombinerInput 0 RGB D COL1 UNSIGNED_INVERT RGB",
          "CombinerOutput 0 RGB SPARE0 SPARE1 DISCARD NONE NONE mul mul sum"}},
        {"spare0 = -expand(tex0) * half_bias(tex1); spare1 = -half_bias(col0) * expand(col1);",
         {"CombinerInput 0 RGB A TEX0 EXPAND_NEGATE RGB", "CombinerInput 0 RGB B TEX1 HALF_BIAS_NORMAL RGB",
          "CombinerInput 0 RGB C COL0 HALF_BIAS_NEGATE RGB", "CombinerInput 0 RGB D COL1 EXPAND_NORMAL RGB",
          "CombinerOutput 0 RGB SPARE0 SPARE1 DISCARD NONE NONE mul mul sum"}},
        {"spare0.rgb = tex0.a * fog.rgb; scale_by_four();",
         {"CombinerInput 0 RGB A TEX0 SIGNED_IDENTITY ALPHA", "CombinerInput 0 RGB B FOG SIGNED_IDENTITY RGB",
          "CombinerInput 0 RGB C ZERO UNSIGNED_IDENTITY RGB", "CombinerInput 0 RGB D ZERO UNSIGNED_IDENTITY RGB",
          "CombinerOutput 0 RGB SPARE0 DISCARD DISCARD SCALE_BY_FOUR NONE mul mul sum"}},
        {"spare0 = tex0 * zero; scale_by_one_half();",
         {"CombinerInput 0 RGB A TEX0 SIGNED_IDENTITY RGB", "CombinerInput 0 RGB B ZERO SIGNED_IDENTITY RGB",
          "CombinerInput 0 RGB C ZERO UNSIGNED_IDENTITY RGB", "CombinerInput 0 RGB D ZERO UNSIGNED_IDENTITY RGB",
          "CombinerOutput 0 RGB SPARE0 DISCARD DISCARD SCALE_BY_ONE_HALF NONE mul mul sum"}},
        {"bias_by_negative_one_half(); col0 = tex0 * tex1;",
         {"CombinerInput 0 RGB A TEX0 SIGNED_IDENTITY RGB", "CombinerInput 0 RGB B TEX1 SIGNED_IDENTITY RGB",
          "CombinerInput 0 RGB C ZERO UNSIGNED_IDENTITY RGB", "CombinerInput 0 RGB D ZERO UNSIGNED_IDENTITY RGB",
          "CombinerOutput 0 RGB COL0 DISCARD DISCARD NONE BIAS_BY_NEGATIVE_ONE_HALF mul mul sum"}},
        {"col1 = tex3 * tex3; bias_by_negative_one_half_scale_by_two();",
         {"CombinerInput 0 RGB A TEX3 SIGNED_IDENTITY RGB", "CombinerInput 0 RGB B TEX3 SIGNED_IDENTITY RGB",
          "CombinerInput 0 RGB C ZERO UNSIGNED_IDENTITY RGB", "CombinerInput 0 RGB D ZERO UNSIGNED_IDENTITY RGB",
          "CombinerOutput 0 RGB COL1 DISCARD DISCARD SCALE_BY_TWO BIAS_BY_NEGATIVE_ONE_HALF mul mul sum"}},
    };
    for (const Case& c : cases)
    {
        // The ops are wrapped in a single stage on one line. Its alpha portion is left out, as the
        // checks below look at rgb alone.
        std::string script = std::string("!!RC1.0 { rgb { ") + c.rgbOps + " } }";
        Parsed p = run(script);
        ASSERT_TRUE(p.errors.empty()) << script << ": " << p.errors[0];
        // The last line of rgbCalls is the output and those before it are the inputs, so the list
        // is split there to match the two filtered lists.
        EXPECT_EQ(withPrefix(p.calls, "CombinerInput 0 RGB"), Lines(c.rgbCalls.begin(), c.rgbCalls.end() - 1))
            << script;
        // Comparing with a list of one also shows that the output is set exactly once.
        EXPECT_EQ(withPrefix(p.calls, "CombinerOutput 0 RGB"), Lines{c.rgbCalls.back()}) << script;
    }
}

TEST(NvparseRegisterCombiners, AlphaPortionReadsAlphaOrBlue)
{
    // A register without a suffix reads alpha here, as tex0 does, while ".b" selects blue. A
    // leading minus turns the signed mapping into SIGNED_NEGATE, as it does in the rgb portion.
    Parsed p = run("!!RC1.0 { alpha { spare0.a = tex0 * col0.b; spare1 = -tex1.a * fog.b; } }");
    ASSERT_TRUE(p.errors.empty()) << p.errors[0];
    const Lines expected = {
        "CombinerInput 0 ALPHA A TEX0 SIGNED_IDENTITY ALPHA", "CombinerInput 0 ALPHA B COL0 SIGNED_IDENTITY BLUE",
        "CombinerInput 0 ALPHA C TEX1 SIGNED_NEGATE ALPHA",   "CombinerInput 0 ALPHA D FOG SIGNED_IDENTITY BLUE",
        "CombinerOutput 0 ALPHA SPARE0 SPARE1 DISCARD NONE NONE mul mul sum",
    };
    // Inputs are gathered first and the output appended, which is the order of the expected list.
    Lines alpha = withPrefix(p.calls, "CombinerInput 0 ALPHA");
    for (const std::string& c : withPrefix(p.calls, "CombinerOutput 0 ALPHA"))
        alpha.push_back(c);
    EXPECT_EQ(alpha, expected) << joined(p.calls);
}

TEST(NvparseRegisterCombiners, EveryFinalCombinerForm)
{
    struct Case
    {
        const char* statements;
        Lines calls; // COLOR_SUM_CLAMP, then A .. G
    };
    // Builds an expected line from a variable letter and the rest. It takes C strings, hence
    // zero.c_str() below; the string outlives the calls and the result is a copy.
    auto F = [](const char* v, const char* rest) { return std::string("FinalCombinerInput ") + v + " " + rest; };
    const std::string zero = "ZERO UNSIGNED_IDENTITY RGB";
    // The final combiner computes A * B + (1 - A) * C + D. A lerp fills A, B and C, a product
    // fills A and B, and the extra register goes to D on whichever side of the plus it stands. A
    // lone register goes to D as well. In the color_sum case A is the product E * F, B is "1 -
    // tex1" as an inverted input, and E and F hold the factors of final_product. Without an out.a
    // statement G reads the alpha of spare0.
    const Case cases[] = {
        // No final combiner statement: out.rgb = spare0, out.a = spare0.a.
        {"",
         {"CombinerParameteri COLOR_SUM_CLAMP 0", F("A", zero.c_str()), F("B", zero.c_str()), F("C", zero.c_str()),
          F("D", "SPARE0 UNSIGNED_IDENTITY RGB"), F("E", zero.c_str()), F("F", zero.c_str()),
          F("G", "SPARE0 UNSIGNED_IDENTITY ALPHA")}},
        {"out.rgb = lerp(tex0.a, col0, unsigned_invert(tex1)) + col1; out.a = tex0;",
         {"CombinerParameteri COLOR_SUM_CLAMP 0", F("A", "TEX0 UNSIGNED_IDENTITY ALPHA"),
          F("B", "COL0 UNSIGNED_IDENTITY RGB"), F("C", "TEX1 UNSIGNED_INVERT RGB"), F("D", "COL1 UNSIGNED_IDENTITY RGB"),
          F("E", zero.c_str()), F("F", zero.c_str()), F("G", "TEX0 UNSIGNED_IDENTITY ALPHA")}},
        {"out.rgb = spare1 + lerp(fog.a, spare0, fog);",
         {"CombinerParameteri COLOR_SUM_CLAMP 0", F("A", "FOG UNSIGNED_IDENTITY ALPHA"),
          F("B", "SPARE0 UNSIGNED_IDENTITY RGB"), F("C", "FOG UNSIGNED_IDENTITY RGB"),
          F("D", "SPARE1 UNSIGNED_IDENTITY RGB"), F("E", zero.c_str()), F("F", zero.c_str()),
          F("G", "SPARE0 UNSIGNED_IDENTITY ALPHA")}},
        {"final_product = tex0 * unsigned(col0.a); out.rgb = final_product * 1 - tex1 + color_sum; clamp_color_sum();",
         {"CombinerParameteri COLOR_SUM_CLAMP 1", F("A", "E_TIMES_F UNSIGNED_IDENTITY RGB"),
          F("B", "TEX1 UNSIGNED_INVERT RGB"), F("C", zero.c_str()), F("D", "SPARE0_PLUS_SECONDARY UNSIGNED_IDENTITY RGB"),
          F("E", "TEX0 UNSIGNED_IDENTITY RGB"), F("F", "COL0 UNSIGNED_IDENTITY ALPHA"),
          F("G", "SPARE0 UNSIGNED_IDENTITY ALPHA")}},
        {"out.rgb = tex0 * tex1;",
         {"CombinerParameteri COLOR_SUM_CLAMP 0", F("A", "TEX0 UNSIGNED_IDENTITY RGB"),
          F("B", "TEX1 UNSIGNED_IDENTITY RGB"), F("C", zero.c_str()), F("D", zero.c_str()), F("E", zero.c_str()),
          F("F", zero.c_str()), F("G", "SPARE0 UNSIGNED_IDENTITY ALPHA")}},
        {"out.alpha = unsigned_invert(col0);  out.rgb = tex2;",
         {"CombinerParameteri COLOR_SUM_CLAMP 0", F("A", zero.c_str()), F("B", zero.c_str()), F("C", zero.c_str()),
          F("D", "TEX2 UNSIGNED_IDENTITY RGB"), F("E", zero.c_str()), F("F", zero.c_str()),
          F("G", "COL0 UNSIGNED_INVERT ALPHA")}},
        // Two plain registers: the first as a product with 1.
        {"out.rgb = tex0 + tex1;",
         {"CombinerParameteri COLOR_SUM_CLAMP 0", F("A", "TEX0 UNSIGNED_IDENTITY RGB"),
          F("B", "ZERO UNSIGNED_INVERT RGB"), F("C", zero.c_str()), F("D", "TEX1 UNSIGNED_IDENTITY RGB"),
          F("E", zero.c_str()), F("F", zero.c_str()), F("G", "SPARE0 UNSIGNED_IDENTITY ALPHA")}},
    };
    for (const Case& c : cases)
    {
        std::string script = std::string("!!RC1.0\n") + c.statements;
        Parsed p = run(script);
        ASSERT_TRUE(p.errors.empty()) << script << ": " << p.errors[0];
        // The final combiner comes last and takes eight calls, the clamp and the inputs A to G.
        // There are always at least that many, since the script has just parsed without errors.
        Lines tail(p.calls.end() - 8, p.calls.end());
        EXPECT_EQ(tail, c.calls) << script << "\n" << joined(tail);
        // Without stages the script still runs one, which writes nothing.
        EXPECT_EQ(withPrefix(p.calls, "CombinerParameteri NUM"), Lines{"CombinerParameteri NUM_GENERAL_COMBINERS 1"});
        EXPECT_EQ(withPrefix(p.calls, "CombinerOutput 0 RGB"), Lines{rgbDefault.back()});
    }
}

// Covers how many stages are announced to GL and which constants each of them receives.
TEST(NvparseRegisterCombiners, StageCountsAndConstants)
{
    // Runs from a single stage to the limit of eight.
    for (int n : {1, 2, 5, 8})
    {
        std::string script = "!!RC1.0\n";
        for (int i = 0; i < n; ++i)
            script += "{ rgb { spare0 = spare0 * tex0; } }\n";
        Parsed p = run(script);
        ASSERT_TRUE(p.errors.empty()) << n << ": " << p.errors[0];
        EXPECT_EQ(withPrefix(p.calls, "CombinerParameteri NUM"),
                  Lines{"CombinerParameteri NUM_GENERAL_COMBINERS " + std::to_string(n)});
        // A stage sets rgb and alpha even if the script gives only one, because an untouched
        // portion would keep whatever an earlier program left there.
        EXPECT_EQ(withPrefix(p.calls, "CombinerOutput").size(), 2u * n) << "each stage sets both portions";
        // Stages are numbered from 0, so the last one is n - 1. Finding its output once shows that
        // the numbering neither skips nor repeats the end.
        EXPECT_EQ(withPrefix(p.calls, "CombinerOutput " + std::to_string(n - 1) + " RGB").size(), 1u);
    }

    // Global constants go to GL and to every stage without its own (per-stage
    // constants replace them in the general combiners); a stage's own stays its own.
    Parsed p = run("!!RC1.0 const1 = (1, 1, 1, 1); const0 = (0.1, 0.2, 0.3, 0.4);\n"
                   "{ const0 = (1, 0, 0, 1); } { } { const1 = (0, 1, 0, 1); const0 = (0, 0, 1e-1, 1.5e0); }");
    ASSERT_TRUE(p.errors.empty()) << p.errors[0];
    // Constants come out as 0 before 1, whatever their order in the script; both the global pair
    // and stage 2 are written the other way round. Stage 0 replaces const0 and inherits const1,
    // the empty stage 1 inherits both, and stage 2 uses its own two. 1e-1 and 1.5e0 check
    // exponents and print as 0.1 and 1.5.
    const Lines expected = {
        "CombinerParameterfv CONSTANT_COLOR0 (0.1, 0.2, 0.3, 0.4)",
        "CombinerParameterfv CONSTANT_COLOR1 (1, 1, 1, 1)",
        "CombinerStageParameterfv 0 CONSTANT_COLOR0 (1, 0, 0, 1)",
        "CombinerStageParameterfv 0 CONSTANT_COLOR1 (1, 1, 1, 1)",
        "CombinerStageParameterfv 1 CONSTANT_COLOR0 (0.1, 0.2, 0.3, 0.4)",
        "CombinerStageParameterfv 1 CONSTANT_COLOR1 (1, 1, 1, 1)",
        "CombinerStageParameterfv 2 CONSTANT_COLOR0 (0, 0, 0.1, 1.5)",
        "CombinerStageParameterfv 2 CONSTANT_COLOR1 (0, 1, 0, 1)",
    };
    // The first two expected lines are the global calls and the rest the per-stage ones, so each
    // group is compared with its own slice.
    EXPECT_EQ(withPrefix(p.calls, "CombinerParameterfv"), Lines(expected.begin(), expected.begin() + 2));
    EXPECT_EQ(withPrefix(p.calls, "CombinerStageParameterfv"), Lines(expected.begin() + 2, expected.end()));

    // Negative and out-of-[0,1] values pass through; GL clamps them.
    p = run("!!RC1.0 { const0 = (-0.5, 2, .25, 0); }");
    ASSERT_TRUE(p.errors.empty()) << p.errors[0];
    // The script writes ".25" without a leading digit and the recorded value is 0.25.
    EXPECT_EQ(withPrefix(p.calls, "CombinerStageParameterfv"),
              Lines{"CombinerStageParameterfv 0 CONSTANT_COLOR0 (-0.5, 2, 0.25, 0)"});
}

TEST(NvparseRegisterCombiners, NoMoreStagesThanTheDriverHas)
{
    struct Case
    {
        GLint driver; ///< the driver's answer, 0 for none
        int stages;
        Lines errors;
    };
    const Case cases[] = {
        {2, 2, {}},
        {2, 3, {"line 4: too many general combiners for the driver (it has 2)"}},
        {4, 8, {"line 6: too many general combiners for the driver (it has 4)"}},
        {0, 8, {}}, // no answer: the eight the extension names
        {16, 9, {"line 10: too many general combiners (at most 8)"}},
    };
    for (const Case& c : cases)
    {
        // recGetIntegerv reads this global when the parser asks. With 0 it leaves the parser's
        // variable untouched, as a driver without an answer would.
        gDriverCombiners = c.driver;
        std::string script = "!!RC1.0\n";
        for (int i = 0; i < c.stages; ++i)
            script += "{ rgb { spare0 = spare0 * tex0; } }\n";
        Parsed p = run(script);
        EXPECT_EQ(p.errors, c.errors) << c.driver << " " << c.stages;
        // Calls are made exactly when there are no errors: a script with too many stages must not
        // load the ones that would have fitted.
        EXPECT_EQ(p.calls.empty(), !c.errors.empty()) << c.driver << " " << c.stages;
    }
    // Puts the default back for the tests that follow. The loop uses EXPECT and not ASSERT, so a
    // failed comparison does not leave the test before this line.
    gDriverCombiners = 8;
}

// The two scripts say the same thing, the second with all three comment styles, a CRLF line end, a
// tab, and extra semicolons after the closing braces, which are accepted.
TEST(NvparseRegisterCombiners, CommentsAndLayoutDoNotMatter)
{
    Parsed a = run("!!RC1.0\n{rgb{spare0=tex0*col0;}}out.rgb=spare0;");
    Parsed b = run("!!RC1.0 # register combiners\r\n"
                   "// one stage\n"
                   "{ /* a block\n comment */ rgb {\n\tspare0 = tex0 * col0 ; } ; } ;\n"
                   "out.rgb = spare0 ;  # done\n");
    ASSERT_TRUE(a.errors.empty() && b.errors.empty());
    // Compares the complete call lists, so a layout difference that changed even one input or its
    // order would show.
    EXPECT_EQ(a.calls, b.calls);
}

// --- texture shaders ------------------------------------------------------

TEST(NvparseTextureShader, AWholeScriptGivesEveryCallInOrder)
{
    Parsed p = run("!!TS1.0\n"
                   "texture_2d();\n"
                   "dot_product_2d_1of2(expand(tex0));\n"
                   "dot_product_2d_2of2(tex0);\n");
    ASSERT_TRUE(p.errors.empty()) << p.errors[0];
    // A unit is selected before its settings, because glTexEnv acts on the active unit. The first
    // half of the pair is a plain DOT_PRODUCT and the second does the 2D lookup; both read unit 0.
    // An argument without expand() has the UNSIGNED_IDENTITY mapping. Unit 3, which the script
    // does not use, is set to NONE, and the list ends by making unit 0 active again.
    const Lines expected = {
        "ActiveTexture 0",
        "TexEnvi SHADER_OPERATION TEXTURE_2D",
        "ActiveTexture 1",
        "TexEnvi SHADER_OPERATION DOT_PRODUCT",
        "TexEnvi PREVIOUS_TEXTURE_INPUT 0",
        "TexEnvi DOT_PRODUCT_MAPPING EXPAND_NORMAL",
        "ActiveTexture 2",
        "TexEnvi SHADER_OPERATION DOT_PRODUCT_TEXTURE_2D",
        "TexEnvi PREVIOUS_TEXTURE_INPUT 0",
        "TexEnvi DOT_PRODUCT_MAPPING UNSIGNED_IDENTITY",
        "ActiveTexture 3",
        "TexEnvi SHADER_OPERATION NONE",
        "ActiveTexture 0",
    };
    EXPECT_EQ(p.calls, expected) << joined(p.calls);
}

TEST(NvparseTextureShader, EveryOperation)
{
    // `before` puts the operation on a later unit. Many operations need that, since they read an
    // earlier unit or have to follow the first parts of a dot product group.
    struct Case
    {
        const char* before; // operations on the units before the one under test
        const char* op;
        Lines calls; // the calls for that unit, after its ActiveTexture
    };
    // Numbers differ within most argument lists, so a swapped parameter would be noticed. The
    // diffuse cube map case has two operations in `op`: the one under test is 2of3, which is
    // invalid unless 3of3 follows, and the extra one lands on the next unit and is not compared.
    // In the same family 3of3 with a constant eye records the same operation as the plain
    // const_eye group.
    const Case cases[] = {
        {"", "nop()", {"TexEnvi SHADER_OPERATION NONE"}},
        {"", "texture_1d()", {"TexEnvi SHADER_OPERATION TEXTURE_1D"}},
        {"", "texture_2d()", {"TexEnvi SHADER_OPERATION TEXTURE_2D"}},
        {"", "texture_3d()", {"TexEnvi SHADER_OPERATION TEXTURE_3D"}},
        {"", "texture_rectangle()", {"TexEnvi SHADER_OPERATION TEXTURE_RECTANGLE"}},
        {"", "texture_cube_map()", {"TexEnvi SHADER_OPERATION TEXTURE_CUBE_MAP"}},
        {"", "pass_through()", {"TexEnvi SHADER_OPERATION PASS_THROUGH"}},
        {"",
         "cull_fragment(less_than_zero, greater_equal_zero, greater_equal_zero, less_than_zero)",
         {"TexEnvi SHADER_OPERATION CULL_FRAGMENT", "TexEnviv CULL_MODES LESS GEQUAL GEQUAL LESS"}},
        {"texture_2d();",
         "offset_2d(tex0, 0.5, 0, 0, -0.5)",
         {"TexEnvi SHADER_OPERATION OFFSET_TEXTURE_2D", "TexEnvi PREVIOUS_TEXTURE_INPUT 0",
          "TexEnvfv OFFSET_TEXTURE_MATRIX (0.5, 0, 0, -0.5)"}},
        {"texture_2d(); texture_2d();",
         "offset_2d_scale(tex1, 1, 0, 0, 1, 2, -0.25)",
         {"TexEnvi SHADER_OPERATION OFFSET_TEXTURE_2D_SCALE", "TexEnvi PREVIOUS_TEXTURE_INPUT 1",
          "TexEnvfv OFFSET_TEXTURE_MATRIX (1, 0, 0, 1)", "TexEnvf OFFSET_TEXTURE_SCALE (2)",
          "TexEnvf OFFSET_TEXTURE_BIAS (-0.25)"}},
        {"texture_2d();",
         "offset_rectangle(tex0, 1, 2, 3, 4)",
         {"TexEnvi SHADER_OPERATION OFFSET_TEXTURE_RECTANGLE", "TexEnvi PREVIOUS_TEXTURE_INPUT 0",
          "TexEnvfv OFFSET_TEXTURE_MATRIX (1, 2, 3, 4)"}},
        {"texture_2d();",
         "offset_rectangle_scale(tex0, 1, 2, 3, 4, 0.5, 0.125)",
         {"TexEnvi SHADER_OPERATION OFFSET_TEXTURE_RECTANGLE_SCALE", "TexEnvi PREVIOUS_TEXTURE_INPUT 0",
          "TexEnvfv OFFSET_TEXTURE_MATRIX (1, 2, 3, 4)", "TexEnvf OFFSET_TEXTURE_SCALE (0.5)",
          "TexEnvf OFFSET_TEXTURE_BIAS (0.125)"}},
        {"texture_2d();",
         "dependent_ar(tex0)",
         {"TexEnvi SHADER_OPERATION DEPENDENT_AR_TEXTURE_2D", "TexEnvi PREVIOUS_TEXTURE_INPUT 0"}},
        {"texture_2d(); nop();",
         "dependent_gb(tex1)",
         {"TexEnvi SHADER_OPERATION DEPENDENT_GB_TEXTURE_2D", "TexEnvi PREVIOUS_TEXTURE_INPUT 1"}},
        {"texture_2d(); dot_product_rectangle_1of2(tex0);",
         "dot_product_rectangle_2of2(unsigned(tex0))",
         {"TexEnvi SHADER_OPERATION DOT_PRODUCT_TEXTURE_RECTANGLE", "TexEnvi PREVIOUS_TEXTURE_INPUT 0",
          "TexEnvi DOT_PRODUCT_MAPPING UNSIGNED_IDENTITY"}},
        {"texture_2d(); dot_product_depth_replace_1of2(expand(tex0));",
         "dot_product_depth_replace_2of2(expand(tex0))",
         {"TexEnvi SHADER_OPERATION DOT_PRODUCT_DEPTH_REPLACE", "TexEnvi PREVIOUS_TEXTURE_INPUT 0",
          "TexEnvi DOT_PRODUCT_MAPPING EXPAND_NORMAL"}},
        {"texture_2d(); dot_product_3d_1of3(tex0); dot_product_3d_2of3(tex0);",
         "dot_product_3d_3of3(tex0)",
         {"TexEnvi SHADER_OPERATION DOT_PRODUCT_TEXTURE_3D", "TexEnvi PREVIOUS_TEXTURE_INPUT 0",
          "TexEnvi DOT_PRODUCT_MAPPING UNSIGNED_IDENTITY"}},
        {"texture_2d(); dot_product_cube_map_1of3(tex0); dot_product_cube_map_2of3(tex0);",
         "dot_product_cube_map_3of3(tex0)",
         {"TexEnvi SHADER_OPERATION DOT_PRODUCT_TEXTURE_CUBE_MAP", "TexEnvi PREVIOUS_TEXTURE_INPUT 0",
          "TexEnvi DOT_PRODUCT_MAPPING UNSIGNED_IDENTITY"}},
        {"texture_2d(); dot_product_reflect_cube_map_eye_from_qs_1of3(tex0); "
         "dot_product_reflect_cube_map_eye_from_qs_2of3(tex0);",
         "dot_product_reflect_cube_map_eye_from_qs_3of3(tex0)",
         {"TexEnvi SHADER_OPERATION DOT_PRODUCT_REFLECT_CUBE_MAP", "TexEnvi PREVIOUS_TEXTURE_INPUT 0",
          "TexEnvi DOT_PRODUCT_MAPPING UNSIGNED_IDENTITY"}},
        {"texture_2d(); dot_product_reflect_cube_map_const_eye_1of3(tex0); "
         "dot_product_reflect_cube_map_const_eye_2of3(tex0);",
         "dot_product_reflect_cube_map_const_eye_3of3(expand(tex0), 0, 0, -1)",
         {"TexEnvi SHADER_OPERATION DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP", "TexEnvi PREVIOUS_TEXTURE_INPUT 0",
          "TexEnvi DOT_PRODUCT_MAPPING EXPAND_NORMAL", "TexEnvfv CONST_EYE (0, 0, -1)"}},
        {"texture_2d(); dot_product_cube_map_and_reflect_cube_map_eye_from_qs_1of3(tex0);",
         "dot_product_cube_map_and_reflect_cube_map_eye_from_qs_2of3(tex0); "
         "dot_product_cube_map_and_reflect_cube_map_eye_from_qs_3of3(tex0)",
         {"TexEnvi SHADER_OPERATION DOT_PRODUCT_DIFFUSE_CUBE_MAP", "TexEnvi PREVIOUS_TEXTURE_INPUT 0",
          "TexEnvi DOT_PRODUCT_MAPPING UNSIGNED_IDENTITY"}},
        {"texture_2d(); dot_product_cube_map_and_reflect_cube_map_const_eye_1of3(tex0); "
         "dot_product_cube_map_and_reflect_cube_map_const_eye_2of3(tex0);",
         "dot_product_cube_map_and_reflect_cube_map_const_eye_3of3(tex0, 1, 2, 3)",
         {"TexEnvi SHADER_OPERATION DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP", "TexEnvi PREVIOUS_TEXTURE_INPUT 0",
          "TexEnvi DOT_PRODUCT_MAPPING UNSIGNED_IDENTITY", "TexEnvfv CONST_EYE (1, 2, 3)"}},
    };
    for (const Case& c : cases)
    {
        std::string script = std::string("!!TS1.0\n") + c.before + "\n" + c.op + ";";
        Parsed p = run(script);
        ASSERT_TRUE(p.errors.empty()) << script << ": " << p.errors[0];
        int unit = 0;
        // Each operation in `before` ends in a semicolon, so counting them gives the index of the
        // unit under test: "texture_2d(); nop();" has two and leads to unit 2.
        for (const char* s = c.before; *s; ++s)
            unit += *s == ';';
        EXPECT_EQ(unitCalls(p.calls, unit), c.calls) << script << "\n" << joined(p.calls);
        // Holds for every case, however many units the script uses, because the unused ones are
        // set as well.
        EXPECT_EQ(withPrefix(p.calls, "ActiveTexture").size(), 5u) << "four units, then unit 0 again";
        EXPECT_EQ(p.calls.back(), "ActiveTexture 0");
    }
}

TEST(NvparseTextureShader, The3DLookupsNeedTheSecondExtension)
{
    // The same recorders, but with the second extension reported as absent.
    CallTable t = recorders();
    t.textureShader2 = false;
    // Both 3D lookups are reported with their own lines, while the valid operation between them
    // does not lead to any call.
    Parsed p = run("!!TS1.0\ntexture_3d();\ntexture_2d();\ntexture_3d();", t);
    EXPECT_EQ(p.errors, (Lines{"line 2: texture_3d needs GL_NV_texture_shader2, which the driver does not offer",
                               "line 4: texture_3d needs GL_NV_texture_shader2, which the driver does not offer"}));
    EXPECT_TRUE(p.calls.empty());
    p = run("!!TS1.0\ntexture_2d();\ndot_product_3d_1of3(tex0);\ndot_product_3d_2of3(tex0);\n"
            "dot_product_3d_3of3(tex0);", t);
    // The first two parts of the 3D group pass without complaint; the error names the third, the
    // one that does the 3D lookup.
    EXPECT_EQ(p.errors,
              Lines{"line 5: dot_product_3d_3of3 needs GL_NV_texture_shader2, which the driver does not offer"});
    EXPECT_TRUE(p.calls.empty());
    // Everything else is the first extension's.
    p = run("!!TS1.0\ntexture_2d();\ndot_product_cube_map_1of3(tex0);\ndot_product_cube_map_2of3(tex0);\n"
            "dot_product_cube_map_3of3(tex0);", t);
    EXPECT_TRUE(p.errors.empty()) << joined(p.errors);
    EXPECT_FALSE(p.calls.empty());
}

TEST(NvparseTextureShader, UnusedUnitsAreSetToNop)
{
    // A header alone is a valid script and switches all four units off.
    Parsed p = run("!!TS1.0");
    ASSERT_TRUE(p.errors.empty()) << p.errors[0];
    for (int unit = 0; unit < 4; ++unit)
        EXPECT_EQ(unitCalls(p.calls, unit), Lines{"TexEnvi SHADER_OPERATION NONE"}) << unit;

    // With all four units in use there is nothing to fill in, so the last one keeps its own
    // operation.
    p = run("!!TS1.0 texture_2d(); texture_2d(); texture_cube_map(); texture_3d();");
    ASSERT_TRUE(p.errors.empty()) << p.errors[0];
    EXPECT_EQ(unitCalls(p.calls, 3), Lines{"TexEnvi SHADER_OPERATION TEXTURE_3D"});
}

// --- errors ----------------------------------------------------------------

TEST(NvparseErrors, BadScriptsReportEveryErrorWithItsLineAndCallNothing)
{
    struct Case
    {
        // A std::string and not a C string, because some scripts contain a NUL. Those use the s
        // suffix, which takes the length from the literal instead of stopping at the first NUL.
        std::string script;
        Lines errors;
    };
    const Case cases[] = {
        // Headers
        {"", {"line 1: a script begins with its type, \"!!RC1.0\" or \"!!TS1.0\", found end of script"}},
        {"\n\n  rgb", {"line 3: a script begins with its type, \"!!RC1.0\" or \"!!TS1.0\", found 'rgb'"}},
        {"!!VP1.0\nMOV o[HPOS], v[OPOS];", {"line 1: unsupported script type \"!!VP1.0\""}},
        {"!!RC2.0", {"line 1: unsupported script type \"!!RC2.0\""}},
        // Lexical
        {"!!RC1.0\n{ rgb { spare0 = tex0 @ col0; } }",
         {"line 2: unexpected character '@'", "line 2: expected ';' after the expression, found 'col0'"}},
        {"!!TS1.0\n/* never closed\n texture_2d();", {"line 2: comment not closed"}},
        {"!!RC1.0\nconst0 = (1e999, 0, 0, 0);", {"line 2: number 1e999 is out of range"}},
        {"!!RC1.0 \x01", {"line 1: unexpected character 0x01"}},
        // A NUL ends neither the script nor a comment: what follows is read.
        {"!!RC1.0\nconst0 = (1, 1, 1, 1);\n\0\nnonsense;"s,
         {"line 3: unexpected character 0x00", "line 4: unknown statement 'nonsense'"}},
        {"!!TS1.0\n/* a \0 */ texture_9d();"s, {"line 2: unknown texture shader operation 'texture_9d'"}},
        {"!!TS1.0\ntexture_2d();\n!!RC1.0", {"line 3: expected a texture shader operation, found '!!RC1.0'"}},
        // Register combiner syntax, each error on its own line and all of them reported
        {"!!RC1.0\n"
         "{\n"
         "  rgb {\n"
         "    spare0 = tex0 *;\n"
         "    spare1 = tex9 * col0;\n"
         "    spare1 = tex1 * col0\n"
         "  }\n"
         "}\n"
         "out.rgb = spare0 +;\n"
         "bogus();\n",
         {"line 4: expected a register, found ';'", "line 5: unknown register 'tex9'",
          "line 7: expected ';' after the expression, found '}'", "line 9: expected a register, found ';'",
          "line 10: unknown statement 'bogus'"}},
        {"!!RC1.0\nrgb { spare0 = tex0; }", {"line 2: 'rgb' belongs inside a general combiner block { ... }"}},
        {"!!RC1.0\n{ rgb { spare0 = tex0; }", {"line 2: expected '}' to close the general combiner, found end of script"}},
        {"!!RC1.0\n}\n{ rgb { spare0 = tex0; } }\n}", {"line 2: unknown statement '}'", "line 4: unknown statement '}'"}},
        {"!!RC1.0\n{ blend { } }", {"line 2: expected rgb { ... }, alpha { ... } or a constant in a general combiner, found 'blend'"}},
        {"!!RC1.0\nconst0 = (1, 0, 0);", {"line 2: expected ',' between the components of const0, found ')'"}},
        {"!!RC1.0\nconst2 = (1, 0, 0, 1);", {"line 2: unknown statement 'const2'"}},
        {"!!RC1.0\nout.b = tex0;", {"line 2: expected out.rgb or out.a, found 'out.b'"}},
        {"!!RC1.0\nfinal_product = tex0 + tex1;", {"line 2: expected '*' between the two factors of final_product, found '+'"}},
        // Register combiner rules
        {"!!RC1.0\n{ rgb { spare0 = tex0; } rgb { spare1 = tex1; } }", {"line 2: the rgb portion is given twice"}},
        {"!!RC1.0\n{ rgb { spare0 = tex0; spare1 = tex1; \n spare0 = col0; } }",
         {"line 3: a portion has at most two products (AB and CD)"}},
        {"!!RC1.0\n{ rgb { spare0 = tex0; \n spare0 = tex1; } }", {"line 3: 'spare0' is written twice in this portion"}},
        {"!!RC1.0\n{ rgb { spare0 = tex0; spare1 = tex1; \n spare1 = sum(); } }",
         {"line 3: 'spare1' is written twice in this portion"}},
        {"!!RC1.0\n{ rgb { spare0 = sum(); \n spare1 = mux(); } }", {"line 3: a portion has one sum() or mux()"}},
        {"!!RC1.0\n{ alpha { spare0 = tex0 . tex1; } }", {"line 2: dot products are only available in the rgb portion"}},
        {"!!RC1.0\n{ rgb { \n spare0 = sum(); spare1 = tex0 . tex1; } }",
         {"line 3: sum() and mux() cannot be kept in a portion that takes a dot product"}},
        {"!!RC1.0\n{ rgb { scale_by_two(); \n scale_by_four(); } }", {"line 3: the output scale is given twice"}},
        {"!!RC1.0\n{ rgb { scale_by_four(); \n bias_by_negative_one_half(); } }",
         {"line 3: bias_by_negative_one_half() goes only with no scale or scale_by_two()"}},
        {"!!RC1.0\n{ rgb { const0 = tex0; } }", {"line 2: 'const0' cannot be written"}},
        {"!!RC1.0\n{ rgb { spare0.a = tex0; } }", {"line 2: 'spare0.a' is not an output of the rgb portion"}},
        {"!!RC1.0\n{ rgb { spare0 = discard * tex0; } }", {"line 2: 'discard' cannot be read"}},
        {"!!RC1.0\n{ rgb { spare0 = tex0.b; } }", {"line 2: 'tex0.b': '.b' is only available in the alpha portion"}},
        {"!!RC1.0\n{ alpha { spare0 = tex0.rgb; } }", {"line 2: 'tex0.rgb': '.rgb' is not available in the alpha portion"}},
        {"!!RC1.0\n{ alpha { spare0 = fog; } }", {"line 2: the fog factor (fog.a) is only available in the final combiner"}},
        {"!!RC1.0\n{ rgb { spare0 = final_product; } }", {"line 2: 'final_product' is only available in the final combiner"}},
        {"!!RC1.0\nfinal_product = color_sum * tex0;", {"line 2: 'color_sum' cannot feed final_product or out.a"}},
        {"!!RC1.0\nout.rgb = final_product.a;", {"line 2: 'final_product' has only rgb"}},
        {"!!RC1.0\nout.rgb = expand(tex0);", {"line 2: the final combiner takes only unsigned() and unsigned_invert() inputs"}},
        {"!!RC1.0\nout.rgb = -tex0;", {"line 2: the final combiner takes only unsigned() and unsigned_invert() inputs"}},
        {"!!RC1.0\n{ rgb { spare0 = -unsigned(tex0); } }", {"line 2: '-' cannot be applied to unsigned()"}},
        {"!!RC1.0\nout.rgb = tex0.b;", {"line 2: 'tex0.b': '.b' is not available in the final combiner"}},
        {"!!RC1.0\nout.a = tex0.rgb;", {"line 2: 'tex0.rgb': out.a takes an alpha input"}},
        {"!!RC1.0\nout.rgb = tex0 * tex1 + lerp(tex0, tex1, tex2);",
         {"line 2: out.rgb is lerp(a, b, c) or a * b, plus at most one more register"}},
        {"!!RC1.0\nout.rgb = tex0 + tex1 + tex2 + tex3;",
         {"line 2: out.rgb is lerp(a, b, c) or a * b, plus at most one more register"}},
        {"!!RC1.0\nout.rgb = tex0;\nout.rgb = tex1;", {"line 3: out.rgb is given twice"}},
        {"!!RC1.0\nout.a = tex0;\nout.a = tex1;", {"line 3: out.a is given twice"}},
        {"!!RC1.0\nfinal_product = tex0 * tex1;\nfinal_product = tex0 * tex1;", {"line 3: final_product is given twice"}},
        {"!!RC1.0\nconst0 = (0, 0, 0, 0);\nconst0 = (1, 1, 1, 1);", {"line 3: const0 is given twice"}},
        {"!!RC1.0\n{ const1 = (0, 0, 0, 0);\nconst1 = (1, 1, 1, 1); }",
         {"line 3: const1 is given twice in this general combiner"}},
        {"!!RC1.0\n{}{}{}{}{}{}{}{}\n{}", {"line 3: too many general combiners (at most 8)"}},
        // Texture shader syntax and rules
        {"!!TS1.0\ntexture_2d();\ntexture_4d();\nnop()", {"line 3: unknown texture shader operation 'texture_4d'",
                                                         "line 4: expected ';' after 'nop(...)', found end of script"}},
        {"!!TS1.0\ntexture_2d(tex0);", {"line 2: expected ')' to close the arguments of 'texture_2d', found 'tex0'"}},
        {"!!TS1.0\ncull_fragment(less_than_zero, less_than_zero, less_than_zero);",
         {"line 2: too few arguments for 'cull_fragment'"}},
        {"!!TS1.0\ncull_fragment(less_than_zero, less_than_zero, less_than_zero, below_zero);",
         {"line 2: expected less_than_zero or greater_equal_zero, found 'below_zero'"}},
        {"!!TS1.0\ntexture_2d();\noffset_2d(tex0, 1, 0, 0);", {"line 3: too few arguments for 'offset_2d'"}},
        {"!!TS1.0\ntexture_2d();\noffset_2d(tex0, 1, 0, 0, 1, 2);",
         {"line 3: expected ')' to close the arguments of 'offset_2d', found ','"}},
        {"!!TS1.0\ntexture_2d();\ndependent_ar(col0);",
         {"line 3: expected an earlier texture unit (tex0 .. tex3), found 'col0'"}},
        {"!!TS1.0\ntexture_2d();\ndependent_ar(tex1);", {"line 3: stage 1 can only read an earlier stage, not tex1"}},
        {"!!TS1.0\ndependent_gb(tex0);", {"line 2: stage 0 can only read an earlier stage, not tex0"}},
        {"!!TS1.0\ntexture_2d();\ndot_product_2d_2of2(tex0);", {"line 3: dot_product_2d_2of2 must follow dot_product_2d_1of2"}},
        {"!!TS1.0\ntexture_2d();\ndot_product_2d_1of2(tex0);",
         {"line 3: dot_product_2d_1of2 must be followed by dot_product_2d_2of2"}},
        {"!!TS1.0\ntexture_2d();\ndot_product_cube_map_1of3(tex0);\ndot_product_cube_map_2of3(tex0);\ntexture_2d();",
         {"line 4: dot_product_cube_map_2of3 must be followed by dot_product_cube_map_3of3"}},
        {"!!TS1.0\ntexture_2d();\ndot_product_3d_1of3(tex0);\ndot_product_cube_map_2of3(tex0);\n"
         "dot_product_cube_map_3of3(tex0);",
         {"line 3: dot_product_3d_1of3 must be followed by dot_product_3d_2of3",
          "line 4: dot_product_cube_map_2of3 must follow dot_product_cube_map_1of3"}},
        // Reported in line order, whichever check found them first
        {"!!TS1.0\ntexture_2d();\ndot_product_2d_2of2(tex0);\ndependent_ar(tex3);\n/* open",
         {"line 3: dot_product_2d_2of2 must follow dot_product_2d_1of2",
          "line 4: stage 2 can only read an earlier stage, not tex3", "line 5: comment not closed"}},
        {"!!TS1.0\ntexture_2d(); texture_2d(); texture_2d(); texture_2d();\ntexture_2d();",
         {"line 3: a texture shader has at most 4 stages"}},
        {"!!TS1.0\ntexture_2d();\ndot_product_reflect_cube_map_const_eye_1of3(tex0);\n"
         "dot_product_reflect_cube_map_const_eye_2of3(tex0);\ndot_product_reflect_cube_map_const_eye_3of3(tex0, 0, 1);",
         {"line 5: too few arguments for 'dot_product_reflect_cube_map_const_eye_3of3'"}},
    };
    for (const Case& c : cases)
    {
        Parsed p = run(c.script);
        // Whole lists are compared, so an extra follow-on error fails the case just as a missing
        // one does.
        EXPECT_EQ(p.errors, c.errors) << c.script << "\n" << joined(p.errors);
        // One error anywhere is enough to stop all calls, including those of statements that were
        // valid and came before it.
        EXPECT_TRUE(p.calls.empty()) << c.script << "\n" << joined(p.calls);
    }
}

TEST(NvparseErrors, AMessageNamesALongTokenCutWithAMark)
{
    // 1 << 20 nines: as a number it is far out of range, and as part of a word it makes a token of
    // over a million characters.
    const std::string megabyte(1 << 20, '9');
    // A long token is named by its first 64 characters and three dots.
    const std::string cut = std::string(64, '9') + "...";
    struct Case
    {
        std::string script;
        Lines errors;
    };
    // The substr calls keep the total at 64: 'x' leaves room for 63 nines and "tex" for 61. For
    // the script type the two exclamation marks are not counted, so "RC" is followed by 62.
    const Case cases[] = {
        {"!!RC1.0\nconst0 = (" + megabyte + ", 0, 0, 0);", {"line 2: number " + cut + " is out of range"}},
        {"!!RC1.0\nx" + megabyte + ";", {"line 2: unknown statement 'x" + cut.substr(1) + "'"}},
        {"!!RC" + megabyte, {"line 1: unsupported script type \"!!RC" + cut.substr(2) + "\""}},
        {"!!TS1.0\ntexture_2d();\ndependent_ar(tex" + megabyte + ");",
         {"line 3: expected an earlier texture unit (tex0 .. tex3), found 'tex" + cut.substr(3) + "'"}},
    };
    for (const Case& c : cases)
    {
        Parsed p = run(c.script);
        // Stops before errors[0] is used below, which needs an entry to exist.
        ASSERT_EQ(p.errors.size(), 1u);
        // A failure shows the start of the message, not a megabyte of it.
        ASSERT_LT(p.errors[0].size(), 200u) << p.errors[0].substr(0, 200);
        EXPECT_EQ(p.errors, c.errors);
    }
    // A long word that is not too long is named whole.
    const std::string word(64, 'w');
    // Exactly 64 characters is the longest token that is not cut, which fixes the edge of the
    // limit.
    EXPECT_EQ(run("!!RC1.0 " + word + ";").errors, Lines{"line 1: unknown statement '" + word + "'"});
}

TEST(NvparseErrors, ErrorsStopAtTheLimit)
{
    std::string script = "!!RC1.0\n";
    for (int i = 0; i < 100; ++i)
        script += "nonsense;\n";
    Parsed p = run(script);
    ASSERT_EQ(p.errors.size(), 32u);
    EXPECT_EQ(p.errors[30], "line 32: unknown statement 'nonsense'");
    EXPECT_EQ(p.errors[31], "line 33: too many errors, giving up");
    EXPECT_TRUE(p.calls.empty());
}

TEST(NvparseErrors, AMissingEntryPointIsAnErrorAndNothingIsCalled)
{
    CallTable t = recorders();
    // Takes away one entry point and leaves the rest, so the error has to name exactly this one.
    t.combinerStageParameterfvNV = 0;
    // The constant inside the stage makes a per-stage call necessary, so the missing pointer
    // matters and is reported before anything is sent.
    Parsed p = run("!!RC1.0 { const0 = (1, 1, 1, 1); }", t);
    EXPECT_EQ(p.errors, Lines{"line 1: the driver offers no glCombinerStageParameterfvNV"});
    EXPECT_TRUE(p.calls.empty());

    // Without per-stage constants the global ones already reach every stage.
    p = run("!!RC1.0 const0 = (1, 1, 1, 1); { }", t);
    EXPECT_TRUE(p.errors.empty());
    // The global constant goes out once through glCombinerParameterfvNV and no per-stage call is
    // attempted, which is why the same table is now enough.
    EXPECT_TRUE(withPrefix(p.calls, "CombinerStageParameterfv").empty());
    EXPECT_EQ(withPrefix(p.calls, "CombinerParameterfv").size(), 1u);

    // Starts again from a full table, so that the entry removed above plays no part in what
    // follows.
    t = recorders();
    t.texEnvf = 0;
    p = run("!!TS1.0 texture_2d(); offset_2d(tex0, 1, 0, 0, 1);", t);
    // An entry point is required only by a script that uses it: the plain offset has a matrix but
    // no scale or bias, which are what go through glTexEnvf.
    EXPECT_TRUE(p.errors.empty()) << "offset_2d needs no glTexEnvf";
    p = run("!!TS1.0 texture_2d(); offset_2d_scale(tex0, 1, 0, 0, 1, 1, 0);", t);
    // The _scale form does set scale and bias, so the same table is refused and not even the first
    // unit's calls are made.
    EXPECT_EQ(p.errors, Lines{"line 1: the driver offers no glTexEnvf"});
    EXPECT_TRUE(p.calls.empty());

    EXPECT_EQ(Vesk::Nvparse::parse(nullptr, recorders()), Lines{"line 1: no script given"});
}

// --- the two entry points ---------------------------------------------------

namespace {

// Copies the messages into strings, so the result can be kept and compared after a later nvparse
// call has replaced the list.
Lines lastErrors()
{
    Lines out;
    // The array ends with a null pointer, so an empty list is one whose first entry is null.
    for (const char* const* e = nvparse_get_errors(); *e; ++e)
        out.push_back(*e);
    return out;
}

/// Points the kit's GL calls at the recorders for one test.
struct RecordingOverrides
{
    // nvparse takes no table of its own, so the kit's shared overrides are replaced for the life
    // of this object. The old table is saved in the initialiser list, before the body overwrites
    // it, and the destructor puts it back even when a failed ASSERT leaves the test early.
    CallTable saved;
    RecordingOverrides() : saved(Vesk::Nvparse::callOverrides()) { Vesk::Nvparse::callOverrides() = recorders(); }
    ~RecordingOverrides() { Vesk::Nvparse::callOverrides() = saved; }
};

}

TEST(NvparseEntryPoints, ErrorsOfTheLatestCallOnlyAndNoStateCarriedOver)
{
    // Has to live until the end of the test, since each nvparse call below looks up the overrides.
    RecordingOverrides rec;
    const char* good = "!!RC1.0 { rgb { spare0 = tex0 * col0; } } out.rgb = spare0;";

    gCalls.clear();
    // Called here with a trailing 0 and later without it; the comparison with `fresh` requires
    // both forms to give the same calls.
    nvparse(good, 0);
    ASSERT_NE(nvparse_get_errors(), nullptr);
    EXPECT_EQ(nvparse_get_errors()[0], nullptr) << "no errors: the first entry is null";
    // The baseline: what the good script records before any other script has been parsed in this
    // test.
    Lines fresh = gCalls;
    ASSERT_FALSE(fresh.empty());

    // A script that fails half-way through a stage, after a constant and a
    // stage count were read: none of it may reach the next parse.
    gCalls.clear();
    nvparse("!!RC1.0\nconst0 = (1, 1, 1, 1);\n{}{}{\n rgb { spare0 = tex0 * ; }\nclamp_color_sum();\n");
    EXPECT_EQ(lastErrors(),
              (Lines{"line 4: expected a register, found ';'",
                     "line 5: expected rgb { ... }, alpha { ... } or a constant in a general combiner, found "
                     "'clamp_color_sum'",
                     "line 6: expected '}' to close the general combiner, found end of script"}));
    EXPECT_TRUE(gCalls.empty());

    gCalls.clear();
    nvparse(good);
    EXPECT_TRUE(lastErrors().empty());
    // Equal to the baseline, so the failed script's constant, its three stages and its clamp have
    // left no trace, and its errors are gone from the list.
    EXPECT_EQ(gCalls, fresh);

    gCalls.clear();
    nvparse("!!TS1.0 texture_9d();");
    EXPECT_EQ(lastErrors(), Lines{"line 1: unknown texture shader operation 'texture_9d'"});
    nvparse("!!TS1.0 nop();");
    EXPECT_TRUE(lastErrors().empty());
    // Four units with one switch and one operation each make 8, and the final return to unit 0
    // makes 9. The log was cleared before the failing script, so this also shows that the failing
    // script recorded nothing.
    EXPECT_EQ(gCalls.size(), 9u) << joined(gCalls);
}

TEST(NvparseEntryPoints, WithoutTheDriverEveryEntryPointIsMissing)
{
    // No GL context and no loader here: the loader's pointers are null, so nvparse
    // reports rather than calls.
    ASSERT_EQ(__glewCombinerInputNV, nullptr);
    // No RecordingOverrides here, so nvparse falls back on the loader's pointers. Even an empty
    // stage needs the combiner calls, because its inputs and outputs are still set to their
    // defaults.
    nvparse("!!RC1.0 { }");
    Lines e = lastErrors();
    ASSERT_FALSE(e.empty());
    // Only the first message is pinned. It names the call that sets the number of combiners, which
    // a register combiner script always needs.
    EXPECT_EQ(e[0], "line 1: the driver offers no glCombinerParameteriNV");
}
