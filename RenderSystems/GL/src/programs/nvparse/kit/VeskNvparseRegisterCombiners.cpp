// "!!RC1.0": register combiners (GL_NV_register_combiners, per-stage constants of
// GL_NV_register_combiners2).
//
// A script is a sequence of statements, in any order:
//
//   const0 = (r, g, b, a);              constant colour 0 (const1 likewise)
//   { ... }                             one general combiner stage, at most 8 (or the driver's
//                                       GL_MAX_GENERAL_COMBINERS_NV):
//       const0 = (r, g, b, a);          this stage's own constant
//       rgb   { ops }                   the RGB portion
//       alpha { ops }                   the alpha portion
//   final_product = e * f;              the final combiner's E * F
//   out.rgb = lerp(a, b, c) + d;        the final combiner's A*B + (1-A)*C + D; also
//                                       a * b + d, lerp(a, b, c), a * b, d, a + d
//   out.a = g;                          the final combiner's G
//   clamp_color_sum();                  clamp spare0 + col1 before the final combiner
//
// Portion ops (the first product is AB, the second CD):
//   r = a . b;    r = a * b;    r = a;    r = sum();    r = mux();
//   scale_by_two();  scale_by_four();  scale_by_one_half();
//   bias_by_negative_one_half();  bias_by_negative_one_half_scale_by_two();
//
// Registers: zero, discard, fog, col0, col1, tex0-tex3, spare0, spare1, const0,
// const1, and in the final combiner final_product (E*F) and color_sum (spare0 + col1).
// A register may take a component: .rgb, .a, or .b (blue, alpha portion only).
// Input mappings: x (signed identity; unsigned in the final combiner), -x,
// unsigned(x), unsigned_invert(x) or 1 - x, expand(x), -expand(x), half_bias(x),
// -half_bias(x). The final combiner takes only the unsigned ones.

#include "programs/nvparse/kit/VeskNvparseLexer.h"

#include <algorithm>
#include <cstring>

namespace Vesk {
namespace Nvparse {

namespace {

const size_t MaxGeneralCombiners = 8;

struct Register
{
    const char* name;
    GLenum value;
};

// Maps the script's words to GL names, and back again in registerName(), which works because no
// value occurs twice.
const Register registers[] = {
    {"zero", GL_ZERO},
    {"discard", GL_DISCARD_NV},
    {"fog", GL_FOG},
    {"col0", GL_PRIMARY_COLOR_NV},
    {"col1", GL_SECONDARY_COLOR_NV},
    {"tex0", GL_TEXTURE0_ARB},
    {"tex1", GL_TEXTURE1_ARB},
    {"tex2", GL_TEXTURE2_ARB},
    {"tex3", GL_TEXTURE3_ARB},
    {"spare0", GL_SPARE0_NV},
    {"spare1", GL_SPARE1_NV},
    {"const0", GL_CONSTANT_COLOR0_NV},
    {"const1", GL_CONSTANT_COLOR1_NV},
    {"final_product", GL_E_TIMES_F_NV},
    {"color_sum", GL_SPARE0_PLUS_SECONDARY_COLOR_NV},
};

const Register* findRegister(const std::string& name)
{
    for (const Register& r : registers)
        if (name == r.name)
            return &r;
    return 0;
}

bool isWritable(GLenum reg)
{
    // zero, fog, the constants, final_product and color_sum fall to the default and are refused as
    // outputs. discard counts as writable: naming it means the result is dropped.
    switch (reg)
    {
    case GL_DISCARD_NV:
    case GL_PRIMARY_COLOR_NV:
    case GL_SECONDARY_COLOR_NV:
    case GL_TEXTURE0_ARB:
    case GL_TEXTURE1_ARB:
    case GL_TEXTURE2_ARB:
    case GL_TEXTURE3_ARB:
    case GL_SPARE0_NV:
    case GL_SPARE1_NV:
        return true;
    default:
        return false;
    }
}

/// Where an input is read; decides the default component and what is allowed.
enum class Slot
{
    GeneralRGB,
    GeneralAlpha,
    FinalABCD,
    FinalEF,
    FinalG
};

bool isFinal(Slot s) { return s == Slot::FinalABCD || s == Slot::FinalEF || s == Slot::FinalG; }

struct Input
{
    GLenum reg = GL_ZERO;
    GLenum mapping = GL_UNSIGNED_IDENTITY_NV;
    GLenum usage = GL_RGB;
};

Input zeroInput(GLenum usage)
{
    Input in;
    in.usage = usage;
    return in;
}

/// unsigned_invert(zero): the constant 1 that turns a product into a copy.
Input oneInput(GLenum usage)
{
    Input in = zeroInput(usage);
    in.mapping = GL_UNSIGNED_INVERT_NV;
    return in;
}

// What one rgb or alpha block sets, laid out as the combiner calls take it. Product k (0 for AB, 1
// for CD) owns var[2k], var[2k + 1], out[k] and dot[k]; out[2] is shared by sum() and mux(), so a
// portion holds one of them. A portion left untouched computes zero and discards its outputs.
struct Portion
{
    bool given = false;
    Input var[4];
    GLenum out[3] = {GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV}; // AB, CD, sum/mux
    bool dot[2] = {false, false};
    int products = 0;
    bool sumGiven = false;
    bool mux = false;
    int sumLine = 0;
    GLenum scale = GL_NONE;
    GLenum bias = GL_NONE;
    bool scaleGiven = false;
    bool biasGiven = false;

    explicit Portion(GLenum usage)
    {
        for (Input& v : var)
            v = zeroInput(usage);
    }
};

// The flag tells a constant that was not set from one set to (0, 0, 0, 0). emit() sends nothing
// for an unset global one, and falls back to the global value for an unset stage one.
struct Constant
{
    bool given = false;
    GLfloat v[4] = {0, 0, 0, 0};
};

struct Stage
{
    int line = 0; ///< of its opening brace
    Constant constant[2];
    Portion rgb{GL_RGB};
    Portion alpha{GL_ALPHA};
};

struct Script
{
    Constant constant[2];
    std::vector<Stage> stages;
    Input final[7]; // A .. G
    bool rgbGiven = false;
    bool alphaGiven = false;
    bool productGiven = false;
    bool clamp = false;
};

// Recursive descent over the token stream: run() reads top-level statements, stageBlock() the
// items of a general combiner, and portionBlock() the ops of a portion, all through the same
// statements() loop. A failed check throws and is caught by the innermost loop, so a bad op does
// not abandon the block around it. A few errors go straight to mErrors.add() instead, where
// parsing can go on from the same place.
class Parser
{
public:
    Parser(TokenStream& in, ErrorList& errors) : mIn(in), mErrors(errors) {}

    void run()
    {
        statements(false, [this] { topStatement(); });
    }

    Script script;

private:
    TokenStream& mIn;
    ErrorList& mErrors;

    template <typename F>
    void statements(bool insideBlock, F body)
    {
        // A closing brace ends a block and is left for the caller to check; at top level it
        // reaches the body, which rejects it. A full error list stops the loops at all levels: the
        // enclosing expect() may still throw, but add() then ignores the message.
        while (!mIn.atEnd() && !(insideBlock && mIn.isPunct('}')) && !mErrors.full())
        {
            try
            {
                body();
            }
            catch (const ScriptError& e)
            {
                mErrors.add(e.line, e.message);
                mIn.recover(insideBlock);
            }
        }
    }

    void topStatement()
    {
        // In const0 and const1 the character at index 5 is the digit, so subtracting '0' picks
        // constant[0] or constant[1].
        const Token& t = mIn.peek();
        if (mIn.isPunct('{'))
            stageBlock();
        else if (mIn.isWord("const0") || mIn.isWord("const1"))
            constant(script.constant[t.text[5] - '0'], "");
        else if (mIn.isWord("out"))
            finalOutput();
        else if (mIn.isWord("final_product"))
            finalProduct();
        else if (mIn.isWord("clamp_color_sum"))
        {
            mIn.next();
            mIn.expectEmptyCall("clamp_color_sum");
            mIn.expect(';', "after 'clamp_color_sum()'");
            script.clamp = true;
        }
        else if (mIn.isWord("rgb") || mIn.isWord("alpha"))
            mIn.fail("'" + t.text + "' belongs inside a general combiner block { ... }");
        else
            mIn.fail("unknown statement " + describe(t));
    }

    void constant(Constant& c, const char* where)
    {
        const Token& name = mIn.next();
        std::string n = name.text;
        mIn.expect('=', ("after '" + n + "'").c_str());
        mIn.expect('(', ("to open the value of " + n).c_str());
        // Values gather in a local first, so a statement that breaks off halfway leaves the
        // constant unset and a later one is not called a repeat.
        GLfloat v[4];
        for (int i = 0; i < 4; ++i)
        {
            if (i)
                mIn.expect(',', ("between the components of " + n).c_str());
            v[i] = mIn.expectNumber("a number");
        }
        mIn.expect(')', ("after the fourth component of " + n).c_str());
        mIn.expect(';', ("after the value of " + n).c_str());
        if (c.given)
            mIn.failAt(name, n + " is given twice" + where);
        c.given = true;
        std::memcpy(c.v, v, sizeof v);
    }

    void stageBlock()
    {
        const Token& open = mIn.next();
        int line = open.line;
        // Added rather than thrown, so the surplus stage is still parsed and its own errors show
        // up. The stage is stored as well, so the count moves on to 9 and a tenth block does not
        // repeat the message.
        if (script.stages.size() == MaxGeneralCombiners)
            mErrors.add(line, "too many general combiners (at most " + std::to_string(MaxGeneralCombiners) + ")");
        script.stages.emplace_back();
        script.stages.back().line = line;
        size_t index = script.stages.size() - 1;
        statements(true, [this, index] { stageItem(script.stages[index]); });
        mIn.expect('}', "to close the general combiner");
        mIn.accept(';');
    }

    void stageItem(Stage& stage)
    {
        const Token& t = mIn.peek();
        if (mIn.isWord("const0") || mIn.isWord("const1"))
            constant(stage.constant[t.text[5] - '0'], " in this general combiner");
        else if (mIn.isWord("rgb"))
            portionBlock(stage.rgb, true);
        else if (mIn.isWord("alpha"))
            portionBlock(stage.alpha, false);
        else
            mIn.fail("expected rgb { ... }, alpha { ... } or a constant in a general combiner, found " +
                     describe(t));
    }

    void portionBlock(Portion& p, bool rgb)
    {
        // Thrown before anything is consumed, so recover() starts at the word, meets the opening
        // brace and skips the repeated block whole.
        if (p.given)
            mIn.fail(std::string("the ") + (rgb ? "rgb" : "alpha") + " portion is given twice");
        mIn.next();
        p.given = true;
        mIn.expect('{', rgb ? "after 'rgb'" : "after 'alpha'");
        statements(true, [this, &p, rgb] { portionOp(p, rgb); });
        mIn.expect('}', rgb ? "to close the rgb portion" : "to close the alpha portion");
        mIn.accept(';');
        // GL refuses a sum or mux output beside a dot product.
        if (p.sumGiven && p.out[2] != GL_DISCARD_NV && (p.dot[0] || p.dot[1]))
            mErrors.add(p.sumLine, "sum() and mux() cannot be kept in a portion that takes a dot product");
    }

    void portionOp(Portion& p, bool rgb)
    {
        const Token& first = mIn.peek();
        static const struct
        {
            const char* word;
            GLenum scale, bias;
        } scaleBias[] = {
            {"scale_by_two", GL_SCALE_BY_TWO_NV, GL_NONE},
            {"scale_by_four", GL_SCALE_BY_FOUR_NV, GL_NONE},
            {"scale_by_one_half", GL_SCALE_BY_ONE_HALF_NV, GL_NONE},
            {"bias_by_negative_one_half", GL_NONE, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV},
            {"bias_by_negative_one_half_scale_by_two", GL_SCALE_BY_TWO_NV, GL_BIAS_BY_NEGATIVE_ONE_HALF_NV},
        };
        for (const auto& sb : scaleBias)
        {
            if (!mIn.isWord(sb.word))
                continue;
            mIn.next();
            mIn.expectEmptyCall(sb.word);
            mIn.expect(';', (std::string("after '") + sb.word + "()'").c_str());
            // The combined word sets both scale and bias, so it clashes with an earlier
            // scale_by_two() although both ask for the same scale. Writing
            // bias_by_negative_one_half() and scale_by_two() separately gives the same result as
            // the one word.
            if (sb.scale != GL_NONE)
            {
                if (p.scaleGiven)
                    mIn.failAt(first, "the output scale is given twice");
                p.scaleGiven = true;
                p.scale = sb.scale;
            }
            if (sb.bias != GL_NONE)
            {
                if (p.biasGiven)
                    mIn.failAt(first, "the output bias is given twice");
                p.biasGiven = true;
                p.bias = sb.bias;
            }
            // Tested after each scale or bias op on the values gathered so far, so the order does
            // not matter: scale_by_four() then bias_by_negative_one_half() fails at the second,
            // and so does the reverse.
            if (p.bias != GL_NONE && (p.scale == GL_SCALE_BY_ONE_HALF_NV || p.scale == GL_SCALE_BY_FOUR_NV))
                mIn.failAt(first, "bias_by_negative_one_half() goes only with no scale or scale_by_two()");
            return;
        }

        GLenum dst = destination(rgb);
        mIn.expect('=', "after the output register");
        // Without a following parenthesis the word is read as a register name and rejected there
        // as unknown.
        if ((mIn.isWord("sum") || mIn.isWord("mux")) && mIn.isPunct('(', 1))
        {
            std::string word = mIn.next().text;
            mIn.expectEmptyCall(word);
            mIn.expect(';', ("after '" + word + "()'").c_str());
            if (p.sumGiven)
                mIn.failAt(first, "a portion has one sum() or mux()");
            checkRepeatedOutput(p, dst, first);
            p.sumGiven = true;
            // The line is kept because a dot product may still follow; portionBlock() tests the
            // pair at the closing brace.
            p.sumLine = first.line;
            p.mux = word == "mux";
            p.out[2] = dst;
            return;
        }

        Slot slot = rgb ? Slot::GeneralRGB : Slot::GeneralAlpha;
        GLenum usage = rgb ? GL_RGB : GL_ALPHA;
        Input a = input(slot);
        // A lone register becomes a product with 1: for spare0 = tex0, A is tex0 and B is
        // unsigned_invert(zero), so AB is tex0.
        Input b;
        bool dot = false;
        if (mIn.accept('.'))
        {
            dot = true;
            b = input(slot);
        }
        else if (mIn.accept('*'))
            b = input(slot);
        else
            b = oneInput(usage);
        mIn.expect(';', "after the expression");
        // Also the bound for the arrays below: past this test k is 0 or 1, and 2 * k + 1 is at
        // most 3.
        if (p.products == 2)
            mIn.failAt(first, "a portion has at most two products (AB and CD)");
        if (dot && !rgb)
            mIn.failAt(first, "dot products are only available in the rgb portion");
        checkRepeatedOutput(p, dst, first);
        int k = p.products++;
        p.var[2 * k] = a;
        p.var[2 * k + 1] = b;
        p.out[k] = dst;
        p.dot[k] = dot;
    }

    void checkRepeatedOutput(const Portion& p, GLenum dst, const Token& at)
    {
        // Unused outputs hold discard too, so it may repeat. Other registers are compared with all
        // three outputs, sum or mux included; the rgb and alpha portions are separate objects, so
        // both may write spare0.
        if (dst == GL_DISCARD_NV)
            return;
        for (GLenum o : p.out)
            if (o == dst)
                mIn.failAt(at, "'" + registerName(dst) + "' is written twice in this portion");
    }

    static std::string registerName(GLenum reg)
    {
        for (const Register& r : registers)
            if (r.value == reg)
                return r.name;
        return "?";
    }

    GLenum destination(bool rgb)
    {
        const Token& t = mIn.expectIdent("an output register or a scale");
        const Register* r = findRegister(t.text);
        if (!r)
            mIn.failAt(t, "unknown register or operation '" + t.text + "'");
        if (!isWritable(r->value))
            mIn.failAt(t, "'" + t.text + "' cannot be written");
        // A selector is consumed when it is rgb, a or b; other words stay in the stream and make
        // the expect('=') in portionOp() fail.
        if (mIn.isPunct('.') && mIn.peek(1).kind == TokenKind::Ident)
        {
            const Token& sel = mIn.peek(1);
            if (sel.text == "rgb" || sel.text == "a" || sel.text == "b")
            {
                mIn.next();
                mIn.next();
                if (sel.text != (rgb ? "rgb" : "a"))
                    mIn.failAt(sel, "'" + t.text + "." + sel.text + "' is not an output of the " +
                                        (rgb ? "rgb" : "alpha") + " portion");
            }
        }
        return r->value;
    }

    Input input(Slot slot)
    {
        const Token& start = mIn.peek();
        bool negate = mIn.accept('-');
        Input in;
        // The default for a bare register. Starting with the unsigned mapping in the final
        // combiner lets a plain name pass the test at the end of this method.
        in.mapping = isFinal(slot) ? GL_UNSIGNED_IDENTITY_NV : GL_SIGNED_IDENTITY_NV;
        // Reads 1 - x as unsigned_invert(x). The number is compared by value, so 1.0 - tex0 works
        // too, while -1 - tex0 is left to fail as a missing register.
        if (!negate && start.kind == TokenKind::Number && start.value == 1.0 && mIn.isPunct('-', 1))
        {
            mIn.next();
            mIn.next();
            in.mapping = GL_UNSIGNED_INVERT_NV;
            registerRef(slot, in);
        }
        else if ((mIn.isWord("unsigned") || mIn.isWord("unsigned_invert") || mIn.isWord("expand") ||
                  mIn.isWord("half_bias")) &&
                 mIn.isPunct('(', 1))
        {
            const Token& fn = mIn.next();
            mIn.next();
            registerRef(slot, in);
            mIn.expect(')', ("to close '" + fn.text + "('").c_str());
            if (fn.text == "unsigned" || fn.text == "unsigned_invert")
            {
                if (negate)
                    mIn.failAt(start, "'-' cannot be applied to " + fn.text + "()");
                in.mapping = fn.text == "unsigned" ? GL_UNSIGNED_IDENTITY_NV : GL_UNSIGNED_INVERT_NV;
            }
            else if (fn.text == "expand")
                in.mapping = negate ? GL_EXPAND_NEGATE_NV : GL_EXPAND_NORMAL_NV;
            else
                in.mapping = negate ? GL_HALF_BIAS_NEGATE_NV : GL_HALF_BIAS_NORMAL_NV;
        }
        else
        {
            registerRef(slot, in);
            if (negate)
                in.mapping = GL_SIGNED_NEGATE_NV;
        }
        // Catches a minus as well as expand() and half_bias(): -tex0 has become
        // GL_SIGNED_NEGATE_NV by now and fails here in a final slot.
        if (isFinal(slot) && in.mapping != GL_UNSIGNED_IDENTITY_NV && in.mapping != GL_UNSIGNED_INVERT_NV)
            mIn.failAt(start, "the final combiner takes only unsigned() and unsigned_invert() inputs");
        return in;
    }

    void registerRef(Slot slot, Input& in)
    {
        const Token& t = mIn.expectIdent("a register");
        const Register* r = findRegister(t.text);
        if (!r)
            mIn.failAt(t, "unknown register '" + t.text + "'");
        in.reg = r->value;
        // Without a selector the slot decides: tex0 means tex0.a in an alpha portion and in out.a,
        // and tex0.rgb elsewhere.
        in.usage = (slot == Slot::GeneralAlpha || slot == Slot::FinalG) ? GL_ALPHA : GL_RGB;
        std::string sel;
        // The dot is both selector and dot-product operator. In tex0 . tex1 the word after it is
        // no selector, so nothing is consumed and portionOp() sees the operator; in tex0.a . tex1
        // the first dot is taken here and the second left.
        if (mIn.isPunct('.') && mIn.peek(1).kind == TokenKind::Ident)
        {
            const std::string& s = mIn.peek(1).text;
            if (s == "rgb" || s == "a" || s == "b")
            {
                sel = s;
                mIn.next();
                mIn.next();
                in.usage = s == "rgb" ? GL_RGB : s == "a" ? GL_ALPHA : GL_BLUE;
            }
        }
        std::string name = "'" + t.text + (sel.empty() ? "" : "." + sel) + "'";

        if (in.reg == GL_DISCARD_NV)
            mIn.failAt(t, "'discard' cannot be read");
        // The three tests go from the place to the component: general combiners cannot read these
        // two, then E, F and G cannot, and A to D take them as rgb. final_product.a therefore
        // fails even where final_product is allowed.
        bool finalOnly = in.reg == GL_E_TIMES_F_NV || in.reg == GL_SPARE0_PLUS_SECONDARY_COLOR_NV;
        if (finalOnly && !isFinal(slot))
            mIn.failAt(t, "'" + t.text + "' is only available in the final combiner");
        if (finalOnly && slot != Slot::FinalABCD)
            mIn.failAt(t, "'" + t.text + "' cannot feed final_product or out.a");
        if (finalOnly && in.usage != GL_RGB)
            mIn.failAt(t, "'" + t.text + "' has only rgb");
        // Usage is rgb, alpha or blue by now. An rgb portion takes the first two, an alpha portion
        // the last two, A to F the first two, and G alpha alone.
        switch (slot)
        {
        case Slot::GeneralRGB:
            if (in.usage == GL_BLUE)
                mIn.failAt(t, name + ": '.b' is only available in the alpha portion");
            break;
        case Slot::GeneralAlpha:
            if (in.usage == GL_RGB)
                mIn.failAt(t, name + ": '.rgb' is not available in the alpha portion");
            break;
        case Slot::FinalABCD:
        case Slot::FinalEF:
            if (in.usage == GL_BLUE)
                mIn.failAt(t, name + ": '.b' is not available in the final combiner");
            break;
        case Slot::FinalG:
            if (in.usage != GL_ALPHA)
                mIn.failAt(t, name + ": out.a takes an alpha input");
            break;
        }
        // Plain fog in an alpha portion means fog.a and is refused as well; fog.b is still
        // accepted there.
        if (in.reg == GL_FOG && in.usage == GL_ALPHA && !isFinal(slot))
            mIn.failAt(t, "the fog factor (fog.a) is only available in the final combiner");
    }

    void finalOutput()
    {
        const Token& out = mIn.next();
        mIn.expect('.', "after 'out'");
        const Token& sel = mIn.expectIdent("rgb or a after 'out.'");
        if (sel.text == "rgb")
            finalRGB(out);
        else if (sel.text == "a" || sel.text == "alpha")
            finalAlpha(out);
        else
            mIn.failAt(sel, "expected out.rgb or out.a, found 'out." + sel.text + "'");
    }

    struct Term
    {
        int factors; // 1 plain register, 2 product, 3 lerp
        Input in[3];
    };

    // Reads the whole sum into terms first and then places them in A*B + (1-A)*C + D, since where
    // a register goes depends on the other terms.
    void finalRGB(const Token& at)
    {
        mIn.expect('=', "after 'out.rgb'");
        std::vector<Term> terms;
        do
        {
            Term term{};
            if (mIn.isWord("lerp") && mIn.isPunct('(', 1))
            {
                mIn.next();
                mIn.next();
                term.factors = 3;
                for (int i = 0; i < 3; ++i)
                {
                    if (i)
                        mIn.expect(',', "between the arguments of lerp()");
                    term.in[i] = input(Slot::FinalABCD);
                }
                mIn.expect(')', "to close lerp(");
            }
            else
            {
                term.factors = 1;
                term.in[0] = input(Slot::FinalABCD);
                if (mIn.accept('*'))
                {
                    term.factors = 2;
                    term.in[1] = input(Slot::FinalABCD);
                }
            }
            terms.push_back(term);
            if (terms.size() > 2 && mIn.isPunct('+'))
                mIn.failAt(at, "out.rgb is lerp(a, b, c) or a * b, plus at most one more register");
        } while (mIn.accept('+'));
        mIn.expect(';', "after the expression of out.rgb");

        size_t plain = 0;
        for (const Term& t : terms)
            plain += t.factors == 1;
        // At most two terms, at most one of them a product or lerp: for a * b + c * d, plain is 0
        // and 2 - 0 exceeds 1.
        if (terms.size() > 2 || terms.size() - plain > 1)
            mIn.failAt(at, "out.rgb is lerp(a, b, c) or a * b, plus at most one more register");
        if (script.rgbGiven)
            mIn.failAt(at, "out.rgb is given twice");
        script.rgbGiven = true;

        Input* f = script.final;
        // D holds spare0 from defaultFinalCombiner(). Without this reset, out.rgb = a * b would
        // have spare0 added to it. E, F and G are not touched, so their statements may come before
        // or after.
        for (int i = 0; i < 4; ++i)
            f[i] = zeroInput(GL_RGB);
        // Terms may come in either order: for d + a * b, plain is 1, so the register goes to D and
        // the product to A and B.
        for (size_t i = 0; i < terms.size(); ++i)
        {
            const Term& t = terms[i];
            if (t.factors == 3)
            {
                // With a, b and c in place, A * B + (1 - A) * C is a * b + (1 - a) * c, the blend
                // that lerp() stands for.
                f[0] = t.in[0];
                f[1] = t.in[1];
                f[2] = t.in[2];
            }
            else if (t.factors == 2)
            {
                f[0] = t.in[0];
                f[1] = t.in[1];
            }
            else if (plain == 2 && i == 0)
            {
                // x + y: x * 1 + y
                f[0] = t.in[0];
                f[1] = oneInput(GL_RGB);
            }
            else
                f[3] = t.in[0];
        }
    }

    void finalAlpha(const Token& at)
    {
        mIn.expect('=', "after 'out.a'");
        Input g = input(Slot::FinalG);
        mIn.expect(';', "after the expression of out.a");
        if (script.alphaGiven)
            mIn.failAt(at, "out.a is given twice");
        script.alphaGiven = true;
        script.final[6] = g;
    }

    void finalProduct()
    {
        const Token& at = mIn.next();
        mIn.expect('=', "after 'final_product'");
        Input e = input(Slot::FinalEF);
        mIn.expect('*', "between the two factors of final_product");
        Input f = input(Slot::FinalEF);
        mIn.expect(';', "after the expression of final_product");
        if (script.productGiven)
            mIn.failAt(at, "final_product is given twice");
        script.productGiven = true;
        // E and F are zero until set, so a script that reads final_product without this statement
        // gets zero.
        script.final[4] = e;
        script.final[5] = f;
    }
};

void emitPortion(const CallTable& gl, GLenum stage, GLenum portion, const Portion& p)
{
    // The four variable names are consecutive values, so v maps 0 to 3 onto A to D. Unset ones are
    // sent as zero, so nothing of an earlier set-up stays in the portion.
    for (int v = 0; v < 4; ++v)
        gl.combinerInputNV(stage, portion, GL_VARIABLE_A_NV + v, p.var[v].reg, p.var[v].mapping, p.var[v].usage);
    gl.combinerOutputNV(stage, portion, p.out[0], p.out[1], p.out[2], p.scale, p.bias,
                        p.dot[0] ? GL_TRUE : GL_FALSE, p.dot[1] ? GL_TRUE : GL_FALSE,
                        p.mux ? GL_TRUE : GL_FALSE);
}

// Issues the calls, with the checks already done by parseRegisterCombiners(). For the stages in
// use, inputs and outputs are written whether or not the script mentions them, so an earlier
// script does not show through. Constants given nowhere are the exception: they keep the value
// they have in the context.
void emit(const Script& s, const CallTable& gl)
{
    for (int i = 0; i < 2; ++i)
        if (s.constant[i].given)
            gl.combinerParameterfvNV(GL_CONSTANT_COLOR0_NV + i, s.constant[i].v);

    // A script of final combiner alone still needs one general stage, which then
    // writes nothing.
    std::vector<Stage> stages = s.stages;
    if (stages.empty())
        stages.emplace_back();
    gl.combinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, static_cast<GLint>(stages.size()));

    for (size_t i = 0; i < stages.size(); ++i)
    {
        GLenum stage = GL_COMBINER0_NV + static_cast<GLenum>(i);
        // Per-stage constants replace the global ones in the general combiners, so a
        // stage without its own gets the global value.
        for (int c = 0; c < 2; ++c)
        {
            // With a global const0 and a second stage that has its own, the first stage gets the
            // global value and the second its own; a constant given nowhere is passed over.
            const Constant& own = stages[i].constant[c];
            const Constant& value = own.given ? own : s.constant[c];
            // The entry may be null here when the script gives global constants alone, because
            // parseRegisterCombiners() requires it for stage constants only.
            if (value.given && gl.combinerStageParameterfvNV)
                gl.combinerStageParameterfvNV(stage, GL_CONSTANT_COLOR0_NV + c, value.v);
        }
        emitPortion(gl, stage, GL_RGB, stages[i].rgb);
        emitPortion(gl, stage, GL_ALPHA, stages[i].alpha);
    }

    // Sent when off as well, or the clamp of an earlier script would stay on.
    gl.combinerParameteriNV(GL_COLOR_SUM_CLAMP_NV, s.clamp ? GL_TRUE : GL_FALSE);
    for (int v = 0; v < 7; ++v)
        gl.finalCombinerInputNV(GL_VARIABLE_A_NV + v, s.final[v].reg, s.final[v].mapping, s.final[v].usage);
}

/// Reports the first stage beyond the ones the driver has; true when there is none.
bool withinDriverStages(const Script& s, ErrorList& errors, const CallTable& calls)
{
    // GL_NV_register_combiners promises at least two general stages, and names eight at
    // most; a driver that does not answer is taken to have all eight.
    GLint driverStages = 0;
    calls.getIntegerv(GL_MAX_GENERAL_COMBINERS_NV, &driverStages);
    const size_t limit = driverStages > 0 ? std::min(size_t(driverStages), MaxGeneralCombiners) : MaxGeneralCombiners;
    if (s.stages.size() <= limit)
        return true;
    // Stages count from 0, so stages[limit] is the first one too many: with a limit of 2, the
    // third block.
    errors.add(s.stages[limit].line,
               "too many general combiners for the driver (it has " + std::to_string(limit) + ")");
    return false;
}

void defaultFinalCombiner(Script& s)
{
    // out.rgb = spare0, out.a = spare0.a
    for (int i = 0; i < 6; ++i)
        s.final[i] = zeroInput(GL_RGB);
    // A, B and C are zero, so A*B + (1-A)*C + D leaves D, which is spare0.
    s.final[3].reg = GL_SPARE0_NV;
    s.final[6] = zeroInput(GL_ALPHA);
    s.final[6].reg = GL_SPARE0_NV;
}

}

void parseRegisterCombiners(TokenStream& in, ErrorList& errors, const CallTable& calls)
{
    Parser parser(in, errors);
    // Has to come before run(): statements overwrite the defaults they concern, and the other
    // order would undo them.
    defaultFinalCombiner(parser.script);
    parser.run();
    // Errors put in the list before this call count too, so a script the lexer complained about
    // issues nothing.
    if (!errors.empty())
        return;

    const Script& s = parser.script;
    bool stageConstants = false;
    for (const Stage& st : s.stages)
        stageConstants = stageConstants || st.constant[0].given || st.constant[1].given;
    bool globalConstants = s.constant[0].given || s.constant[1].given;
    // The order matters: withinDriverStages() calls getIntegerv, so the check that it is there
    // runs first and && stops when it fails. The two constant calls are required just when the
    // script gives such constants.
    if (checkEntryPoints(errors, {
            {!calls.combinerParameteriNV, "glCombinerParameteriNV"},
            {!calls.combinerInputNV, "glCombinerInputNV"},
            {!calls.combinerOutputNV, "glCombinerOutputNV"},
            {!calls.finalCombinerInputNV, "glFinalCombinerInputNV"},
            {globalConstants && !calls.combinerParameterfvNV, "glCombinerParameterfvNV"},
            {stageConstants && !calls.combinerStageParameterfvNV, "glCombinerStageParameterfvNV"},
            {!calls.getIntegerv, "glGetIntegerv"},
        }) &&
        withinDriverStages(s, errors, calls))
        emit(s, calls);
}

}
}
