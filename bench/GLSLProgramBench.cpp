// Switching between linked GLSL programs and sending a few uniforms per draw, through the
// render system against the raw glUseProgram + glUniform* loop for the same draws, in the
// same run. Two vertex and two fragment shaders make four linked combinations; each draw
// takes the next combination and sends a 4x4 matrix and a colour to the vertex shader and
// a colour to the fragment shader. Measured twice: the binding and the uniforms alone (what
// happens outside the draw call), and whole frames with an indexed quad drawn by the
// render system's _render after each on both paths (so that only the program work
// differs). Reports frame time (or instructions under callgrind), GL calls per frame and
// heap allocations per draw; for the first case also against a raw loop that makes the
// render system's own GL calls (which leave out a uniform value its program already holds).
//
// Usage: GLSLProgramBench [--quick]   (needs DISPLAY; --quick runs few frames, for callgrind)

#include "VeskBench.h"
#include "VeskBenchQuad.h"

#include "VeskHardwareBufferManager.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskRenderSystem.h"
#include "VeskRenderWindow.h"
#include "VeskResourceGroupManager.h"
#include "VeskVertexIndexData.h"
#include "VeskViewport.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace Vesk;
using namespace VeskBench;

namespace {

const char* const kVertexShaders[2] = {
    "uniform mat4 mvp; uniform vec4 tint; varying vec4 c;\n"
    "void main() { gl_Position = mvp * gl_Vertex; c = tint; }\n",
    "uniform mat4 mvp; uniform vec4 tint; varying vec4 c;\n"
    "void main() { gl_Position = mvp * gl_Vertex; c = tint.bgra; }\n"};
const char* const kFragmentShaders[2] = {
    "uniform vec4 scale; varying vec4 c; void main() { gl_FragColor = c * scale; }\n",
    "uniform vec4 scale; varying vec4 c; void main() { gl_FragColor = c * scale.yxzw; }\n"};

struct DrawConstants
{
    GpuProgramParametersSharedPtr vertex, fragment;
    float rawMatrix[16];
    float rawTint[4];
    float rawScale[4];
    /// Whether the tint differs from what its program was last given (a material's tint
    /// repeats whenever its program comes back; the render system leaves such uploads out).
    bool tintChanged;
};

/// The same four programs made with plain GL calls, and where their uniforms are.
struct RawProgram
{
    GLuint program;
    GLint mvp, tint, scale;
};

GLuint compile(GLenum type, const char* source)
{
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, 0);
    glCompileShader(s);
    return s;
}

class GLSLProgramBenchmark
{
public:
    GLSLProgramBenchmark(RenderSystem* rs, int draws) : mRs(rs), mDraws(draws)
    {
        HighLevelGpuProgramManager& hm = HighLevelGpuProgramManager::getSingleton();
        GLuint rawVertex[2], rawFragment[2];
        for (int p = 0; p < 2; ++p)
        {
            const String n = std::to_string(p);
            mVertex[p] = hm.createProgram("bench.vert" + n, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, "glsl",
                                          GPT_VERTEX_PROGRAM);
            mVertex[p]->setSource(kVertexShaders[p]);
            mVertex[p]->load();
            mFragment[p] = hm.createProgram("bench.frag" + n, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME,
                                            "glsl", GPT_FRAGMENT_PROGRAM);
            mFragment[p]->setSource(kFragmentShaders[p]);
            mFragment[p]->load();
            rawVertex[p] = compile(GL_VERTEX_SHADER, kVertexShaders[p]);
            rawFragment[p] = compile(GL_FRAGMENT_SHADER, kFragmentShaders[p]);
        }
        for (int k = 0; k < 4; ++k)
        {
            RawProgram& r = mRaw[k];
            r.program = glCreateProgram();
            glAttachShader(r.program, rawVertex[vertexOf(k)]);
            glAttachShader(r.program, rawFragment[fragmentOf(k)]);
            glLinkProgram(r.program);
            r.mvp = glGetUniformLocation(r.program, "mvp");
            r.tint = glGetUniformLocation(r.program, "tint");
            r.scale = glGetUniformLocation(r.program, "scale");
        }
        for (int p = 0; p < 2; ++p)
        {
            // Linked programs keep what they need; the shaders go with them.
            glDeleteShader(rawVertex[p]);
            glDeleteShader(rawFragment[p]);
        }

        mConstants.resize(static_cast<size_t>(draws));
        for (int i = 0; i < draws; ++i)
        {
            DrawConstants& c = mConstants[static_cast<size_t>(i)];
            Matrix4 m = Matrix4::IDENTITY;
            m.setTrans(Vector3(0.001f * (i % 100), 0, 0));
            const Vector4 tint(1, 0.5f, 0.25f * (i % 4), 1);
            const Vector4 scale(0.5f + 0.001f * (i % 500), 1, 1, 1);
            c.vertex = mVertex[vertexOf(i)]->createParameters();
            c.vertex->setNamedConstant("mvp", m);
            c.vertex->setNamedConstant("tint", tint);
            c.fragment = mFragment[fragmentOf(i)]->createParameters();
            c.fragment->setNamedConstant("scale", scale);
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k)
                    c.rawMatrix[r * 4 + k] = m[r][k];
            for (int k = 0; k < 4; ++k)
            {
                c.rawTint[k] = tint[k];
                c.rawScale[k] = scale[k];
            }
        }
        // Frames follow each other: the first draws come after the last ones of the frame before.
        for (int i = 0; i < draws; ++i)
        {
            DrawConstants& c = mConstants[static_cast<size_t>(i)];
            const DrawConstants& before = mConstants[static_cast<size_t>((i + draws - 4) % draws)];
            c.tintChanged = std::memcmp(before.rawTint, c.rawTint, sizeof c.rawTint) != 0;
        }

    }

    ~GLSLProgramBenchmark()
    {
        HighLevelGpuProgramManager& hm = HighLevelGpuProgramManager::getSingleton();
        for (int p = 0; p < 2; ++p)
        {
            hm.remove(mVertex[p]);
            hm.remove(mFragment[p]);
        }
        for (const RawProgram& r : mRaw)
            glDeleteProgram(r.program);
    }

    void engineFrame(bool draw)
    {
        for (int i = 0; i < mDraws; ++i)
        {
            const DrawConstants& c = mConstants[static_cast<size_t>(i)];
            mRs->bindGpuProgram(mVertex[vertexOf(i)]->_getBindingDelegate());
            mRs->bindGpuProgram(mFragment[fragmentOf(i)]->_getBindingDelegate());
            mRs->bindGpuProgramParameters(GPT_VERTEX_PROGRAM, c.vertex, GPV_ALL);
            mRs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, c.fragment, GPV_ALL);
            if (draw)
                mRs->_render(mQuad.op);
        }
        mRs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
        mRs->unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
        glFinish();
    }

    /** The least a hand-written loop does: per draw the program and its three uniforms.
        `sameCalls`: the render system's calls instead, which leave out a tint the program
        already holds; the loop knows beforehand which those are. */
    void rawFrame(bool draw, bool sameCalls = false)
    {
        for (int i = 0; i < mDraws; ++i)
        {
            const DrawConstants& c = mConstants[static_cast<size_t>(i)];
            const RawProgram& r = mRaw[i % 4];
            glUseProgram(r.program);
            glUniformMatrix4fv(r.mvp, 1, GL_TRUE, c.rawMatrix);
            if (!sameCalls || c.tintChanged)
                glUniform4fv(r.tint, 1, c.rawTint);
            glUniform4fv(r.scale, 1, c.rawScale);
            if (draw)
                mRs->_render(mQuad.op);
        }
        // Back to the state the engine left, so that both paths start alike.
        glUseProgram(0);
        glFinish();
    }

    bool samePicture()
    {
        return VeskBench::sameFirstPixel([&] { engineFrame(true); }, [&] { rawFrame(true); });
    }

    unsigned long engineAllocations()
    {
        return countAllocations([&] { engineFrame(false); });
    }

private:
    // Draw i uses combination i % 4: vertex shader (i % 4) / 2, fragment shader i % 2.
    static int vertexOf(int i) { return (i % 4) / 2; }
    static int fragmentOf(int i) { return i % 2; }

    RenderSystem* mRs;
    int mDraws;
    HighLevelGpuProgramPtr mVertex[2], mFragment[2];
    RawProgram mRaw[4];
    std::vector<DrawConstants> mConstants;
    IndexedQuad mQuad;
};

String describe(const std::map<std::string, unsigned long>& calls)
{
    String out;
    for (const auto& c : calls)
        out += (out.empty() ? "" : ", ") + String("`") + c.first + "` " + std::to_string(c.second);
    return out;
}

}

int main(int argc, char** argv)
{
    Options opt = init(argc, argv, "GLSLProgramBench");
    bool hookWorks = checkAllocHook();

    Engine e("GLSLProgramBench.log");
    RenderSystem* rs = setUpProgramBench(e);

    Report report("GLSLProgramBench");
    const int n = 1000;
    GLSLProgramBenchmark b(rs, n);
    // The first frame links the four combinations.
    b.engineFrame(true);
    if (!b.samePicture())
        report.note("WARNING: the two paths drew different pictures");

    measureProgramCases(opt, hookWorks, report, b, n, "binds and uniforms", "Binds and uniforms",
                        [&](const std::string& caseName, bool draw, const std::map<std::string, unsigned long>& vCalls,
                            const std::map<std::string, unsigned long>& rCalls) {
                            if (!draw)
                                report.note("GL calls per frame of " + std::to_string(n) + " draws (" + caseName +
                                            "): render system " + describe(vCalls) + "; raw " + describe(rCalls));
                        });
    return printAndCheckGL(report);
}
