#include "programs/atifs/ps_1_4.h"

#include "core/VeskGLErrors.h"

#include <algorithm>

#include "programs/atifs/ps_1_4_tables.inc"

bool PS_1_4::LibInitialized = false;

namespace {

typedef Compiler2Pass::TokenInst Tok;

// Operand values minus these give the token id of the register a macro body names.
const int RBase = int(PS_1_4::sid_R0) - int(GL_REG_0_ATI);   // GL_REG_N_ATI -> 1.4 rN
const int TBase = int(PS_1_4::sid_1T0) - int(GL_REG_0_ATI);  // GL_REG_N_ATI -> 1.1-1.3 tN

static_assert(RBase == -35051 && TBase == -35025, "macro register bases");

#define MT(rule, token) {PS_1_4::rule, PS_1_4::token, 0, 0}

// texcoord tD; dp3 r4.x, rD, rS (the mask is set per expansion for texm3x3pad)
const Tok texm3x2pad[] = {
    MT(sid_TEXOP_PS1_1_3, sid_TEXCOORD), MT(sid_TEX_PS1_1_3, sid_1T0),
    MT(sid_BINARYOP, sid_DP3), MT(sid_REG_PS1_4, sid_R4), MT(sid_DSTMASK, sid_R),
    MT(sid_SEPERATOR, sid_COMMA), MT(sid_REG_PS1_4, sid_R0), MT(sid_SEPERATOR, sid_COMMA), MT(sid_REG_PS1_4, sid_R0),
};

// texcoord tD; dp3 r4.y, rD, rS; texld rD, r4
const Tok texm3x2tex[] = {
    MT(sid_TEXOP_PS1_1_3, sid_TEXCOORD), MT(sid_TEX_PS1_1_3, sid_1T0),
    MT(sid_BINARYOP, sid_DP3), MT(sid_REG_PS1_4, sid_R4), MT(sid_DSTMASK, sid_G),
    MT(sid_SEPERATOR, sid_COMMA), MT(sid_REG_PS1_4, sid_R0), MT(sid_SEPERATOR, sid_COMMA), MT(sid_REG_PS1_4, sid_R0),
    MT(sid_TEXOP_PS1_4, sid_TEXLD), MT(sid_REG_PS1_4, sid_R0), MT(sid_SEPERATOR, sid_COMMA), MT(sid_REG_PS1_4, sid_R4),
};

// texcoord tD; dp3 r4.x or r4.y, rD, rS
const Tok texm3x3pad[] = {
    MT(sid_TEXOP_PS1_1_3, sid_TEXCOORD), MT(sid_TEX_PS1_1_3, sid_1T0),
    MT(sid_BINARYOP, sid_DP3), MT(sid_REG_PS1_4, sid_R4), MT(sid_DSTMASK, sid_R),
    MT(sid_SEPERATOR, sid_COMMA), MT(sid_REG_PS1_4, sid_R0), MT(sid_SEPERATOR, sid_COMMA), MT(sid_REG_PS1_4, sid_R0),
};
const uint32_t texm3x3padMaskToken = 4;

// texcoord tD; dp3 r4.z, rD, rS; texld rD, r4
const Tok texm3x3tex[] = {
    MT(sid_TEXOP_PS1_1_3, sid_TEXCOORD), MT(sid_TEX_PS1_1_3, sid_1T0),
    MT(sid_BINARYOP, sid_DP3), MT(sid_REG_PS1_4, sid_R4), MT(sid_DSTMASK, sid_B),
    MT(sid_SEPERATOR, sid_COMMA), MT(sid_REG_PS1_4, sid_R0), MT(sid_SEPERATOR, sid_COMMA), MT(sid_REG_PS1_4, sid_R0),
    MT(sid_TEXOP_PS1_4, sid_TEXLD), MT(sid_REG_PS1_4, sid_R0), MT(sid_SEPERATOR, sid_COMMA), MT(sid_REG_PS1_4, sid_R4),
};

// texcoord tD; dp3 rD, rD, rS
const Tok texdp3[] = {
    MT(sid_TEXOP_PS1_1_3, sid_TEXCOORD), MT(sid_TEX_PS1_1_3, sid_1T0),
    MT(sid_BINARYOP, sid_DP3), MT(sid_REG_PS1_4, sid_R0),
    MT(sid_SEPERATOR, sid_COMMA), MT(sid_REG_PS1_4, sid_R0), MT(sid_SEPERATOR, sid_COMMA), MT(sid_REG_PS1_4, sid_R0),
};

// texcoord tD; dp3 rD, rD, rS; texld rD, rD
const Tok texdp3tex[] = {
    MT(sid_TEXOP_PS1_1_3, sid_TEXCOORD), MT(sid_TEX_PS1_1_3, sid_1T0),
    MT(sid_BINARYOP, sid_DP3), MT(sid_REG_PS1_4, sid_R0),
    MT(sid_SEPERATOR, sid_COMMA), MT(sid_REG_PS1_4, sid_R0), MT(sid_SEPERATOR, sid_COMMA), MT(sid_REG_PS1_4, sid_R0),
    MT(sid_TEXOP_PS1_4, sid_TEXLD), MT(sid_REG_PS1_4, sid_R0), MT(sid_SEPERATOR, sid_COMMA), MT(sid_REG_PS1_4, sid_R0),
};

// mov rD.x, rS.a; mov rD.y, rS.r; texld rD, rD
const Tok texreg2ar[] = {
    MT(sid_UNARYOP, sid_MOV), MT(sid_REG_PS1_4, sid_R0), MT(sid_DSTMASK, sid_R),
    MT(sid_SEPERATOR, sid_COMMA), MT(sid_REG_PS1_4, sid_R0), MT(sid_SRCREP, sid_AAAA),
    MT(sid_UNARYOP, sid_MOV), MT(sid_REG_PS1_4, sid_R0), MT(sid_DSTMASK, sid_G),
    MT(sid_SEPERATOR, sid_COMMA), MT(sid_REG_PS1_4, sid_R0), MT(sid_SRCREP, sid_RRRR),
    MT(sid_TEXOP_PS1_4, sid_TEXLD), MT(sid_REG_PS1_4, sid_R0), MT(sid_SEPERATOR, sid_COMMA), MT(sid_REG_PS1_4, sid_R0),
};

// mov rD.x, rS.g; mov rD.y, rS.b; texld rD, rD
const Tok texreg2gb[] = {
    MT(sid_UNARYOP, sid_MOV), MT(sid_REG_PS1_4, sid_R0), MT(sid_DSTMASK, sid_R),
    MT(sid_SEPERATOR, sid_COMMA), MT(sid_REG_PS1_4, sid_R0), MT(sid_SRCREP, sid_GGGG),
    MT(sid_UNARYOP, sid_MOV), MT(sid_REG_PS1_4, sid_R0), MT(sid_DSTMASK, sid_G),
    MT(sid_SEPERATOR, sid_COMMA), MT(sid_REG_PS1_4, sid_R0), MT(sid_SRCREP, sid_BBBB),
    MT(sid_TEXOP_PS1_4, sid_TEXLD), MT(sid_REG_PS1_4, sid_R0), MT(sid_SEPERATOR, sid_COMMA), MT(sid_REG_PS1_4, sid_R0),
};

#undef MT

const PS_1_4::RegisterPatch texm3xxpad_RegMods[] = {
    {1, TBase, 0}, {6, RBase, 0}, {8, RBase, 1}};
const PS_1_4::RegisterPatch texm3xxtex_RegMods[] = {
    {1, TBase, 0}, {6, RBase, 0}, {8, RBase, 1}, {10, RBase, 0}};
const PS_1_4::RegisterPatch texdp3_RegMods[] = {
    {1, TBase, 0}, {3, RBase, 0}, {5, RBase, 0}, {7, RBase, 1}};
const PS_1_4::RegisterPatch texdp3tex_RegMods[] = {
    {1, TBase, 0}, {3, RBase, 0}, {5, RBase, 0}, {7, RBase, 1}, {9, RBase, 0}, {11, RBase, 0}};
const PS_1_4::RegisterPatch texreg2xx_RegMods[] = {
    {1, RBase, 0}, {7, RBase, 0}, {13, RBase, 0}, {15, RBase, 0}, {4, RBase, 1}, {10, RBase, 1}};

#define MACRO(tokens, patches) {tokens, sizeof(tokens) / sizeof(Tok), patches, sizeof(patches) / sizeof(PS_1_4::RegisterPatch)}
const PS_1_4::MacroRegModify texm3x2pad_Macro = MACRO(texm3x2pad, texm3xxpad_RegMods);
const PS_1_4::MacroRegModify texm3x2tex_Macro = MACRO(texm3x2tex, texm3xxtex_RegMods);
const PS_1_4::MacroRegModify texm3x3pad_Macro = MACRO(texm3x3pad, texm3xxpad_RegMods);
const PS_1_4::MacroRegModify texm3x3tex_Macro = MACRO(texm3x3tex, texm3xxtex_RegMods);
const PS_1_4::MacroRegModify texdp3_Macro = MACRO(texdp3, texdp3_RegMods);
const PS_1_4::MacroRegModify texdp3tex_Macro = MACRO(texdp3tex, texdp3tex_RegMods);
const PS_1_4::MacroRegModify texreg2ar_Macro = MACRO(texreg2ar, texreg2xx_RegMods);
const PS_1_4::MacroRegModify texreg2gb_Macro = MACRO(texreg2gb, texreg2xx_RegMods);
#undef MACRO

// The longest macro body; expansions are patched in a copy of this size.
const uint32_t MaxMacroTokens = 16;

/// Words after the kind, per kind 0 to 8.
const uint32_t InstructionWords[] = {7, 10, 13, 6, 9, 12, 2, 3, 3};

bool isTempRegister(GLuint arg)
{
    return arg >= GL_REG_0_ATI && arg <= GL_REG_5_ATI;
}

}

PS_1_4::PS_1_4()
{
    static_assert(sizeof(PS_1_4_SymbolTypeLib) / sizeof(SymbolDef) == SymbolTypeCount,
                  "one symbol definition per token id");
    static_assert(sizeof(PS_1_x_RulePath) / sizeof(RuleEntry) == RulePathCount, "rule path size");
    static_assert(sid_PLUS == 98 && sid_PROGRAM == 99 && sid_TEXCISCOP_PS1_1_3 == 141, "token ids");

    // Reserved so that building and binding ordinary programs allocate nothing more.
    mPhase1TEX_mi.reserve(50);
    mPhase1ALU_mi.reserve(100);
    mPhase2TEX_mi.reserve(30);
    mPhase2ALU_mi.reserve(100);

    mSymbolTypeLib = PS_1_4_SymbolTypeLib;
    mSymbolTypeLibCnt = SymbolTypeCount;
    mRulePath = PS_1_x_RulePath;
    mRulePathLibCnt = RulePathCount;
    mValueID = sid_VALUE;

    // The tables are the process's; the first translator fills their derived fields
    // (a function-local static, so a race between two first translators cannot happen).
    static const bool initialised = [this] {
        InitSymbolTypeLib();
        LibInitialized = true;
        return true;
    }();
    (void)initialised;

    setStartContexts(ckp_PS_BASE);
    clearAllMachineInst();
}

PS_1_4::~PS_1_4() {}

std::vector<uint32_t>& PS_1_4::section(PhaseType phase)
{
    switch (phase)
    {
    case ptPHASE1TEX: return mPhase1TEX_mi;
    case ptPHASE1ALU: return mPhase1ALU_mi;
    case ptPHASE2TEX: return mPhase2TEX_mi;
    default: return mPhase2ALU_mi;
    }
}

const std::vector<uint32_t>& PS_1_4::getSection(PhaseType phase) const
{
    return const_cast<PS_1_4*>(this)->section(phase);
}

void PS_1_4::clearMachineInstState()
{
    mOpType = mi_NOP;
    mOpInst = sid_INVALID;
    mDo_Alpha = false;
    mArgCnt = 0;
    for (OpParram& p : mOpParrams)
        p = OpParram{0, false, 0, 0};
}

void PS_1_4::clearAllMachineInst()
{
    mPhase1TEX_mi.clear();
    mPhase1ALU_mi.clear();
    mPhase2TEX_mi.clear();
    mPhase2ALU_mi.clear();
    mPhaseMarkerFound = false;
    mConstantsPos = -4;
    mLastInstructionPos = 0;
    mSecondLastInstructionPos = 0;
    mMacroOn = false;
    mTexm3x3padCount = 0;
    mOpLine = 0;
    mDependentReadReg = 0;
    mInstructionPhase = ptPHASE1TEX;
    for (RegUsage& r : Phase_RegisterUsage)
        r = RegUsage{false, false};
    clearMachineInstState();
}

bool PS_1_4::doPass2()
{
    clearAllMachineInst();
    if (!Pass2scan(mTokenInstructions.data(), mTokenInstructions.size()))
        return false;
    endFirstPass();
    optimize();
    return true;
}

void PS_1_4::endFirstPass()
{
    // The GL starts its second pass where texture instructions follow arithmetic
    // ones. A dependent read after a first phase of texture instructions alone needs
    // an arithmetic instruction to end that phase: its coordinate moved onto itself
    // (rC = rC), which changes nothing.
    if (!mDependentReadReg || !mPhase1ALU_mi.empty())
        return;
    const uint32_t reg = mDependentReadReg;
    mPhase1ALU_mi.insert(mPhase1ALU_mi.end(), {mi_COLOROP1, GL_MOV_ATI, reg, GL_NONE, GL_NONE, reg, GL_NONE, GL_NONE});
}

bool PS_1_4::Pass2scan(const TokenInst* Tokens, size_t size)
{
    clearMachineInstState();
    for (size_t i = 0; i < size; ++i)
    {
        mCurrentLine = Tokens[i].line;
        mCharPos = Tokens[i].position;
        const SymbolDef* cursymboldef = &mSymbolTypeLib[Tokens[i].tokenId];

        switch (Tokens[i].ruleId)
        {
        // An instruction token: the one collected so far is complete.
        case sid_DEFCONST:
        case sid_UNARYOP:
        case sid_TEXOP_PS1_1_3:
        case sid_TEXOP_PS1_4:
        case sid_BINARYOP:
        case sid_TERNARYOP:
        case sid_PHASEMARKER:
        case sid_TEXCISCOP_PS1_1_3:
            if (!BuildMachineInst())
                return false;
            mOpInst = Tokens[i].tokenId;
            mOpLine = Tokens[i].line;
            // Macro bodies carry line 0: their instruction's line is the one to report.
            if (mMacroOn)
                mCurrentLine = mOpLine = 0;
            break;

        case sid_CONSTANT:
        case sid_COLOR:
        case sid_REG_PS1_4:
        case sid_TEX_PS1_4:
        case sid_REG_PS1_1_3:
        case sid_TEX_PS1_1_3:
            if (!setOpParram(cursymboldef))
                return false;
            break;

        case sid_NUMVAL:
            if (!setOpParram(cursymboldef))
                return false;
            ++mConstantsPos;
            break;

        case sid_SEPERATOR:
            ++mArgCnt;
            break;

        case sid_TEXSWIZZLE:
        case sid_DSTMASK:
        case sid_SRCREP:
            if (mArgCnt < MAXOPPARRAMS)
                mOpParrams[mArgCnt].MaskRep = cursymboldef->pass2Data;
            break;

        case sid_PRESRCMOD:
        case sid_POSTSRCMOD:
        case sid_DSTMOD:
        case sid_DSTSAT:
            if (mArgCnt < MAXOPPARRAMS)
                mOpParrams[mArgCnt].Mod |= cursymboldef->pass2Data;
            break;

        default:
            // the program header, "+" and the ignored mask of texcrd/texld
            break;
        }
    }
    return BuildMachineInst();
}

bool PS_1_4::setOpParram(const SymbolDef* symboldef)
{
    if (mArgCnt >= MAXOPPARRAMS)
        return false;
    if (mOpParrams[mArgCnt].Filled)
    {
        ++mArgCnt;
        if (mArgCnt >= MAXOPPARRAMS)
            return false;
    }
    mOpParrams[mArgCnt].Arg = symboldef->pass2Data;
    mOpParrams[mArgCnt].Filled = true;
    return true;
}

bool PS_1_4::BuildMachineInst()
{
    mOpType = mi_NOP;
    if (!chooseMachineOp() || !expandMachineInstruction())
    {
        // A failing instruction is reported at its own line, not at the token that
        // made it complete.
        mCurrentLine = mOpLine;
        return false;
    }
    clearMachineInstState();
    return true;
}

// Inline, each with its one caller: every instruction of every program passes through them.
inline bool PS_1_4::chooseMachineOp()
{
    switch (mOpInst)
    {
    case sid_ADD:
    case sid_SUB:
    case sid_MUL:
    case sid_MAD:
    case sid_LRP:
    case sid_MOV:
    case sid_CMP:
    case sid_CND:
    case sid_DP2ADD:
    case sid_DP3:
    case sid_DP4:
        return chooseArithmeticOp();

    case sid_DEF:
        mOpType = mi_SETCONSTANTS;
        mInstructionPhase = ptPHASE1TEX;
        return true;

    case sid_TEXCRD:
    case sid_TEXLD:
        mOpType = mOpInst == sid_TEXCRD ? mi_PASSTEXCOORD : mi_SAMPLEMAP;
        mInstructionPhase = mPhaseMarkerFound ? ptPHASE2TEX : ptPHASE1TEX;
        return true;

    case sid_PHASE:
        mPhaseMarkerFound = true;
        endFirstPass();
        return true;

    case sid_TEX:
    case sid_TEXCOORD:
        mOpType = mOpInst == sid_TEX ? mi_TEX : mi_TEXCOORD;
        mInstructionPhase = ptPHASE1TEX;
        return true;

    // The 1.1-1.3 texture-addressing instructions, each through its fixed macro.
    case sid_TEXM3X2PAD: return expandMacro(texm3x2pad_Macro);
    case sid_TEXM3X2TEX: return expandMacro(texm3x2tex_Macro);
    case sid_TEXM3X3TEX: return expandMacro(texm3x3tex_Macro);
    case sid_TEXREG2AR: return expandMacro(texreg2ar_Macro);
    case sid_TEXREG2GB: return expandMacro(texreg2gb_Macro);
    case sid_TEXDP3: return expandMacro(texdp3_Macro);
    case sid_TEXDP3TEX: return expandMacro(texdp3tex_Macro);
    case sid_TEXM3X3PAD:
        // The first of a program computes x, the second y; texm3x3tex adds z.
        if (mTexm3x3padCount > 1)
            return false;
        return expandMacro(texm3x3pad_Macro);

    case sid_INVALID:
        return true;

    default:
        // texm3x3spec, texm3x3vspec, texreg2rgb and bem have no translation yet:
        // refusing them beats a program that loads and renders something else.
        return false;
    }
}

inline bool PS_1_4::chooseArithmeticOp()
{
    // Each source needs a slot: one to three after the destination.
    if (mArgCnt < 1 || mArgCnt > 3)
        return false;
    mOpType = mi_COLOROP1 + uint32_t(mArgCnt - 1);

    // Versions 1.1 to 1.3 have one ALU block, and it must follow the texture
    // reads and the dependent reads their macros make: the last phase.
    if (isVersion1_1To1_3() && !mMacroOn)
        mInstructionPhase = ptPHASE2ALU;
    else
        mInstructionPhase = mPhaseMarkerFound ? ptPHASE2ALU : ptPHASE1ALU;

    // In versions 1.1 to 1.3 the condition of cnd can only be r0.a.
    if (mOpInst == sid_CND && isVersion1_1To1_3() && !mMacroOn &&
        (mOpParrams[1].Arg != GL_REG_4_ATI || mOpParrams[1].MaskRep != GL_ALPHA))
        return false;

    // No mask: colour and alpha. The alpha bit of a mask is a separate alpha op.
    if (mOpParrams[0].MaskRep == 0)
    {
        mDo_Alpha = true;
        mOpParrams[0].MaskRep = GL_RED_BIT_ATI | GL_GREEN_BIT_ATI | GL_BLUE_BIT_ATI;
    }
    else if (mOpParrams[0].MaskRep & 0x8)
    {
        mDo_Alpha = true;
        mOpParrams[0].MaskRep &= ~0x8u;
        if (mOpParrams[0].MaskRep == 0)
            mOpType = mi_NOP;  // an alpha operation alone
    }
    return true;
}

bool PS_1_4::expandMacro(const MacroRegModify& MacroMod)
{
    if (MacroMod.macroSize > MaxMacroTokens)
        return false;
    // Patched in a copy: the bodies are shared by every translator of the process.
    TokenInst body[MaxMacroTokens];
    std::copy(MacroMod.macro, MacroMod.macro + MacroMod.macroSize, body);
    for (uint32_t i = 0; i < MacroMod.patchCount; ++i)
    {
        const RegisterPatch& patch = MacroMod.patches[i];
        body[patch.macroOffset].tokenId = uint32_t(int(mOpParrams[patch.operandIndex].Arg) + patch.registerBase);
    }
    if (MacroMod.macro == texm3x3pad)
        body[texm3x3padMaskToken].tokenId = mTexm3x3padCount == 0 ? sid_R : sid_G;
    if (MacroMod.macro == texm3x3pad)
        ++mTexm3x3padCount;

    // The operands of a macro instruction are registers of its own kind only.
    for (uint32_t i = 0; i < MacroMod.patchCount; ++i)
    {
        const uint32_t id = body[MacroMod.patches[i].macroOffset].tokenId;
        if (id >= uint32_t(SymbolTypeCount))
            return false;
    }

    const int opLine = mOpLine;
    mMacroOn = true;
    clearMachineInstState();
    const bool passed = Pass2scan(body, MacroMod.macroSize);
    mMacroOn = false;
    mOpLine = opLine;
    return passed && mOpInst == sid_INVALID;
}

void PS_1_4::addMachineInst(PhaseType phase, uint32_t inst)
{
    section(phase).push_back(inst);
}

bool PS_1_4::expandMachineInstruction()
{
    PhaseType phase = mInstructionPhase;
    auto notePosition = [this, &phase] {
        if (phase == ptPHASE2ALU)
        {
            mSecondLastInstructionPos = mLastInstructionPos;
            mLastInstructionPos = unsigned(mPhase2ALU_mi.size());
        }
    };
    // cmp and cnd test their first source; GL_CND0_ATI and GL_CND_ATI test their
    // third argument: d = s0 >= 0 ? s1 : s2 is CND0(s1, s2, s0).
    int order[3] = {1, 2, 3};
    if (mOpInst == sid_CMP || mOpInst == sid_CND)
    {
        order[0] = 2;
        order[1] = 3;
        order[2] = 1;
    }
    auto addSources = [&] {
        for (int i = 0; i < mArgCnt; ++i)
        {
            const int slot = order[i];
            if (phase == ptPHASE2ALU)
                isRegisterReadValid(phase, slot);
            addMachineInst(phase, mOpParrams[slot].Arg);
            addMachineInst(phase, mOpParrams[slot].MaskRep);
            addMachineInst(phase, mOpParrams[slot].Mod);
        }
    };

    if (mOpType != mi_NOP)
    {
        notePosition();
        switch (mOpType)
        {
        case mi_COLOROP1:
        case mi_COLOROP2:
        case mi_COLOROP3:
            addMachineInst(phase, mOpType);
            addMachineInst(phase, mSymbolTypeLib[mOpInst].pass2Data);
            addMachineInst(phase, mOpParrams[0].Arg);
            addMachineInst(phase, mOpParrams[0].MaskRep);
            addMachineInst(phase, mOpParrams[0].Mod);
            addSources();
            updateRegisterWriteState(phase);
            break;

        case mi_SETCONSTANTS:
            if (mConstantsPos < 0)
                return false;
            addMachineInst(phase, mOpType);
            addMachineInst(phase, mOpParrams[0].Arg);
            addMachineInst(phase, uint32_t(mConstantsPos));
            break;

        case mi_PASSTEXCOORD:
        case mi_SAMPLEMAP:
            // A temporary as coordinate is a dependent read: the second pass.
            if (isTempRegister(mOpParrams[1].Arg))
            {
                phase = ptPHASE2TEX;
                mInstructionPhase = phase;
                if (!mDependentReadReg)
                    mDependentReadReg = mOpParrams[1].Arg;
                if (mPhaseMarkerFound)
                    endFirstPass();
            }
            addMachineInst(phase, mOpType);
            addMachineInst(phase, mOpParrams[0].Arg);
            addMachineInst(phase, mOpParrams[1].Arg);
            addMachineInst(phase, GL_SWIZZLE_STR_ATI + mOpParrams[1].MaskRep);
            updateRegisterWriteState(phase);
            break;

        case mi_TEX:
        case mi_TEXCOORD:
            // tN of versions 1.1 to 1.3: texture unit and coordinate set N into register N.
            addMachineInst(phase, mOpType == mi_TEX ? mi_SAMPLEMAP : mi_PASSTEXCOORD);
            addMachineInst(phase, mOpParrams[0].Arg);
            addMachineInst(phase, mOpParrams[0].Arg - GL_REG_0_ATI + GL_TEXTURE0_ARB);
            addMachineInst(phase, GL_SWIZZLE_STR_ATI);
            updateRegisterWriteState(phase);
            break;

        default:
            break;
        }
    }

    if (mDo_Alpha)
    {
        notePosition();
        addMachineInst(phase, mi_ALPHAOP1 + uint32_t(mArgCnt - 1));
        addMachineInst(phase, mSymbolTypeLib[mOpInst].pass2Data);
        addMachineInst(phase, mOpParrams[0].Arg);
        addMachineInst(phase, mOpParrams[0].Mod);
        addSources();
        updateRegisterWriteState(phase);
    }
    return true;
}

void PS_1_4::updateRegisterWriteState(PhaseType phase)
{
    const GLuint reg = mOpParrams[0].Arg;
    if (!isTempRegister(reg))
        return;
    RegUsage& usage = Phase_RegisterUsage[reg - GL_REG_0_ATI];
    if (phase == ptPHASE1TEX || phase == ptPHASE1ALU)
        usage.Phase1Write = true;
    else
        usage.Phase2Write = true;
}

void PS_1_4::isRegisterReadValid(PhaseType phase, int param)
{
    // A register's first-pass value reaches the second pass only through a
    // pass-coordinate instruction of the second pass.
    if (phase != ptPHASE2ALU)
        return;
    const GLuint reg = mOpParrams[param].Arg;
    if (!isTempRegister(reg))
        return;
    RegUsage& usage = Phase_RegisterUsage[reg - GL_REG_0_ATI];
    if (usage.Phase2Write)
        return;
    if (usage.Phase1Write && !mPhase1ALU_mi.empty())
    {
        addMachineInst(ptPHASE2TEX, mi_PASSTEXCOORD);
        addMachineInst(ptPHASE2TEX, reg);
        addMachineInst(ptPHASE2TEX, reg);
        addMachineInst(ptPHASE2TEX, GL_SWIZZLE_STR_ATI);
        usage.Phase2Write = true;
    }
}

void PS_1_4::optimize()
{
    // Versions 1.1 to 1.3 leave their colour in r0, which is GL_REG_4_ATI; the
    // shader's result is GL_REG_0_ATI.
    if (!isVersion1_1To1_3() || mPhase2ALU_mi.empty())
        return;

    std::vector<uint32_t>& alu = mPhase2ALU_mi;
    const unsigned last = mLastInstructionPos;
    const unsigned secondLast = mSecondLastInstructionPos;
    auto isAlpha = [&](unsigned pos) { return alu[pos] >= mi_ALPHAOP1 && alu[pos] <= mi_ALPHAOP3; };
    auto writesR0 = [&](unsigned pos) { return alu[pos + 2] == GL_REG_4_ATI; };
    auto fullColour = [&](unsigned pos) {
        return !isAlpha(pos) && alu[pos + 3] == (GL_RED_BIT_ATI | GL_GREEN_BIT_ATI | GL_BLUE_BIT_ATI);
    };

    // The last instruction writing the whole of r0 (a colour op on rgb with its
    // alpha op) can write the result register directly. Anything else (r1 last,
    // or only part of r0) is followed by a move of r0 into the result.
    if (last < alu.size() && isAlpha(last) && last != secondLast && writesR0(last) &&
        writesR0(secondLast) && fullColour(secondLast))
    {
        alu[last + 2] = GL_REG_0_ATI;
        alu[secondLast + 2] = GL_REG_0_ATI;
        return;
    }

    mSecondLastInstructionPos = unsigned(alu.size());
    alu.insert(alu.end(), {mi_COLOROP1, GL_MOV_ATI, GL_REG_0_ATI, GL_RED_BIT_ATI | GL_GREEN_BIT_ATI | GL_BLUE_BIT_ATI, 0,
                           GL_REG_4_ATI, GL_NONE, 0});
    mLastInstructionPos = unsigned(alu.size());
    alu.insert(alu.end(), {mi_ALPHAOP1, GL_MOV_ATI, GL_REG_0_ATI, 0, GL_REG_4_ATI, GL_NONE, 0});
}

bool PS_1_4::bindMachineInstInPassToFragmentShader(const std::vector<uint32_t>& PassMachineInstructions)
{
    const size_t instCount = PassMachineInstructions.size();
    if (instCount == 0)
        return true;
    const uint32_t* mi = PassMachineInstructions.data();
    bool error = false;
    size_t pos = 0;
    while (pos < instCount && mi[pos] <= mi_SAMPLEMAP)
    {
        const uint32_t kind = mi[pos];
        const size_t words = InstructionWords[kind];
        if (pos + words < instCount)
        {
            const uint32_t* a = mi + pos + 1;
            switch (kind)
            {
            case mi_COLOROP1:
                glColorFragmentOp1ATI(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
                break;
            case mi_COLOROP2:
                glColorFragmentOp2ATI(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
                break;
            case mi_COLOROP3:
                glColorFragmentOp3ATI(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12]);
                break;
            case mi_ALPHAOP1:
                glAlphaFragmentOp1ATI(a[0], a[1], a[2], a[3], a[4], a[5]);
                break;
            case mi_ALPHAOP2:
                glAlphaFragmentOp2ATI(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
                break;
            case mi_ALPHAOP3:
                glAlphaFragmentOp3ATI(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11]);
                break;
            case mi_SETCONSTANTS:
                // Four values from the def; a def that has not all of them is not sent.
                if (size_t(a[1]) + 4 <= mConstants.size())
                    glSetFragmentShaderConstantATI(a[0], &mConstants[a[1]]);
                else
                    return false;
                break;
            case mi_PASSTEXCOORD:
                glPassTexCoordATI(a[0], a[1], a[2]);
                break;
            case mi_SAMPLEMAP:
                glSampleMapATI(a[0], a[1], a[2]);
                break;
            }
            error = Vesk::discardGLErrors();
            if (error)
                return false;
        }
        pos += words + 1;
    }
    return !error;
}

bool PS_1_4::bindAllMachineInstToFragmentShader()
{
    bool passed = bindMachineInstInPassToFragmentShader(mPhase1TEX_mi);
    passed = bindMachineInstInPassToFragmentShader(mPhase1ALU_mi) && passed;
    passed = bindMachineInstInPassToFragmentShader(mPhase2TEX_mi) && passed;
    passed = bindMachineInstInPassToFragmentShader(mPhase2ALU_mi) && passed;
    return passed;
}

size_t PS_1_4::getMachineInstCount() const
{
    return mPhase1TEX_mi.size() + mPhase1ALU_mi.size() + mPhase2TEX_mi.size() + mPhase2ALU_mi.size();
}

uint32_t PS_1_4::getMachineInst(size_t i) const
{
    for (const std::vector<uint32_t>* s : {&mPhase1TEX_mi, &mPhase1ALU_mi, &mPhase2TEX_mi, &mPhase2ALU_mi})
    {
        if (i < s->size())
            return (*s)[i];
        i -= s->size();
    }
    return 0;
}
