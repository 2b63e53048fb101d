/*
 * Ties GPU programs and their parameters to the stages of a pass. Setting a program by name looks
 * it up and forwards to the pointer overload, which loads it, gives it a fresh parameter set and
 * tells the material. isSupported() loads nothing itself, so it relies on setGpuProgram or _load()
 * having run first.
 */
#include "VeskPass.h"

#include "VeskException.h"
#include "VeskGpuProgramManager.h"
#include "VeskMaterial.h"

namespace Vesk {

Pass::Pass(Technique* parent, unsigned short index) : mParent(parent), mIndex(index) {}

size_t Pass::stageIndex(GpuProgramType stage)
{
    switch (stage)
    {
    case GPT_VERTEX_PROGRAM: return 0;
    case GPT_FRAGMENT_PROGRAM: return 1;
    case GPT_GEOMETRY_PROGRAM: return 2;
    }
    // Reached by a value outside the three cases, which must not turn into a slot number.
    VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "Unknown program type", "Pass::stageIndex");
}

void Pass::setGpuProgram(GpuProgramType stage, const GpuProgramPtr& program)
{
    Stage& s = slot(stage);
    // A null program empties the stage, parameters included, as these belong to the program.
    if (!program)
    {
        s.program.reset();
        s.parameters.reset();
    }
    else
    {
        if (program->getType() != stage)
            VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                        "Program " + program->getName() + " is a " + gpuProgramTypeToString(program->getType()) +
                            ", not a " + gpuProgramTypeToString(stage),
                        "Pass::setGpuProgram");
        // Loaded before the parameter set is made, so that it knows the named constants; a
        // failing load leaves the pass as it was.
        if (!program->isLoaded())
            program->load();
        GpuProgramParametersSharedPtr params = program->createParameters();
        // Both are assigned only once loading and createParameters have succeeded, so the stage
        // never pairs a new program with old parameters. Parameters given earlier are lost, even
        // when the same program is set again.
        s.program = program;
        s.parameters = params;
    }
    if (mParent && mParent->getParent())
        mParent->getParent()->_notifyNeedsRecompile();
}

void Pass::setGpuProgram(GpuProgramType stage, const String& programName)
{
    GpuProgramPtr program;
    if (GpuProgramManager* mgr = GpuProgramManager::getSingletonPtr())
        program = mgr->getProgramByName(programName);
    // A missing manager and an unknown name end in the same exception.
    if (!program)
        VESK_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Unable to locate program " + programName,
                    "Pass::setGpuProgram");
    setGpuProgram(stage, program);
}

void Pass::setGpuProgramParameters(GpuProgramType stage, const GpuProgramParametersSharedPtr& params)
{
    Stage& s = slot(stage);
    // The program has to come first, since setting one replaces the parameters.
    if (!s.program)
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS,
                    "This pass does not have a " + gpuProgramTypeToString(stage) + " to give parameters to",
                    "Pass::setGpuProgramParameters");
    s.parameters = params;
}

void Pass::_load()
{
    for (Stage& s : mStages)
        if (s.program && !s.program->isLoaded())
            s.program->load();
}

bool Pass::isSupported() const
{
    for (const Stage& s : mStages)
    {
        // An empty stage does not count against the pass, so a pass without programs is supported.
        if (!s.program)
            continue;
        // A high-level program that failed to compile stays unloaded.
        if (!s.program->isLoaded() || !s.program->isSupported())
            return false;
        // The delegate is asked as well, because the program set on the stage and the one that
        // gets bound may differ.
        GpuProgram* delegate = s.program->_getBindingDelegate();
        if (!delegate || !delegate->isSupported())
            return false;
    }
    return true;
}

}
