// "!!TS1.0": texture shaders (GL_NV_texture_shader; texture_3d and dot_product_3d
// from GL_NV_texture_shader2). One operation per texture unit, at most four, each a
// statement "operation(arguments);" in unit order:
//
//   nop()  texture_1d()  texture_2d()  texture_3d()  texture_rectangle()
//   texture_cube_map()  pass_through()
//   cull_fragment(c, c, c, c)               c: less_than_zero | greater_equal_zero (s, t, r, q)
//   offset_2d(texN, a1, a2, a3, a4)         offset_rectangle(...) likewise
//   offset_2d_scale(texN, a1, a2, a3, a4, scale, bias)   offset_rectangle_scale(...)
//   dependent_ar(texN)  dependent_gb(texN)
//   dot products over consecutive units, each reading an earlier unit texN (or
//   expand(texN) for a signed [-1, 1] reading of an unsigned texture):
//     dot_product_2d_1of2 / _2of2, dot_product_rectangle_1of2 / _2of2,
//     dot_product_depth_replace_1of2 / _2of2, dot_product_3d_1of3 .. _3of3,
//     dot_product_cube_map_1of3 .. _3of3,
//     dot_product_reflect_cube_map_eye_from_qs_1of3 .. _3of3,
//     dot_product_reflect_cube_map_const_eye_1of3 .. _3of3 (the last also takes ex, ey, ez),
//     dot_product_cube_map_and_reflect_cube_map_eye_from_qs_1of3 .. _3of3,
//     dot_product_cube_map_and_reflect_cube_map_const_eye_1of3 .. _3of3 (likewise).
//
// Units the script does not use are set to nop, and unit 0 is left active.

#include "programs/nvparse/kit/VeskNvparseLexer.h"

namespace Vesk {
namespace Nvparse {

namespace {

// Caps the script and also sets how many units emit() programs, so raising it would make emit()
// touch units that previousUnit(), which accepts just tex0 to tex3, cannot name.
const int MaxStages = 4;

// The shape of an operation's argument list. It drives two switches that have to agree:
// Parser::statement() uses it to decide what to read, and emit() to decide which texture
// environment values to send.
enum class Args
{
    None,
    Cull,        // four conditions
    Previous,    // texN
    DotProduct,  // texN or expand(texN)
    DotEye,      // texN or expand(texN), ex, ey, ez
    Offset,      // texN, a1 .. a4
    OffsetScale  // texN, a1 .. a4, scale, bias
};

// One row of the operation table. A chain is still open after a row when part < parts. Operations
// outside a chain have part and parts both 1 and an empty family, so they neither open a chain nor
// continue one.
struct Operation
{
    std::string name;
    GLenum op;
    Args args;
    std::string family; // dot-product chains: the operations that must run together
    int part;           // 1-based place in the chain
    int parts;
};

// Builds the table in two steps: the single-unit operations are listed outright, then each chain
// is expanded into one row per part. The generated names are exactly the ones a script must spell.
std::vector<Operation> buildOperations()
{
    std::vector<Operation> ops = {
        {"nop", GL_NONE, Args::None, "", 1, 1},
        {"texture_1d", GL_TEXTURE_1D, Args::None, "", 1, 1},
        {"texture_2d", GL_TEXTURE_2D, Args::None, "", 1, 1},
        {"texture_3d", GL_TEXTURE_3D, Args::None, "", 1, 1},
        {"texture_rectangle", GL_TEXTURE_RECTANGLE_NV, Args::None, "", 1, 1},
        {"texture_cube_map", GL_TEXTURE_CUBE_MAP_ARB, Args::None, "", 1, 1},
        {"pass_through", GL_PASS_THROUGH_NV, Args::None, "", 1, 1},
        {"cull_fragment", GL_CULL_FRAGMENT_NV, Args::Cull, "", 1, 1},
        {"offset_2d", GL_OFFSET_TEXTURE_2D_NV, Args::Offset, "", 1, 1},
        {"offset_2d_scale", GL_OFFSET_TEXTURE_2D_SCALE_NV, Args::OffsetScale, "", 1, 1},
        {"offset_rectangle", GL_OFFSET_TEXTURE_RECTANGLE_NV, Args::Offset, "", 1, 1},
        {"offset_rectangle_scale", GL_OFFSET_TEXTURE_RECTANGLE_SCALE_NV, Args::OffsetScale, "", 1, 1},
        {"dependent_ar", GL_DEPENDENT_AR_TEXTURE_2D_NV, Args::Previous, "", 1, 1},
        {"dependent_gb", GL_DEPENDENT_GB_TEXTURE_2D_NV, Args::Previous, "", 1, 1},
    };
    // Every chain starts with plain dot products; its last units name what is looked up.
    struct Chain
    {
        // The operation name without its "_NofM" suffix. It is copied into Operation::family,
        // which is what checkChain() compares.
        const char* family;
        GLenum middle, last;
        int parts;
        bool constEye;
    } chains[] = {
        {"dot_product_2d", GL_DOT_PRODUCT_NV, GL_DOT_PRODUCT_TEXTURE_2D_NV, 2, false},
        {"dot_product_rectangle", GL_DOT_PRODUCT_NV, GL_DOT_PRODUCT_TEXTURE_RECTANGLE_NV, 2, false},
        {"dot_product_depth_replace", GL_DOT_PRODUCT_NV, GL_DOT_PRODUCT_DEPTH_REPLACE_NV, 2, false},
        {"dot_product_3d", GL_DOT_PRODUCT_NV, GL_DOT_PRODUCT_TEXTURE_3D_NV, 3, false},
        {"dot_product_cube_map", GL_DOT_PRODUCT_NV, GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV, 3, false},
        {"dot_product_reflect_cube_map_eye_from_qs", GL_DOT_PRODUCT_NV, GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV, 3,
         false},
        {"dot_product_reflect_cube_map_const_eye", GL_DOT_PRODUCT_NV,
         GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV, 3, true},
        {"dot_product_cube_map_and_reflect_cube_map_eye_from_qs", GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV,
         GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV, 3, false},
        {"dot_product_cube_map_and_reflect_cube_map_const_eye", GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV,
         GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV, 3, true},
    };
    for (const Chain& c : chains)
        for (int part = 1; part <= c.parts; ++part)
        {
            std::string name = std::string(c.family) + "_" + std::to_string(part) + "of" + std::to_string(c.parts);
            // The last part is tested first, so a two-part chain never uses middle. In a
            // three-part chain such as dot_product_cube_map_and_reflect_cube_map_eye_from_qs, part
            // 1 gets GL_DOT_PRODUCT_NV, part 2 gets GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV and part 3
            // gets GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV.
            GLenum op = part == c.parts ? c.last : part == 1 ? GL_DOT_PRODUCT_NV : c.middle;
            // The eye vector belongs to the final unit alone; parts 1 and 2 of a constant-eye
            // chain take the plain dot-product argument.
            Args args = part == c.parts && c.constEye ? Args::DotEye : Args::DotProduct;
            ops.push_back({name, op, args, c.family, part, c.parts});
        }
    return ops;
}

// The table is built on first use and never changed afterwards. That matters because
// findOperation() hands out pointers into it, and each Stage keeps one until emit() has run.
const std::vector<Operation>& operations()
{
    static const std::vector<Operation> ops = buildOperations();
    return ops;
}

// Exact, case-sensitive search through the table. Returns null for an unknown name, which
// statement() turns into an error.
const Operation* findOperation(const std::string& name)
{
    for (const Operation& op : operations())
        if (op.name == name)
            return &op;
    return 0;
}

// Spells the name of another part of the same chain for messages, in the format buildOperations()
// uses: family "dot_product_3d" with part 2 of 3 gives "dot_product_3d_2of3".
std::string chainPart(const Operation& op, int part)
{
    return op.family + "_" + std::to_string(part) + "of" + std::to_string(op.parts);
}

// What one statement asks of its texture unit; the index in Parser::stages is the unit number.
// Just the fields that the operation's Args calls for are filled in, and emit() reads no others.
struct Stage
{
    const Operation* op = 0;
    int line = 0;
    // Unit number of the texture read, or -1 for operations that read none. When parsing succeeds,
    // it is lower than the stage's own unit for every operation that takes a texN.
    int previous = -1;
    GLenum mapping = GL_UNSIGNED_IDENTITY_NV;
    GLint cull[4] = {GL_LESS, GL_LESS, GL_LESS, GL_LESS};
    GLfloat matrix[4] = {0, 0, 0, 0};
    GLfloat scale = 1, bias = 0;
    GLfloat eye[4] = {0, 0, 0, 0}; // GL reads three; the fourth keeps a reader of four in bounds
};

// Turns the token stream into stages and collects errors on the way. The stages are fit to send to
// GL just when the error list is empty, because a statement that fails halfway leaves its partly
// filled stage behind.
class Parser
{
public:
    Parser(TokenStream& in, ErrorList& errors) : mIn(in), mErrors(errors) {}

    std::vector<Stage> stages;

    // A syntax error throws out of statement(), is recorded here, and parsing resumes where
    // recover() leaves the stream, so one run can report several mistakes. It stops early once the
    // error list is full.
    void run()
    {
        while (!mIn.atEnd() && !mErrors.full())
        {
            try
            {
                statement();
            }
            catch (const ScriptError& e)
            {
                mErrors.add(e.line, e.message);
                mIn.recover(false);
            }
        }
        // checkChain() looks backwards from each new statement, so a chain cut off by the end of
        // the script has no later statement to expose it. A script ending in dot_product_3d_2of3
        // is caught here and told that dot_product_3d_3of3 is missing.
        if (!mErrors.full() && !stages.empty())
        {
            const Stage& last = stages.back();
            if (last.op && last.op->part < last.op->parts)
                mErrors.add(last.line, last.op->name + " must be followed by " +
                                           chainPart(*last.op, last.op->part + 1));
        }
    }

private:
    TokenStream& mIn;
    ErrorList& mErrors;

    void statement()
    {
        const Token& name = mIn.expectIdent("a texture shader operation");
        const Operation* op = findOperation(name.text);
        if (!op)
            mIn.failAt(name, "unknown texture shader operation '" + name.text + "'");
        // The unit is taken even when its arguments are wrong, so that later units
        // keep their numbers in the messages.
        int unit = static_cast<int>(stages.size());
        // The reference below is taken after the vector has grown, since growth may move the
        // elements. Nothing may be appended to stages while st is in use.
        stages.emplace_back();
        Stage& st = stages.back();
        st.op = op;
        st.line = name.line;
        // Equality rather than >= makes this report once, at the fifth statement. Parsing
        // continues, so mistakes in later statements are still found.
        if (unit == MaxStages)
            mErrors.add(name.line, "a texture shader has at most " + std::to_string(MaxStages) + " stages");
        // Must come after the stage is stored with its op, because checkChain() reads both
        // neighbours from stages.
        checkChain(unit, name);

        std::string context = "after '" + op->name + "'";
        mIn.expect('(', context.c_str());
        switch (op->args)
        {
        case Args::None:
            break;
        case Args::Cull:
            for (int i = 0; i < 4; ++i)
            {
                if (i)
                    comma(*op);
                const Token& c = mIn.expectIdent("less_than_zero or greater_equal_zero");
                if (c.text == "less_than_zero")
                    st.cull[i] = GL_LESS;
                else if (c.text == "greater_equal_zero")
                    st.cull[i] = GL_GEQUAL;
                else
                    mIn.failAt(c, "expected less_than_zero or greater_equal_zero, found '" + c.text + "'");
            }
            break;
        case Args::Previous:
            st.previous = previousUnit(unit);
            break;
        case Args::DotProduct:
        case Args::DotEye:
            // Besides the bare texN and expand(texN), an explicit unsigned(texN) is accepted; it
            // selects the same mapping as the bare form, which is the default in Stage.
            if (mIn.isWord("expand") || mIn.isWord("unsigned"))
            {
                std::string fn = mIn.next().text;
                mIn.expect('(', ("after '" + fn + "'").c_str());
                st.previous = previousUnit(unit);
                mIn.expect(')', ("to close '" + fn + "('").c_str());
                st.mapping = fn == "expand" ? GL_EXPAND_NORMAL_NV : GL_UNSIGNED_IDENTITY_NV;
            }
            else
                st.previous = previousUnit(unit);
            if (op->args == Args::DotEye)
                for (int i = 0; i < 3; ++i)
                {
                    comma(*op);
                    st.eye[i] = mIn.expectNumber("a number");
                }
            break;
        case Args::Offset:
        case Args::OffsetScale:
            // Both offset forms share the texture and the four matrix values; the scaled form then
            // reads two more numbers, scale before bias.
            st.previous = previousUnit(unit);
            for (GLfloat& m : st.matrix)
            {
                comma(*op);
                m = mIn.expectNumber("a number");
            }
            if (op->args == Args::OffsetScale)
            {
                comma(*op);
                st.scale = mIn.expectNumber("a number");
                comma(*op);
                st.bias = mIn.expectNumber("a number");
            }
            break;
        }
        mIn.expect(')', ("to close the arguments of '" + op->name + "'").c_str());
        mIn.expect(';', ("after '" + op->name + "(...)'").c_str());
    }

    // Looks for a closing parenthesis first, so that a short list such as "offset_2d(tex0, 1)" is
    // reported as having too few arguments instead of as a missing comma.
    void comma(const Operation& op)
    {
        if (mIn.isPunct(')'))
            mIn.fail("too few arguments for '" + op.name + "'");
        mIn.expect(',', ("between the arguments of '" + op.name + "'").c_str());
    }

    /// A dot-product chain runs on consecutive units: part n + 1 right after part n.
    void checkChain(int unit, const Token& at)
    {
        // Problems are added to the list instead of thrown, so the arguments of the current
        // statement are still parsed and checked.
        const Operation* before = unit > 0 ? stages[unit - 1].op : 0;
        const Operation& op = *stages[unit].op;
        bool beforeOpen = before && before->part < before->parts;
        // The error is placed on the earlier statement, the one whose chain was broken.
        if (beforeOpen && !(op.family == before->family && op.part == before->part + 1))
            mErrors.add(stages[unit - 1].line,
                        before->name + " must be followed by " + chainPart(*before, before->part + 1));
        // Independent of the test above, so one misplaced part can raise two messages:
        // dot_product_3d_3of3 straight after dot_product_3d_1of3 reports both that 1of3 lacks its
        // 2of3 and that 3of3 has no 2of3 before it.
        if (op.part > 1 && !(before && before->family == op.family && before->part + 1 == op.part))
            mErrors.add(at.line, op.name + " must follow " + chainPart(op, op.part - 1));
    }

    // Reads texN and returns N. The text must be exactly four characters ending in 0 to 3, so
    // "tex4" and "tex01" are refused.
    int previousUnit(int unit)
    {
        const Token& t = mIn.expectIdent("an earlier texture unit (tex0 .. tex3)");
        int n = -1;
        if (t.text.size() == 4 && t.text.compare(0, 3, "tex") == 0 && t.text[3] >= '0' && t.text[3] <= '3')
            n = t.text[3] - '0';
        if (n < 0)
            mIn.failAt(t, "expected an earlier texture unit (tex0 .. tex3), found '" + t.text + "'");
        // A unit can read just the units before it: in unit 2, tex0 and tex1 pass and tex2 fails.
        // It follows that no operation taking a texN can stand first.
        if (n >= unit)
            mIn.failAt(t, "stage " + std::to_string(unit) + " can only read an earlier stage, not " + t.text);
        return n;
    }
};

// Sends parsed stages to GL. It checks neither the stages nor the function pointers, so
// parseTextureShader() must have found no errors and confirmed the entry points first.
void emit(const std::vector<Stage>& stages, const CallTable& gl)
{
    for (int unit = 0; unit < MaxStages; ++unit)
    {
        gl.activeTextureARB(GL_TEXTURE0_ARB + unit);
        // Clears units beyond the script, so that operations left there by an earlier shader do
        // not stay in effect.
        if (unit >= static_cast<int>(stages.size()))
        {
            gl.texEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_NONE);
            continue;
        }
        const Stage& st = stages[unit];
        gl.texEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, static_cast<GLint>(st.op->op));
        switch (st.op->args)
        {
        case Args::None:
            break;
        case Args::Cull:
            gl.texEnviv(GL_TEXTURE_SHADER_NV, GL_CULL_MODES_NV, st.cull);
            break;
        case Args::Previous:
        case Args::Offset:
        case Args::OffsetScale:
        case Args::DotProduct:
        case Args::DotEye:
            // GL wants the texture unit's enum rather than its number: tex1 is sent as
            // GL_TEXTURE0_ARB + 1.
            gl.texEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV,
                       static_cast<GLint>(GL_TEXTURE0_ARB + st.previous));
            break;
        }
        if (st.op->args == Args::DotProduct || st.op->args == Args::DotEye)
            gl.texEnvi(GL_TEXTURE_SHADER_NV, GL_RGBA_UNSIGNED_DOT_PRODUCT_MAPPING_NV, static_cast<GLint>(st.mapping));
        if (st.op->args == Args::Offset || st.op->args == Args::OffsetScale)
            gl.texEnvfv(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_MATRIX_NV, st.matrix);
        if (st.op->args == Args::OffsetScale)
        {
            gl.texEnvf(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_SCALE_NV, st.scale);
            gl.texEnvf(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_BIAS_NV, st.bias);
        }
        if (st.op->args == Args::DotEye)
            gl.texEnvfv(GL_TEXTURE_SHADER_NV, GL_CONST_EYE_NV, st.eye);
    }
    gl.activeTextureARB(GL_TEXTURE0_ARB);
}

}

// Parses, then checks the driver, then emits. GL state is touched in the last step alone, so a
// script with any error leaves the current texture shader as it was. An empty script is valid and
// sets all the units to GL_NONE.
void parseTextureShader(TokenStream& in, ErrorList& errors, const CallTable& calls)
{
    Parser parser(in, errors);
    parser.run();
    if (!errors.empty())
        return;

    // Records which optional entry points this script needs, so that a driver lacking one is
    // refused only for scripts that would call it. The conditions must mirror the calls made in
    // emit().
    bool cull = false, offset = false, scale = false, eye = false;
    for (const Stage& st : parser.stages)
    {
        cull = cull || st.op->args == Args::Cull;
        offset = offset || st.op->args == Args::Offset || st.op->args == Args::OffsetScale;
        scale = scale || st.op->args == Args::OffsetScale;
        eye = eye || st.op->args == Args::DotEye;
    }
    // GL_NV_texture_shader2: the 3D lookups (a 3D texture, or one at the end of a
    // three-unit dot product) are not in the first extension.
    bool missing3D = false;
    // Runs through all the stages before giving up, so each unit that needs the second extension
    // gets its own message.
    for (const Stage& st : parser.stages)
        if (!calls.textureShader2 && (st.op->op == GL_TEXTURE_3D || st.op->op == GL_DOT_PRODUCT_TEXTURE_3D_NV))
        {
            errors.add(st.line, st.op->name + " needs GL_NV_texture_shader2, which the driver does not offer");
            missing3D = true;
        }
    if (missing3D)
        return;
    // The first two functions are needed by every script, even an empty one; the rest count as
    // missing only if a flag above asks for them.
    if (checkEntryPoints(errors, {
            {!calls.activeTextureARB, "glActiveTextureARB"},
            {!calls.texEnvi, "glTexEnvi"},
            {cull && !calls.texEnviv, "glTexEnviv"},
            {scale && !calls.texEnvf, "glTexEnvf"},
            {(offset || eye) && !calls.texEnvfv, "glTexEnvfv"},
        }))
        emit(parser.stages, calls);
}

}
}
