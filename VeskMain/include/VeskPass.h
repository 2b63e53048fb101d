#ifndef VESK_PASS_H
#define VESK_PASS_H

#include "VeskGpuProgram.h"

namespace Vesk {

class Technique;

/** One rendering pass of a technique: the GPU programs of each stage, each with the
    parameter set it is drawn with. A stage without a program runs the fixed pipeline. */
class _VeskExport Pass : public AllocatedObject
{
public:
    Pass(Technique* parent, unsigned short index);

    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    Technique* getParent() const { return mParent; }
    unsigned short getIndex() const { return mIndex; }

    /** Uses a program for its stage (the program's type) with a fresh parameter set made
        from it; the program is loaded first when it is not, so that its named constants
        are known. A null program returns that stage to the fixed pipeline. */
    void setGpuProgram(GpuProgramType stage, const GpuProgramPtr& program);
    /// The same with a program found by name (high-level programs first); raises
    /// ItemIdentityException when there is none of that name.
    void setGpuProgram(GpuProgramType stage, const String& programName);

    void setVertexProgram(const GpuProgramPtr& program) { setGpuProgram(GPT_VERTEX_PROGRAM, program); }
    void setVertexProgram(const String& name) { setGpuProgram(GPT_VERTEX_PROGRAM, name); }
    void setGeometryProgram(const GpuProgramPtr& program) { setGpuProgram(GPT_GEOMETRY_PROGRAM, program); }
    void setGeometryProgram(const String& name) { setGpuProgram(GPT_GEOMETRY_PROGRAM, name); }
    void setFragmentProgram(const GpuProgramPtr& program) { setGpuProgram(GPT_FRAGMENT_PROGRAM, program); }
    void setFragmentProgram(const String& name) { setGpuProgram(GPT_FRAGMENT_PROGRAM, name); }

    bool hasGpuProgram(GpuProgramType stage) const { return slot(stage).program != 0; }
    const GpuProgramPtr& getGpuProgram(GpuProgramType stage) const { return slot(stage).program; }
    /// The stage's parameter set; null without a program.
    const GpuProgramParametersSharedPtr& getGpuProgramParameters(GpuProgramType stage) const
    {
        return slot(stage).parameters;
    }
    /// Replaces the stage's parameter set; raises InvalidParametersException without a program.
    void setGpuProgramParameters(GpuProgramType stage, const GpuProgramParametersSharedPtr& params);

    bool hasVertexProgram() const { return hasGpuProgram(GPT_VERTEX_PROGRAM); }
    bool hasGeometryProgram() const { return hasGpuProgram(GPT_GEOMETRY_PROGRAM); }
    bool hasFragmentProgram() const { return hasGpuProgram(GPT_FRAGMENT_PROGRAM); }
    const GpuProgramPtr& getVertexProgram() const { return getGpuProgram(GPT_VERTEX_PROGRAM); }
    const GpuProgramPtr& getGeometryProgram() const { return getGpuProgram(GPT_GEOMETRY_PROGRAM); }
    const GpuProgramPtr& getFragmentProgram() const { return getGpuProgram(GPT_FRAGMENT_PROGRAM); }
    const GpuProgramParametersSharedPtr& getVertexProgramParameters() const
    {
        return getGpuProgramParameters(GPT_VERTEX_PROGRAM);
    }
    const GpuProgramParametersSharedPtr& getGeometryProgramParameters() const
    {
        return getGpuProgramParameters(GPT_GEOMETRY_PROGRAM);
    }
    const GpuProgramParametersSharedPtr& getFragmentProgramParameters() const
    {
        return getGpuProgramParameters(GPT_FRAGMENT_PROGRAM);
    }

    /// Loads every program of the pass that is not loaded.
    void _load();
    /// Whether every program of the pass loaded and runs on the active render system.
    bool isSupported() const;

private:
    struct Stage
    {
        GpuProgramPtr program;
        GpuProgramParametersSharedPtr parameters;
    };
    const Stage& slot(GpuProgramType stage) const { return mStages[stageIndex(stage)]; }
    Stage& slot(GpuProgramType stage) { return mStages[stageIndex(stage)]; }
    static size_t stageIndex(GpuProgramType stage);

    Technique* mParent;
    unsigned short mIndex;
    Stage mStages[3];
};

}

#endif
