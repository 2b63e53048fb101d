#ifndef VESK_NVPARSE_H
#define VESK_NVPARSE_H

// A parser of NVIDIA's fragment set-up scripts: register combiners ("!!RC1.0")
// and texture shaders ("!!TS1.0"). A script is checked whole first; only a script
// without errors issues its GL calls, so a bad script changes no GL state and
// leaves nothing behind but its error list.

#include <GL/glew.h>

#include <string>
#include <vector>

/** Parses one script (zero-terminated, beginning with its "!!" header) and issues
    the GL calls it describes on the current context. `argc` is there for the
    vertex-program forms, which this kit does not read; it is ignored. */
void nvparse(const char* text, int argc = 0);
/// The same for a script of a known length: a NUL in it is an error on its line.
void nvparse(const std::string& text, int argc = 0);

/** The error messages of the latest `nvparse` call, each "line N: ...", ended by a
    null entry (the first entry is null when there were none). Owned by the kit and
    valid until the next `nvparse` call. */
const char* const* nvparse_get_errors();

namespace Vesk {
namespace Nvparse {

/** Every GL call a script can make. The parser reaches GL only through one of
    these, so a table of recording functions shows what a script stands for. */
struct CallTable
{
    // GL_NV_register_combiners, GL_NV_register_combiners2
    void (GLAPIENTRY* combinerParameterfvNV)(GLenum pname, const GLfloat* params);
    void (GLAPIENTRY* combinerParameteriNV)(GLenum pname, GLint param);
    void (GLAPIENTRY* combinerInputNV)(GLenum stage, GLenum portion, GLenum variable, GLenum input,
                                       GLenum mapping, GLenum componentUsage);
    void (GLAPIENTRY* combinerOutputNV)(GLenum stage, GLenum portion, GLenum abOutput, GLenum cdOutput,
                                        GLenum sumOutput, GLenum scale, GLenum bias, GLboolean abDotProduct,
                                        GLboolean cdDotProduct, GLboolean muxSum);
    void (GLAPIENTRY* finalCombinerInputNV)(GLenum variable, GLenum input, GLenum mapping,
                                            GLenum componentUsage);
    void (GLAPIENTRY* combinerStageParameterfvNV)(GLenum stage, GLenum pname, const GLfloat* params);
    // GL_ARB_multitexture, GL 1.1 (texture shader state lives in the texture environment)
    void (GLAPIENTRY* activeTextureARB)(GLenum texture);
    void (GLAPIENTRY* texEnvi)(GLenum target, GLenum pname, GLint param);
    void (GLAPIENTRY* texEnviv)(GLenum target, GLenum pname, const GLint* params);
    void (GLAPIENTRY* texEnvf)(GLenum target, GLenum pname, GLfloat param);
    void (GLAPIENTRY* texEnvfv)(GLenum target, GLenum pname, const GLfloat* params);
    // GL 1.1: the driver's limits (GL_MAX_GENERAL_COMBINERS_NV)
    void (GLAPIENTRY* getIntegerv)(GLenum pname, GLint* params);
    /// GL_NV_texture_shader2 offered: the 3D operations (texture_3d, dot_product_3d) need it.
    bool textureShader2;
};

/** Checks `text` and, when it has no errors, issues its calls through `calls`.
    Returns the errors ("line N: ..."), empty on success. A table entry that the
    script needs and that is null is an error too. Keeps no state between calls. */
std::vector<std::string> parse(const char* text, const CallTable& calls);
/// The whole of `text`, NUL bytes included (each one an error on its line).
std::vector<std::string> parse(const std::string& text, const CallTable& calls);

/** Entries that `nvparse` uses instead of the GL entry points; all null (use GL)
    unless a test points one at a recorder. The loader's entry points are read at
    each `nvparse` call, so overriding the loader's globals works as well. */
CallTable& callOverrides();

/// The table `nvparse` calls through now: each override, or else the GL entry point.
CallTable currentCalls();

}
}

#endif
