#ifndef VESK_GL_GPU_PROGRAM_MANAGER_H
#define VESK_GL_GPU_PROGRAM_MANAGER_H

#include "core/VeskGLPrerequisites.h"
#include "VeskGpuProgramManager.h"

namespace Vesk {

class GLRenderSystem;
class GLStateCache;

/** Makes the program class that serves a syntax code: creator, name, handle, group,
    manual flag, loader, program type, syntax code. Returns a program allocated with
    the host allocator, its type and syntax set. */
typedef GpuProgram* (*GLProgramFactoryFunction)(ResourceManager* creator, const String& name,
                                                 ResourceHandle handle, const String& group, bool isManual,
                                                 ManualResourceLoader* loader, GpuProgramType gptype,
                                                 const String& syntaxCode);

/** The program manager of the GL render system: one factory per syntax code. A code
    without a factory gets a plain GLGpuProgram, which does nothing in GL (with a warning). */
class GLGpuProgramManager : public GpuProgramManager
{
public:
    /** `renderSystem`: the one that binds the programs the manager makes, told when one of
        them unloads; its state record is the one they bind through. */
    explicit GLGpuProgramManager(GLRenderSystem* renderSystem = 0);
    ~GLGpuProgramManager() override;
    /// The render system's state record (null without a render system).
    GLStateCache* getStateCache() const;
    GLRenderSystem* getRenderSystem() const { return mRenderSystem; }
    /// A program's creator as a GL program manager: null unless it is one.
    static const GLGpuProgramManager* glManagerOf(ResourceManager* creator);

    /// False (and the first factory stays) when the code has one already.
    bool registerProgramFactory(const String& syntaxCode, GLProgramFactoryFunction factory);
    void unregisterProgramFactory(const String& syntaxCode);
    /// The syntax codes with a factory, in byte order.
    StringVector getRegisteredSyntaxCodes() const;

protected:
    /// Needs "syntax" and "type" in the parameter list.
    Resource* createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                         ManualResourceLoader* loader, const NameValuePairList* params) override;
    Resource* createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                         ManualResourceLoader* loader, GpuProgramType gptype, const String& syntaxCode) override;

private:
    Resource* createUnserved(const String& name, ResourceHandle handle, const String& group, bool isManual,
                             ManualResourceLoader* loader, const String& syntaxCode);

    std::map<String, GLProgramFactoryFunction> mProgramMap;
    GLRenderSystem* mRenderSystem;
};

/** Registers the factory of every syntax code the capabilities support, in the order
    vertex, geometry, fragment, and logs the codes that got one. */
void registerGLProgramFactories(GLGpuProgramManager& manager, const RenderSystemCapabilities& caps);

}

#endif
