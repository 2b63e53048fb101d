#ifndef VESK_GL_GPU_PROGRAM_H
#define VESK_GL_GPU_PROGRAM_H

#include "core/VeskGLPrerequisites.h"
#include "state/VeskGLStateCache.h"
#include "VeskGpuProgram.h"
#include "VeskVertexIndexData.h"

namespace Vesk {

class GLRenderSystem;

/** The base of every low-level program the GL render system binds: what the render
    system asks of a bound program (bind, unbind, constant upload, which vertex
    semantics it takes as generic attributes at which index). The base does nothing in
    GL; a syntax without its own class gets one of these. */
class GLGpuProgram : public GpuProgram
{
public:
    GLGpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                 bool isManual = false, ManualResourceLoader* loader = 0);
    ~GLGpuProgram() override;

    /** Takes the program off every stage of the render system that holds it (host flag,
        active parameters, GL binding), then unloads it. The destructors of the kinds call
        it while their own unbind still exists, so a program that goes while bound leaves
        no stage pointing at it. */
    void unload() override;

    virtual void bindProgram() {}
    virtual void unbindProgram() {}
    /** Takes over the stage from the program bound there: by default that one is unbound,
        then this one bound. Kinds that share GL state may hand over directly. */
    virtual void bindProgramReplacing(GLGpuProgram* previous);
    /// Sends the constants whose variability meets the mask.
    virtual void bindProgramParameters(const GpuProgramParametersSharedPtr& params, uint16 mask);
    /// Sends the pass-iteration constant.
    virtual void bindProgramPassIterationParameters(const GpuProgramParametersSharedPtr& params);
    /// The generic attribute index of a semantic (and texture coordinate set).
    virtual GLuint getAttributeIndex(VertexElementSemantic semantic, uint32 index);
    /// Whether the semantic goes to the program as a generic attribute rather than a conventional array.
    virtual bool isAttributeValid(VertexElementSemantic semantic, uint32 index);

    GLuint getProgramID() const { return mProgramID; }
    /// Whether the state record's program bindings agree with GL (for tests; true without a record).
    bool _checkStateRecord() const;
    /** For programs made outside a GL program manager (tests): the render system whose
        record to bind through, and to tell when the program unloads. */
    void _setRenderSystem(GLRenderSystem* renderSystem);
    /// The ARB target of an ARB assembly program, 0 for every other kind.
    GLenum _getArbTarget() const { return mArbTarget; }

    /** The fixed generic attribute of each semantic, aliasing GL's conventional arrays
        (0 position, 2 normal, 3 colour, 4 secondary colour, 8-15 texture sets). */
    static GLuint getFixedAttributeIndex(VertexElementSemantic semantic, uint32 index);

    /** The 4 values of the register whose values start at `pos`, `remaining` of them
        belonging to the constant: straight from the array when all 4 do and lie inside
        it, otherwise copied into `pad` with zeros after them (a constant of 6 floats ends
        in a half register; the array may end inside one). */
    static const float* registerValues(const FloatConstantList& floats, size_t pos, size_t remaining, float pad[4]);

protected:
    void loadFromSource() override {}
    void unloadImpl() override {}

    /// The GL program object (ARB program name, ATI fragment shader, ...), 0 for none.
    GLuint mProgramID;
    /// What glEnable and the bind call take; set by the subclass.
    GLenum mGLTarget;
    /// A field rather than a virtual call: every program bind asks the one it replaces.
    GLenum mArbTarget = 0;
    /** The state record of the render system whose program manager made the program:
        every enable and binding of a program goes through it. Null for programs made by
        another manager (they have nothing to bind). */
    GLStateCache* mState;
    /** The render system whose stages may hold the program, known from construction so
        that binds need not note it: told when the program unloads. Null for programs no
        GL render system's manager made. */
    GLRenderSystem* mRenderSystem;
};

/// The ARB program target of a program type: vertex, fragment, NV geometry (others: vertex).
GLenum getGLShaderType(GpuProgramType programType);

/** A program in ARB assembly (GL_ARB_vertex_program, GL_ARB_fragment_program, and the
    NV geometry target): every assembly syntax except the nvparse and PS 1.x ones.
    Registers are the local parameters of the program. */
class GLArbGpuProgram : public GLGpuProgram
{
public:
    GLArbGpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                    bool isManual = false, ManualResourceLoader* loader = 0);
    ~GLArbGpuProgram() override;

    /// Also chooses the GL target.
    void setType(GpuProgramType t) override;

    void bindProgram() override;
    void unbindProgram() override;
    void bindProgramParameters(const GpuProgramParametersSharedPtr& params, uint16 mask) override;
    void bindProgramPassIterationParameters(const GpuProgramParametersSharedPtr& params) override;

    /// Another ARB program of the same target hands over without leaving the target.
    void bindProgramReplacing(GLGpuProgram* previous) override;

    GLenum getGLTarget() const { return mGLTarget; }


protected:
    void loadFromSource() override;
    void unloadImpl() override;

private:
    /// The record's slot of the target, found once when the type is set.
    GLStateCache::ArbTarget mTargetSlot = GLStateCache::ARB_VERTEX;
    /** Registers that follow each other both as registers and in the float array, with one
        variability: one call each where the driver takes several registers at once. Worked
        out from the register map when it changes, not on every upload. */
    struct RegisterRun
    {
        GLuint firstRegister;
        size_t physicalIndex;
        size_t floats;  // a multiple of 4 but for a constant that ends in a partial register
        uint16 variability;
    };
    /// Deletes the program name and tells the record, so that no target keeps it as bound.
    void deleteProgramName();
    /** Raises unless every register the map reaches is one of the driver's local
        parameters: beyond them GL refuses the call, and a register number past 32 bits
        would wrap onto a lower register. Part of building the plan, so no upload checks. */
    void checkRegisterLimit(const GpuLogicalBufferStruct& floatStruct) const;
    /// Raises (with the plan as it was) for a map that reaches beyond the driver's registers.
    void buildUploadPlan(const GpuLogicalBufferStruct& floatStruct);
    void uploadRun(GLenum target, const RegisterRun& run, const FloatConstantList& floats) const;
    /// Every upload but one run of whole registers with a current plan.
    void uploadPlanned(const GpuProgramParameters& params, uint16 mask);

    std::vector<RegisterRun> mUploadPlan;
    const GpuLogicalBufferStruct* mPlanStruct = 0;
    unsigned long mPlanVersion = 0;
    /// The array size the plan reaches to, and whether its runs are all whole registers.
    size_t mPlanEnd = 0;
    bool mPlanWholeRegisters = true;
    /// One run of whole registers: what bindProgramParameters sends in one call (one register, or
    /// several where GL_EXT_gpu_program_parameters is), without going through the plan.
    bool mPlanOneWholeRun = false;
};

/** The source line a program load failed at (1 = first, 0 = unknown): the "line N" the
    driver's error text starts with, else the line holding the error position. */
size_t programErrorLine(const String& source, GLint position, const String& errorText);
/// The text of a source line (1 = first) without its line break; empty beyond the end.
String sourceLine(const String& source, size_t lineNumber);
/** What a failed load reports: the driver's position and text, then the offending source
    line when the error can be placed within the source. */
String programLoadErrorMessage(const String& name, const String& source, GLint position, const String& errorText);

/// Factory of GLArbGpuProgram for the program manager.
GpuProgram* createGLArbGpuProgram(ResourceManager* creator, const String& name, ResourceHandle handle,
                                  const String& group, bool isManual, ManualResourceLoader* loader,
                                  GpuProgramType gptype, const String& syntaxCode);

}

#endif
