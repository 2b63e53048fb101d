#ifndef PS_1_4_H
#define PS_1_4_H

#include "programs/atifs/Compiler2Pass.h"

#include <GL/glew.h>

#include <string>
#include <vector>

/** Pixel shader assembly of versions 1.1 to 1.4 translated into GL_ATI_fragment_shader
    instructions.

    Pass 1 (the framework) parses with the two static tables of this class. Pass 2
    builds machine instructions: each a short run of words, an instruction kind
    followed by the arguments of one GL call, kept in four sections that mirror the
    two passes of an ATI fragment shader. The 1.1-1.3 texture-addressing
    instructions, which have no ATI counterpart, are expanded into 1.4 sequences
    through fixed macros. bindAllMachineInstToFragmentShader issues the GL calls
    between glBeginFragmentShaderATI and glEndFragmentShaderATI.

    Register mapping. 1.4: rN is GL_REG_N_ATI, tN texture coordinate set N.
    1.1-1.3: t0-t3 are GL_REG_0_ATI-GL_REG_3_ATI (a texture register holds its
    sample, and texture unit N writes register N), r0 and r1 are GL_REG_4_ATI and
    GL_REG_5_ATI; the final colour is moved into GL_REG_0_ATI by optimize(). */
class PS_1_4 : public Compiler2Pass
{
public:
    /// Kinds of machine instruction (the first word of each).
    enum MachineInstID
    {
        mi_COLOROP1, mi_COLOROP2, mi_COLOROP3,
        mi_ALPHAOP1, mi_ALPHAOP2, mi_ALPHAOP3,
        mi_SETCONSTANTS, mi_PASSTEXCOORD, mi_SAMPLEMAP,
        mi_TEX, mi_TEXCOORD, mi_TEXREG2RGB, mi_NOP
    };

    /// The four sections, in binding order.
    enum PhaseType { ptPHASE1TEX, ptPHASE1ALU, ptPHASE2TEX, ptPHASE2ALU };

    PS_1_4();
    ~PS_1_4() override;

    /// Issues the GL calls of all four sections; the caller has begun the definition.
    bool bindAllMachineInstToFragmentShader();

    /// Words of all four sections, counted in binding order.
    size_t getMachineInstCount() const;
    /// The i-th word counting through the sections in binding order; 0 past the end.
    uint32_t getMachineInst(size_t i) const;
    const std::vector<uint32_t>& getSection(PhaseType phase) const;

    /** The machine instructions one per line, readable: section, operation,
        destination with mask and modifiers, sources with theirs, e.g.
        "phase 2 alu    ColorOp3 CND   r0.rgb_sat, r1, -c0, r2.a_bx2". */
    std::vector<std::string> getMachineInstListing() const;

    /// Token ids: the index in the symbol library.
    enum SymbolID
    {
        // Terminals
        sid_PS_1_4, sid_PS_1_1, sid_PS_1_2, sid_PS_1_3,
        sid_C0, sid_C1, sid_C2, sid_C3, sid_C4, sid_C5, sid_C6, sid_C7,
        sid_V0, sid_V1,
        sid_ADD, sid_SUB, sid_MUL, sid_MAD, sid_LRP, sid_MOV, sid_CMP, sid_CND, sid_DP3, sid_DP4,
        sid_DEF,
        // destination write masks
        sid_R, sid_RA, sid_G, sid_GA, sid_B, sid_BA, sid_A, sid_RGBA, sid_RGB,
        sid_RG, sid_RGA, sid_RB, sid_RBA, sid_GB, sid_GBA,
        // source replicates
        sid_RRRR, sid_GGGG, sid_BBBB, sid_AAAA,
        // modifiers
        sid_X2, sid_X4, sid_D2, sid_SAT, sid_BIAS, sid_INVERT, sid_NEGATE, sid_BX2,
        sid_COMMA, sid_VALUE,
        sid_R0, sid_R1, sid_R2, sid_R3, sid_R4, sid_R5,
        sid_T0, sid_T1, sid_T2, sid_T3, sid_T4, sid_T5,
        sid_DP2ADD,
        sid_X8, sid_D8, sid_D4,
        sid_TEXCRD, sid_TEXLD,
        sid_STR, sid_STQ, sid_STRDR, sid_STQDQ,
        sid_BEM, sid_PHASE,
        sid_1R0, sid_1R1, sid_1T0, sid_1T1, sid_1T2, sid_1T3,
        sid_TEX, sid_TEXCOORD, sid_TEXM3X2PAD, sid_TEXM3X2TEX, sid_TEXM3X3PAD, sid_TEXM3X3TEX,
        sid_TEXM3X3SPEC, sid_TEXM3X3VSPEC,
        sid_TEXREG2AR, sid_TEXREG2GB, sid_TEXREG2RGB, sid_TEXDP3, sid_TEXDP3TEX,
        sid_SKIP, sid_PLUS,
        // Non-terminals
        sid_PROGRAM, sid_PROGRAMTYPE, sid_DECLCONSTS, sid_DEFCONST, sid_CONSTANT, sid_COLOR,
        sid_TEXSWIZZLE, sid_UNARYOP, sid_NUMVAL, sid_SEPERATOR, sid_ALUOPS, sid_TEXMASK,
        sid_TEXOP_PS1_1_3, sid_TEXOP_PS1_4, sid_ALU_STATEMENT, sid_DSTMODSAT,
        sid_UNARYOP_ARGS, sid_REG_PS1_4, sid_TEX_PS1_4, sid_REG_PS1_1_3, sid_TEX_PS1_1_3,
        sid_DSTINFO, sid_SRCINFO, sid_BINARYOP_ARGS, sid_TERNARYOP_ARGS, sid_TEMPREG,
        sid_DSTMASK, sid_PRESRCMOD, sid_SRCNAME, sid_SRCREP, sid_POSTSRCMOD, sid_DSTMOD,
        sid_DSTSAT, sid_BINARYOP, sid_TERNARYOP, sid_TEXOPS_PHASE1, sid_COISSUE,
        sid_PHASEMARKER, sid_TEXOPS_PHASE2, sid_TEXREG_PS1_4, sid_TEXOPS_PS1_4,
        sid_TEXOPS_PS1_1_3, sid_TEXCISCOP_PS1_1_3,
        sid_INVALID = 999
    };

    /// Context bits of the symbol library.
    enum ContextKeyPattern
    {
        ckp_PS_BASE = 0x1,
        ckp_PS_1_1 = 0x2,
        ckp_PS_1_2 = 0x4,
        ckp_PS_1_3 = 0x8,
        ckp_PS_1_4 = 0x10,
        ckp_PS_1_1_3 = ckp_PS_1_1,          // tokens of versions 1.1 to 1.3
        ckp_PS_1_2_3 = ckp_PS_1_2           // tokens of versions 1.2 and 1.3
    };

    static constexpr int SymbolTypeCount = 142;
    static constexpr int RulePathCount = 293;

    /// A token of a macro body patched from an operand of the instruction expanded.
    struct RegisterPatch
    {
        uint32_t macroOffset;   ///< token in the macro
        int registerBase;       ///< added to the operand's GL value to give a token id
        uint32_t operandIndex;  ///< 0 the destination, 1 the source
    };

    struct MacroRegModify
    {
        const TokenInst* macro;
        uint32_t macroSize;
        const RegisterPatch* patches;
        uint32_t patchCount;
    };

private:
    struct OpParram
    {
        GLuint Arg;
        bool Filled;
        GLuint MaskRep;
        GLuint Mod;
    };

    struct RegUsage
    {
        bool Phase1Write;
        bool Phase2Write;
    };

    static const int MAXOPPARRAMS = 5;

    bool doPass2() override;
    void clearAllMachineInst();
    void clearMachineInstState();
    bool Pass2scan(const TokenInst* Tokens, size_t size);
    bool setOpParram(const SymbolDef* symboldef);
    bool BuildMachineInst();
    /// The steps of BuildMachineInst: the machine operation and phase of the instruction
    /// read (texture-addressing instructions expand their macros), and of an arithmetic one.
    bool chooseMachineOp();
    bool chooseArithmeticOp();
    bool expandMacro(const MacroRegModify& MacroMod);
    bool expandMachineInstruction();
    void addMachineInst(PhaseType phase, uint32_t inst);
    void updateRegisterWriteState(PhaseType phase);
    void isRegisterReadValid(PhaseType phase, int param);
    void endFirstPass();
    void optimize();
    bool bindMachineInstInPassToFragmentShader(const std::vector<uint32_t>& PassMachineInstructions);
    std::vector<uint32_t>& section(PhaseType phase);
    bool isVersion1_1To1_3() const { return (mActiveContexts & ckp_PS_1_1) != 0; }

    std::vector<uint32_t> mPhase1TEX_mi;
    std::vector<uint32_t> mPhase1ALU_mi;
    std::vector<uint32_t> mPhase2TEX_mi;
    std::vector<uint32_t> mPhase2ALU_mi;

    uint32_t mOpType;
    uint32_t mOpInst;
    bool mDo_Alpha;
    PhaseType mInstructionPhase;
    int mArgCnt;
    int mConstantsPos;
    OpParram mOpParrams[MAXOPPARRAMS];
    RegUsage Phase_RegisterUsage[6];
    bool mMacroOn;
    unsigned int mTexm3x3padCount;
    unsigned int mLastInstructionPos;
    unsigned int mSecondLastInstructionPos;
    bool mPhaseMarkerFound;
    /// Source line of the instruction being built, reported when building it fails.
    int mOpLine;
    /// Coordinate register of the first dependent read (0: none yet).
    uint32_t mDependentReadReg;

    static bool LibInitialized;
    static SymbolDef PS_1_4_SymbolTypeLib[];
    static const RuleEntry PS_1_x_RulePath[];
};

#endif
