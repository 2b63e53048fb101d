// Binding assembly programs and sending their constants per draw, through the render
// system against the raw glBindProgramARB + glProgramLocalParameter4fvARB calls for the
// same draws, in the same run. Each draw switches between two vertex/fragment program
// pairs and sends a 4x4 matrix and a colour to the vertex program and a colour to the
// fragment program (six registers). Measured twice: the binding and the constants alone
// (what happens outside the draw call), and whole frames with an indexed quad drawn by
// the render system's _render after each on both paths (so that only the program work
// differs; the draw path itself is DrawBench's). Reports frame time (or instructions
// under callgrind), GL calls per frame and heap allocations per draw.
//
// Usage: ProgramBindBench [--quick]   (needs DISPLAY; --quick runs few frames, for callgrind)

#include "VeskBench.h"
#include "VeskBenchQuad.h"

#include "VeskGpuProgramManager.h"
#include "VeskHardwareBufferManager.h"
#include "VeskRenderSystem.h"
#include "VeskRenderWindow.h"
#include "VeskResourceGroupManager.h"
#include "VeskVertexIndexData.h"
#include "VeskViewport.h"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

using namespace Vesk;
using namespace VeskBench;

namespace {

const char* const kVertexProgram = "!!ARBvp1.0\n"
                                   "PARAM mvp[4] = { program.local[0..3] };\n"
                                   "PARAM tint = program.local[4];\n"
                                   "DP4 result.position.x, mvp[0], vertex.position;\n"
                                   "DP4 result.position.y, mvp[1], vertex.position;\n"
                                   "DP4 result.position.z, mvp[2], vertex.position;\n"
                                   "DP4 result.position.w, mvp[3], vertex.position;\n"
                                   "MOV result.color, tint;\n"
                                   "END\n";

const char* const kFragmentProgram = "!!ARBfp1.0\n"
                                     "PARAM scale = program.local[0];\n"
                                     "MUL result.color, fragment.color, scale;\n"
                                     "END\n";

/// The values one draw sends, kept both as engine parameter sets and as raw arrays.
struct DrawConstants
{
    GpuProgramParametersSharedPtr vertex, fragment;
    float rawVertex[5][4];
    float rawFragment[4];
};

class ProgramBindBenchmark
{
public:
    ProgramBindBenchmark(RenderSystem* rs, int draws) : mRs(rs), mDraws(draws)
    {
        GpuProgramManager& pm = GpuProgramManager::getSingleton();
        for (int p = 0; p < 2; ++p)
        {
            const String n = std::to_string(p);
            mVertex[p] = pm.loadFromString("bench.vp" + n, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
                                           kVertexProgram, GPT_VERTEX_PROGRAM, "arbvp1");
            mFragment[p] = pm.loadFromString("bench.fp" + n, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
                                             kFragmentProgram, GPT_FRAGMENT_PROGRAM, "arbfp1");
            mVertexId[p] = programId(mVertex[p]);
            mFragmentId[p] = programId(mFragment[p]);
        }
        for (int i = 0; i < draws; ++i)
        {
            DrawConstants& c = mConstants[i];
            Matrix4 m;
            m.makeTrans(Vector3(0.001f * (i % 100), 0, 0));
            const Vector4 tint(1, 0.5f, 0.25f * (i % 4), 1);
            const Vector4 scale(0.5f + 0.001f * (i % 500), 1, 1, 1);
            c.vertex = mVertex[i % 2]->createParameters();
            c.vertex->setConstant(0, m);
            c.vertex->setConstant(4, tint);
            c.fragment = mFragment[i % 2]->createParameters();
            c.fragment->setConstant(0, scale);
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k)
                    c.rawVertex[r][k] = m[r][k];
            for (int k = 0; k < 4; ++k)
            {
                c.rawVertex[4][k] = tint[k];
                c.rawFragment[k] = scale[k];
            }
        }

    }

    ~ProgramBindBenchmark()
    {
        GpuProgramManager& pm = GpuProgramManager::getSingleton();
        for (int p = 0; p < 2; ++p)
        {
            pm.remove(mVertex[p]);
            pm.remove(mFragment[p]);
        }
    }

    void engineFrame(bool draw)
    {
        for (int i = 0; i < mDraws; ++i)
        {
            const DrawConstants& c = mConstants[i];
            mRs->bindGpuProgram(mVertex[i % 2].get());
            mRs->bindGpuProgram(mFragment[i % 2].get());
            mRs->bindGpuProgramParameters(GPT_VERTEX_PROGRAM, c.vertex, GPV_ALL);
            mRs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, c.fragment, GPV_ALL);
            if (draw)
                mRs->_render(mQuad.op);
        }
        mRs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
        mRs->unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
        glFinish();
    }

    /// The least a hand-written program does for the same picture: the targets enabled
    /// once a frame, then per draw the two binds and six registers (and the same draw).
    /// With `sameCalls`, the GL calls the render system makes on this driver instead (the
    /// vertex program's five registers in one glProgramLocalParameters4fvEXT where it has
    /// it), which leaves the engine's own instructions as the difference.
    void rawFrame(bool draw, bool sameCalls = false)
    {
        const bool batched = sameCalls && GLEW_EXT_gpu_program_parameters && glProgramLocalParameters4fvEXT;
        glEnable(GL_VERTEX_PROGRAM_ARB);
        glEnable(GL_FRAGMENT_PROGRAM_ARB);
        for (int i = 0; i < mDraws; ++i)
        {
            const DrawConstants& c = mConstants[i];
            glBindProgramARB(GL_VERTEX_PROGRAM_ARB, mVertexId[i % 2]);
            glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, mFragmentId[i % 2]);
            if (batched)
                glProgramLocalParameters4fvEXT(GL_VERTEX_PROGRAM_ARB, 0, 5, c.rawVertex[0]);
            else
                for (GLuint r = 0; r < 5; ++r)
                    glProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, r, c.rawVertex[r]);
            glProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, 0, c.rawFragment);
            if (draw)
                mRs->_render(mQuad.op);
        }
        // Back to the state the engine left, so that both paths start alike.
        glBindProgramARB(GL_VERTEX_PROGRAM_ARB, 0);
        glBindProgramARB(GL_FRAGMENT_PROGRAM_ARB, 0);
        glDisable(GL_VERTEX_PROGRAM_ARB);
        glDisable(GL_FRAGMENT_PROGRAM_ARB);
        glFinish();
    }

    /// The read-back centre pixel of a frame of each path, drawn into the viewport.
    bool samePicture()
    {
        return VeskBench::sameFirstPixel([&] { engineFrame(true); }, [&] { rawFrame(true); });
    }

    unsigned long engineAllocations()
    {
        return countAllocations([&] { engineFrame(false); });
    }

private:
    static GLuint programId(const GpuProgramPtr& p)
    {
        // The name GL knows the program by, as the raw path must use it.
        GLint id = 0;
        glBindProgramARB(p->getType() == GPT_VERTEX_PROGRAM ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB, 0);
        RenderSystem* rs = Root::getSingleton().getRenderSystem();
        rs->bindGpuProgram(p.get());
        glGetProgramivARB(p->getType() == GPT_VERTEX_PROGRAM ? GL_VERTEX_PROGRAM_ARB : GL_FRAGMENT_PROGRAM_ARB,
                          GL_PROGRAM_BINDING_ARB, &id);
        rs->unbindGpuProgram(p->getType());
        return static_cast<GLuint>(id);
    }

    RenderSystem* mRs;
    int mDraws;
    GpuProgramPtr mVertex[2], mFragment[2];
    GLuint mVertexId[2], mFragmentId[2];
    std::map<int, DrawConstants> mConstants;
    IndexedQuad mQuad;
};


}

int main(int argc, char** argv)
{
    Options opt = init(argc, argv, "ProgramBindBench");
    bool hookWorks = checkAllocHook();

    Engine e("ProgramBindBench.log");
    RenderSystem* rs = setUpProgramBench(e);

    Report report("ProgramBindBench");
    const int n = 1000;
    ProgramBindBenchmark b(rs, n);
    if (!b.samePicture())
        report.note("WARNING: the two paths drew different pictures");

    measureProgramCases(opt, hookWorks, report, b, n, "binds and constants", "Binds and constants",
                        [&](const std::string& caseName, bool, const std::map<std::string, unsigned long>& vCalls,
                            const std::map<std::string, unsigned long>& rCalls) {
                            report.note(GLCalls::differences("GL calls per frame of " + std::to_string(n) +
                                                                 " draws (" + caseName +
                                                                 "), render system vs raw, where they differ:",
                                                             vCalls, rCalls));
                        });
    return printAndCheckGL(report);
}
