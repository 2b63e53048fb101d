// GLSL work that needs no GL: operation type names, "preprocessor_defines" texts, where
// geometry layouts go, the uniform scanner, the GL type table, the upload call of each
// constant type and the link key.

#include <gtest/gtest.h>

#include "programs/glsl/VeskGLSLLinkProgramManager.h"
#include "programs/glsl/VeskGLSLProgram.h"
#include "VeskException.h"
#include "VeskLog.h"
#include "VeskLogManager.h"

using namespace Vesk;

namespace {

// Collects the text of each message sent to the log it listens to, so a test can count warnings
// and compare their wording. The level and the other arguments are dropped, and the bool reference
// is left as the caller set it.
class Lines : public LogListener
{
public:
    std::vector<String> lines;
    void messageLogged(const String& message, LogMessageLevel, bool, const String&, bool&) override
    {
        lines.push_back(message);
    }
};

// A log for the duration of one test. The scanner takes no log argument, so its warnings are
// observed by listening to the log made here; the object has to exist before extractConstantDefs
// is called.
struct Logging
{
    // Declared first and so destroyed last: log points to something this manager created, and the
    // destructor still needs it to unhook the listener.
    LogManager logs;
    // Obtained from logs and never deleted here.
    Log* log;
    Lines lines;
    Logging()
    {
        log = logs.createLog("GLSLSourceTests.log", true, false, true);  // no file
        log->addListener(&lines);
    }
    // The destructor body runs before any member is destroyed, so the listener is unhooked while
    // both lines and the log still exist.
    ~Logging() { log->removeListener(&lines); }
};

}

TEST(GLSLSource, OperationTypeNames)
{
    // In the first six rows the text survives a round trip. The last three show that matching is
    // exact: upper case, an empty text and a trailing space all fall back to the triangle list, so
    // their printed name differs from their text.
    const struct
    {
        const char* text;
        RenderOperation::OperationType parsed;
        const char* printed;
    } rows[] = {
        {"point_list", RenderOperation::OT_POINT_LIST, "point_list"},
        {"line_list", RenderOperation::OT_LINE_LIST, "line_list"},
        {"line_strip", RenderOperation::OT_LINE_STRIP, "line_strip"},
        {"triangle_list", RenderOperation::OT_TRIANGLE_LIST, "triangle_list"},
        {"triangle_strip", RenderOperation::OT_TRIANGLE_STRIP, "triangle_strip"},
        {"triangle_fan", RenderOperation::OT_TRIANGLE_FAN, "triangle_fan"},
        {"TRIANGLE_FAN", RenderOperation::OT_TRIANGLE_LIST, "triangle_list"},
        {"", RenderOperation::OT_TRIANGLE_LIST, "triangle_list"},
        {"point_list ", RenderOperation::OT_TRIANGLE_LIST, "triangle_list"},
    };
    for (const auto& r : rows)
    {
        EXPECT_EQ(parseOperationType(r.text), r.parsed) << r.text;
        EXPECT_EQ(operationTypeToString(parseOperationType(r.text)), r.printed) << r.text;
    }
    // A value outside the enumeration takes the same fallback when printed, rather than giving an
    // empty name.
    EXPECT_EQ(operationTypeToString(static_cast<RenderOperation::OperationType>(42)), "triangle_list");
}

TEST(GLSLSource, PreprocessorDefineTexts)
{
    // The text is split at ';' and ',', and empty pieces yield nothing. A piece is cut at its
    // first '=', so "X=a=b" defines X as "a=b". Names lose their surrounding blanks but values
    // keep theirs: " A = 2 ; B " gives A the value " 2 ", hence the two spaces before B in the
    // expected text.
    const struct
    {
        const char* text;
        const char* defined;  // name=value or name (defined as 1), separated by spaces
    } rows[] = {
        {"A=1;B,C=x", "A=1 B C=x"},
        {"A;B", "A B"},  // the last name counts without a separator after it
        {"A=", "A="},
        {"A", "A"},
        {"", ""},
        {";;,", ""},
        {" A = 2 ; B ", "A= 2  B"},
        {"X=a=b;Y", "X=a=b Y"},
    };
    for (const auto& r : rows)
    {
        String got;
        // A null value means there was no '=', while "A=" passes a pointer to an empty string. The
        // callback keeps the two apart by adding '=' for any non-null pointer.
        forEachPreprocessorDefine(r.text, [&got](const String& name, const String* value) {
            got += (got.empty() ? "" : " ") + name + (value ? "=" + *value : "");
        });
        EXPECT_EQ(got, r.defined) << "'" << r.text << "'";
    }
}

TEST(GLSLSource, GeometryLayoutGoesAfterTheLeadingDirectives)
{
    // The position is an offset just past the last line of the head. "#version 150" and its line
    // feed make 13; the extension line adds 31 and the blank line after it 1, giving 45. Leading
    // blanks, a space after '#' and a carriage return are accepted and counted, which gives 31 in
    // the third row.
    const struct
    {
        const char* source;
        size_t position;
    } rows[] = {
        {"#version 150\nvoid main() {}\n", 13},
        {"#version 150\n#extension GL_ARB_foo : enable\n\nvoid main() {}\n", 45},
        {"  # version 150 compatibility\r\nuniform float f;\n", 31},
        {"void main() {}\n", String::npos},            // no version: the caller puts one first
        {"#version 150", String::npos},                // no line to go on
        {"#version 150\n", 13},                         // at the end
        {"#version 150\n#define X 1\nvoid main(){}", 13},  // unknown directives end the head
    };
    for (const auto& r : rows)
        EXPECT_EQ(geometryLayoutInsertPosition(r.source), r.position) << r.source;
}

TEST(GLSLSource, UniformScannerTable)
{
    Logging logging;
    // One expected uniform. The physical index is where its first element starts in the float or
    // the int buffer, depending on the type, and arraySize is 1 for a uniform that is not an
    // array.
    struct Def
    {
        const char* name;
        GpuConstantType type;
        size_t physical, elementSize, arraySize;
    };
    // Floats and ints are numbered separately and samplers count as ints: t takes int 0, i takes
    // int 1, and f starts again at float 0. Structures are flattened into dotted names, with an
    // index for each element of a structure array, while an array of plain types stays one entry.
    // In S s[2] the second element's l.c therefore starts at float 4 and its n at int 1. A
    // repeated declaration still adds to the buffer size, so two vec4 a give 8 floats.
    const struct
    {
        const char* source;
        std::vector<Def> defs;
        size_t floats, ints;
    } rows[] = {
        {"uniform vec4 a, b;", {{"a", GCT_FLOAT4, 0, 4, 1}, {"b", GCT_FLOAT4, 4, 4, 1}}, 8, 0},
        {"uniform mat3 m[2];", {{"m", GCT_MATRIX_3X3, 0, 9, 2}}, 18, 0},
        {"uniform float a[4], b;", {{"a", GCT_FLOAT1, 0, 1, 4}, {"b", GCT_FLOAT1, 4, 1, 1}}, 5, 0},
        {"uniform vec3 v [3];", {{"v", GCT_FLOAT3, 0, 3, 3}}, 9, 0},
        {"uniform vec4 a, mat3 b;", {{"a", GCT_FLOAT4, 0, 4, 1}, {"b", GCT_MATRIX_3X3, 4, 9, 1}}, 13, 0},
        {"uniform sampler2D t; uniform int i; uniform float f;",
         {{"t", GCT_SAMPLER2D, 0, 1, 1}, {"i", GCT_INT1, 1, 1, 1}, {"f", GCT_FLOAT1, 0, 1, 1}}, 1, 2},
        {"uniform sampler2D ts[3];", {{"ts", GCT_SAMPLER2D, 0, 1, 3}}, 0, 3},
        {"uniform mat2x3 n; uniform mat4x2 k;", {{"n", GCT_MATRIX_2X3, 0, 6, 1}, {"k", GCT_MATRIX_4X2, 6, 8, 1}}, 14, 0},
        {"float uniformity; vec4 myuniform; uniform\tivec3 q;", {{"q", GCT_INT3, 0, 3, 1}}, 0, 3},
        {"struct L { float k; vec3 c[2]; };\nuniform L l;",
         {{"l.k", GCT_FLOAT1, 0, 1, 1}, {"l.c", GCT_FLOAT3, 1, 3, 2}}, 7, 0},
        {"struct L { vec4 c; };\nstruct S { L l; int n; };\nuniform S s[2];",
         {{"s[0].l.c", GCT_FLOAT4, 0, 4, 1}, {"s[0].n", GCT_INT1, 0, 1, 1}, {"s[1].l.c", GCT_FLOAT4, 4, 4, 1},
          {"s[1].n", GCT_INT1, 1, 1, 1}},
         8, 2},
        {"uniform vec4 a; uniform vec4 a;", {{"a", GCT_FLOAT4, 0, 4, 1}}, 8, 0},  // the first keeps its place
        {"uniform vec4 unfinished", {}, 0, 0},
    };
    for (const auto& r : rows)
    {
        GpuNamedConstants defs;
        GLSLLinkProgramManager::extractConstantDefs(r.source, defs, "table");
        for (const Def& d : r.defs)
        {
            auto it = defs.map.find(d.name);
            // Stops the test when the name is missing, because the checks below dereference the
            // iterator.
            ASSERT_NE(it, defs.map.end()) << r.source << ": " << d.name;
            EXPECT_EQ(it->second.constType, d.type) << r.source << ": " << d.name;
            EXPECT_EQ(it->second.physicalIndex, d.physical) << r.source << ": " << d.name;
            EXPECT_EQ(it->second.elementSize, d.elementSize) << r.source << ": " << d.name;
            EXPECT_EQ(it->second.arraySize, d.arraySize) << r.source << ": " << d.name;
        }
        // The totals also catch uniforms that should not have been found: "uniformity" and
        // "myuniform" would add floats to a row that expects 0.
        EXPECT_EQ(defs.floatBufferSize, r.floats) << r.source;
        EXPECT_EQ(defs.intBufferSize, r.ints) << r.source;
    }
    // None of the rows may warn, including the repeated uniform and the one that lacks its
    // semicolon.
    EXPECT_TRUE(logging.lines.lines.empty());

    // Qualifiers before the type and unknown types are warned about; scanning goes on.
    GpuNamedConstants defs;
    GLSLLinkProgramManager::extractConstantDefs("uniform lowp vec4 c;\nuniform vec2 after;", defs, "q.frag");
    ASSERT_EQ(logging.lines.lines.size(), 1u);
    // The message quotes the declaration from just after the keyword up to the semicolon, which is
    // why it starts with a space.
    EXPECT_EQ(logging.lines.lines[0], "Problem parsing the following GLSL Uniform: ' lowp vec4 c' in file q.frag");
    EXPECT_EQ(defs.map.count("after"), 1u);
}

TEST(GLSLSource, GLTypeTableAndGeometryPrimitives)
{
    // Adding a type to the map or removing one has to be matched here; the loop below then covers
    // a new entry by itself.
    EXPECT_EQ(GLSLLinkProgramManager::typeEnumMap().size(), 26u);
    for (const auto& t : GLSLLinkProgramManager::typeEnumMap())
    {
        GpuConstantDefinition def;
        GLSLLinkProgramManager::completeDefInfo(t.second, def);
        EXPECT_NE(def.constType, GCT_UNKNOWN) << t.first;
        // Sizes are the packed ones, the same as in the scanner table, where a mat3 takes 9 floats
        // and a vec3 takes 3.
        EXPECT_EQ(def.elementSize, GpuConstantDefinition::getElementSize(def.constType, false)) << t.first;
    }
    GpuConstantDefinition rect;
    GLSLLinkProgramManager::completeDefInfo(GL_SAMPLER_2D_RECT_ARB, rect);
    EXPECT_EQ(rect.constType, GCT_SAMPLER2D);
    // A GL type without a counterpart is marked unknown but still gets a size of 4, so the size
    // alone does not tell whether the type was recognised.
    GpuConstantDefinition unknown;
    GLSLLinkProgramManager::completeDefInfo(GL_BOOL, unknown);
    EXPECT_EQ(unknown.constType, GCT_UNKNOWN);
    EXPECT_EQ(unknown.elementSize, 4u);

    // Points have no adjacency form, so the flag changes nothing for them. Strips and fans map to
    // the same input primitive as the matching list.
    EXPECT_EQ(getGLGeometryInputPrimitiveType(RenderOperation::OT_POINT_LIST, true), static_cast<GLenum>(GL_POINTS));
    EXPECT_EQ(getGLGeometryInputPrimitiveType(RenderOperation::OT_LINE_STRIP, true),
              static_cast<GLenum>(GL_LINES_ADJACENCY_EXT));
    EXPECT_EQ(getGLGeometryInputPrimitiveType(RenderOperation::OT_LINE_LIST, false), static_cast<GLenum>(GL_LINES));
    EXPECT_EQ(getGLGeometryInputPrimitiveType(RenderOperation::OT_TRIANGLE_FAN, true),
              static_cast<GLenum>(GL_TRIANGLES_ADJACENCY_EXT));
    EXPECT_EQ(getGLGeometryInputPrimitiveType(RenderOperation::OT_TRIANGLE_STRIP, false),
              static_cast<GLenum>(GL_TRIANGLES));
    EXPECT_EQ(getGLGeometryOutputPrimitiveType(RenderOperation::OT_LINE_STRIP), static_cast<GLenum>(GL_LINE_STRIP));
    EXPECT_EQ(getGLGeometryOutputPrimitiveType(RenderOperation::OT_TRIANGLE_STRIP),
              static_cast<GLenum>(GL_TRIANGLE_STRIP));
    // A geometry shader can emit points, line strips and triangle strips, so lists and fans are
    // refused with an exception instead of being mapped to something close.
    for (auto bad : {RenderOperation::OT_LINE_LIST, RenderOperation::OT_TRIANGLE_LIST, RenderOperation::OT_TRIANGLE_FAN})
        EXPECT_THROW(getGLGeometryOutputPrimitiveType(bad), RenderingAPIException);
}

TEST(GLSLSource, EveryConstantTypeHasItsUploadCall)
{
    typedef GLUniformUpload U;
    // A null entry marks a type that must get no upload call. The shape in such a row is a filler,
    // since the loop moves on before comparing it.
    const void* none = 0;
    const struct
    {
        GpuConstantType type;
        U::Shape shape;
        // This is the address of the variable, not the function pointer held in it, so rows can be
        // compared although no GL context has filled those pointers. All sampler types share one
        // variable of GLSLLinkProgram instead of a glUniform entry.
        const void* entry;  // the loader's variable the upload calls through
    } rows[] = {
        {GCT_FLOAT1, U::FLOATS, &glUniform1fvARB},
        {GCT_FLOAT2, U::FLOATS, &glUniform2fvARB},
        {GCT_FLOAT3, U::FLOATS, &glUniform3fvARB},
        {GCT_FLOAT4, U::FLOATS, &glUniform4fvARB},
        {GCT_MATRIX_2X2, U::MATRICES, &glUniformMatrix2fvARB},
        {GCT_MATRIX_3X3, U::MATRICES, &glUniformMatrix3fvARB},
        {GCT_MATRIX_4X4, U::MATRICES, &glUniformMatrix4fvARB},
        {GCT_MATRIX_2X3, U::MATRICES, &glUniformMatrix2x3fv},
        {GCT_MATRIX_2X4, U::MATRICES, &glUniformMatrix2x4fv},
        {GCT_MATRIX_3X2, U::MATRICES, &glUniformMatrix3x2fv},
        {GCT_MATRIX_3X4, U::MATRICES, &glUniformMatrix3x4fv},
        {GCT_MATRIX_4X2, U::MATRICES, &glUniformMatrix4x2fv},
        {GCT_MATRIX_4X3, U::MATRICES, &glUniformMatrix4x3fv},
        {GCT_SAMPLER1D, U::INTS, &GLSLLinkProgram::msSamplerUniform},
        {GCT_SAMPLER2D, U::INTS, &GLSLLinkProgram::msSamplerUniform},
        {GCT_SAMPLER3D, U::INTS, &GLSLLinkProgram::msSamplerUniform},
        {GCT_SAMPLERCUBE, U::INTS, &GLSLLinkProgram::msSamplerUniform},
        {GCT_SAMPLER1DSHADOW, U::INTS, &GLSLLinkProgram::msSamplerUniform},
        {GCT_SAMPLER2DSHADOW, U::INTS, &GLSLLinkProgram::msSamplerUniform},
        {GCT_INT1, U::INTS, &glUniform1ivARB},
        {GCT_INT2, U::INTS, &glUniform2ivARB},
        {GCT_INT3, U::INTS, &glUniform3ivARB},
        {GCT_INT4, U::INTS, &glUniform4ivARB},
        {GCT_UNKNOWN, U::FLOATS, none},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(static_cast<int>(row.type));
        GpuConstantDefinition def;
        def.constType = row.type;
        def.elementSize = GpuConstantDefinition::getElementSize(row.type, false);
        // Start and count are neither 0 nor 1, so a mix-up shows in the range checked below: a
        // mat3 ends at 8 + 3 * 9 = 35, a vec4 at 8 + 3 * 4 = 20.
        def.physicalIndex = 8;
        def.arraySize = 3;
        const GLUniformReference ref{5, GPT_FRAGMENT_PROGRAM, &def};
        // Relies on the order of the enumeration: the square 3X3 lies inside the range and is
        // taken out by hand, while 2X2 and 4X4 have to lie outside it.
        const bool nonSquare = row.type >= GCT_MATRIX_2X3 && row.type <= GCT_MATRIX_4X3 && row.type != GCT_MATRIX_3X3;
        for (bool gl21 : {true, false})
        {
            GLUniformUpload u;
            const bool made = makeGLUniformUpload(ref, gl21, u);
            // Without GL 2.1 the non-square matrices have no call at all.
            const bool expected = row.entry && (gl21 || !nonSquare);
            // Must stop on a mismatch, because the fields of u are read below only on the strength
            // of this result.
            ASSERT_EQ(made, expected) << "GL 2.1: " << gl21;
            if (!made)
                continue;
            EXPECT_EQ(u.shape, row.shape);
            // The shape tells which member of entry was set, so only that one is read; the cast
            // brings the three pointer types to one that can be compared with the table.
            const void* entry = u.shape == U::FLOATS ? static_cast<const void*>(u.entry.floats)
                                : u.shape == U::MATRICES ? static_cast<const void*>(u.entry.matrices)
                                                        : static_cast<const void*>(u.entry.ints);
            EXPECT_EQ(entry, row.entry);
            EXPECT_EQ(u.location, 5);
            EXPECT_EQ(u.count, 3);
            EXPECT_EQ(u.physicalIndex, 8u);
            EXPECT_EQ(u.end, 8u + 3 * def.elementSize);
            // The upload keeps the pointer it was given, so a definition has to outlive the
            // uploads made from it.
            EXPECT_EQ(u.definition, &def);
        }
    }
}

TEST(GLSLSource, LinkKeysKeepEveryIdWhole)
{
    using Key = GLSLLinkProgramManager::LinkKey;
    // Ids past 16 bits would have run into the neighbouring stage's bits.
    const Key a{1, 0, 65537}, b{1, 1, 1}, c{1, 65536, 0}, d{2, 0, 0};
    // With ids packed into 16-bit fields, 65537 is 65536 + 1 and a would equal b; likewise the
    // carry out of 65536 would turn c into d.
    const Key keys[] = {a, b, c, d};
    // Both loops take references into the same array, so equal addresses mean the same key. Two
    // keys may be equivalent under operator< exactly in that case, which also checks each key
    // against itself.
    for (const Key& x : keys)
        for (const Key& y : keys)
            EXPECT_EQ(!(x < y) && !(y < x), &x == &y);
    // A key is empty when all three ids are 0; a single stage is enough to make it non-empty.
    EXPECT_TRUE((Key{0, 0, 0}).isEmpty());
    EXPECT_FALSE((Key{0, 0, 1}).isEmpty());
}

TEST(GLSLSource, StructureExpansionIsBounded)
{
    Logging logging;
    // An empty structure in a huge array, and nesting that multiplies: both stop early.
    GpuNamedConstants defs;
    // Full expansion would give 100000 * 100000 names, so the scanner has to give up while
    // expanding, not afterwards. What it had entered by then stays in the map, as s[0].e[0].x
    // shows.
    GLSLLinkProgramManager::extractConstantDefs(
        "struct E { float x; };\nstruct S { E e[100000]; };\nuniform S s[100000];\nuniform vec4 after;", defs, "big");
    EXPECT_LT(defs.map.size(), 5000u);
    EXPECT_EQ(defs.map.count("s[0].e[0].x"), 1u);
    EXPECT_EQ(defs.map.count("after"), 1u) << "scanning goes on after the refused part";
    ASSERT_EQ(logging.lines.lines.size(), 1u);
    EXPECT_NE(logging.lines.lines[0].find("too many structure elements"), String::npos);

    // The bound is the text's, not each declarator's: many of them in a short text do not multiply it.
    String many = "struct L { vec4 v[16]; };\nuniform L a0[4096]";
    // Adds a1 to a31 to a0, making 32 arrays of 4096 elements, or 131072 entries if nothing held
    // them back.
    for (int i = 1; i < 32; ++i)
        many += ", a" + std::to_string(i) + "[4096]";
    many += ";\nuniform vec4 after;";
    GpuNamedConstants manyDefs;
    // Drops the warning from the first part so that the count at the end is for this text alone.
    logging.lines.lines.clear();
    GLSLLinkProgramManager::extractConstantDefs(many, manyDefs, "many");
    EXPECT_LT(manyDefs.map.size(), 4096u * 17) << "each element and member costs one of 4096";
    EXPECT_EQ(manyDefs.map.count("a0[0].v"), 1u);
    EXPECT_EQ(manyDefs.map.count("after"), 1u);
    EXPECT_EQ(logging.lines.lines.size(), 1u) << "said once";
}
