/*
 * Creates the low-level programs of the GL render system by looking up each syntax code in a map
 * of factory functions. registerGLProgramFactories fills that map from the capabilities, and both
 * createImpl overloads read it, falling back to a base GLGpuProgram that does nothing in GL when a
 * code has no entry. A factory passes the manager on as the creator, and the program's constructor
 * asks it for the state record and render system to bind through. Factories therefore have to be
 * registered before programs of their syntax are created; a later registration leaves existing
 * programs as they are.
 */
#include "programs/VeskGLGpuProgramManager.h"

#include "core/VeskGLRenderSystem.h"

#include "programs/atifs/ATI_FS_GLGpuProgram.h"
#include "programs/nvparse/VeskGLGpuNvparseProgram.h"

#include "VeskException.h"
#include "programs/VeskGLGpuProgram.h"
#include "VeskLogManager.h"
#include "VeskRenderSystemCapabilities.h"
#include "VeskResourceGroupManager.h"

namespace Vesk {

GLGpuProgramManager::GLGpuProgramManager(GLRenderSystem* renderSystem) : mRenderSystem(renderSystem)
{
    ResourceGroupManager::getSingleton()._registerResourceManager(mResourceType, this);
}

// Gives null for a null creator or one of another class; the GLGpuProgram constructor then leaves
// its state record and render system at null.
const GLGpuProgramManager* GLGpuProgramManager::glManagerOf(ResourceManager* creator)
{
    return dynamic_cast<const GLGpuProgramManager*>(creator);
}

GLStateCache* GLGpuProgramManager::getStateCache() const
{
    // Loading or binding an ARB program goes through this record without a null check, so such
    // programs need a manager that has a render system.
    return mRenderSystem ? &mRenderSystem->_getStateCache() : 0;
}

GLGpuProgramManager::~GLGpuProgramManager()
{
    // Programs go while the factories' classes and the GL context are still there.
    removeAll();
    ResourceGroupManager::getSingleton()._unregisterResourceManager(mResourceType);
    mProgramMap.clear();
}

bool GLGpuProgramManager::registerProgramFactory(const String& syntaxCode, GLProgramFactoryFunction factory)
{
    // insert keeps an existing entry, so the first factory for a code wins and a second gets
    // false; replacing one means unregistering it first.
    return mProgramMap.insert(std::make_pair(syntaxCode, factory)).second;
}

// Programs already made stay; later requests for the code end in createUnserved.
void GLGpuProgramManager::unregisterProgramFactory(const String& syntaxCode) { mProgramMap.erase(syntaxCode); }

StringVector GLGpuProgramManager::getRegisteredSyntaxCodes() const
{
    StringVector codes;
    for (const auto& kv : mProgramMap)
        codes.push_back(kv.first);
    return codes;
}

Resource* GLGpuProgramManager::createUnserved(const String& name, ResourceHandle handle, const String& group,
                                              bool isManual, ManualResourceLoader* loader, const String& syntaxCode)
{
    // Still a program the host can hold and bind, but one that never reaches GL: say so.
    LogManager::getSingleton().logMessage("WARNING: no GL program class serves the syntax code '" + syntaxCode +
                                          "'; the program " + name + " will do nothing");
    // With this manager as creator the program still knows the render system, so unloading it is
    // reported there like any other.
    return new GLGpuProgram(this, name, handle, group, isManual, loader);
}

Resource* GLGpuProgramManager::createImpl(const String& name, ResourceHandle handle, const String& group,
                                          bool isManual, ManualResourceLoader* loader, GpuProgramType gptype,
                                          const String& syntaxCode)
{
    auto it = mProgramMap.find(syntaxCode);
    if (it == mProgramMap.end())
        return createUnserved(name, handle, group, isManual, loader, syntaxCode);
    // createGLArbGpuProgram sets the type before it returns, which chooses the GL target that
    // loading and binding rely on.
    return it->second(this, name, handle, group, isManual, loader, gptype, syntaxCode);
}

Resource* GLGpuProgramManager::createImpl(const String& name, ResourceHandle handle, const String& group,
                                          bool isManual, ManualResourceLoader* loader,
                                          const NameValuePairList* params)
{
    NameValuePairList::const_iterator syntax, type;
    // The tests run left to right: params is checked before it is searched, and past this point
    // both iterators point at entries.
    if (!params || (syntax = params->find("syntax")) == params->end() || (type = params->find("type")) == params->end())
        VESK_EXCEPT(Exception::ERR_INVALIDPARAMS, "You must supply 'syntax' and 'type' parameters",
                    "GLGpuProgramManager::createImpl");
    // Looked up before the type is read, so for an unserved syntax the type's text has no effect.
    auto it = mProgramMap.find(syntax->second);
    if (it == mProgramMap.end())
        return createUnserved(name, handle, group, isManual, loader, syntax->second);
    // The match is exact and anything else counts as a fragment program: "Vertex_program" would
    // give GPT_FRAGMENT_PROGRAM.
    const GpuProgramType gpt = type->second == "vertex_program"     ? GPT_VERTEX_PROGRAM
                               : type->second == "geometry_program" ? GPT_GEOMETRY_PROGRAM
                                                                    : GPT_FRAGMENT_PROGRAM;
    return it->second(this, name, handle, group, isManual, loader, gpt, syntax->second);
}

void registerGLProgramFactories(GLGpuProgramManager& manager, const RenderSystemCapabilities& caps)
{
    struct Row
    {
        Capabilities capability;
        const char* syntaxCode;
        GLProgramFactoryFunction factory;
    };
    static const Row rows[] = {
        {CAP_VERTEX_PROGRAM, "arbvp1", createGLArbGpuProgram},
        {CAP_VERTEX_PROGRAM, "vp30", createGLArbGpuProgram},
        {CAP_VERTEX_PROGRAM, "vp40", createGLArbGpuProgram},
        {CAP_VERTEX_PROGRAM, "gp4vp", createGLArbGpuProgram},
        {CAP_VERTEX_PROGRAM, "gpu_vp", createGLArbGpuProgram},
        {CAP_GEOMETRY_PROGRAM, "nvgp4", createGLArbGpuProgram},
        {CAP_GEOMETRY_PROGRAM, "gp4gp", createGLArbGpuProgram},
        {CAP_GEOMETRY_PROGRAM, "gpu_gp", createGLArbGpuProgram},
        {CAP_FRAGMENT_PROGRAM, "fp20", createGLGpuNvparseProgram},
        // GL_ATI_fragment_shader: its profiles are reported only with the extension.
        {CAP_FRAGMENT_PROGRAM, "ps_1_4", createGL_ATI_FS_GpuProgram},
        {CAP_FRAGMENT_PROGRAM, "ps_1_3", createGL_ATI_FS_GpuProgram},
        {CAP_FRAGMENT_PROGRAM, "ps_1_2", createGL_ATI_FS_GpuProgram},
        {CAP_FRAGMENT_PROGRAM, "ps_1_1", createGL_ATI_FS_GpuProgram},
        {CAP_FRAGMENT_PROGRAM, "arbfp1", createGLArbGpuProgram},
        {CAP_FRAGMENT_PROGRAM, "fp40", createGLArbGpuProgram},
        {CAP_FRAGMENT_PROGRAM, "fp30", createGLArbGpuProgram},
    };
    String registered;
    for (const Row& r : rows)
    {
        // Both must hold: "arbvp1" needs CAP_VERTEX_PROGRAM and its own profile reported as
        // supported.
        if (!caps.hasCapability(r.capability) || !caps.isShaderProfileSupported(r.syntaxCode))
            continue;
        // Only codes newly added are listed, so a second call with the same capabilities logs
        // "none" although the map is filled.
        if (manager.registerProgramFactory(r.syntaxCode, r.factory))
            registered += String(registered.empty() ? "" : " ") + r.syntaxCode;
    }
    LogManager::getSingleton().logMessage("GL program factories for: " + (registered.empty() ? String("none") : registered));
}

}
