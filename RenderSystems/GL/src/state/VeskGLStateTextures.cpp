// The record of texture units and texture objects: unit selection, bindings, enabled
// targets, coordinate generation, environment, unit matrices, and the parameters each
// texture object has.

#include "state/VeskGLStateCache.h"

#include <algorithm>

namespace Vesk {

namespace {

// Copies sixteen floats, so the record does not depend on the caller's array after the call. The
// pointer must not be null.
std::array<GLfloat, 16> toMatrix(const GLfloat* m)
{
    std::array<GLfloat, 16> r;
    std::copy(m, m + 16, r.begin());
    return r;
}

// Units from kMaxTextureUnits up have no slot in the record, and indexing units with one would run
// past the array.
bool cachedUnit(size_t unit) { return unit < static_cast<size_t>(kMaxTextureUnits); }

}

// A name can be given out again after deletion. If another context still recorded 7 as bound,
// binding a new texture 7 there would be skipped and the old object would stay in use. One texture
// may sit on several units, so the search does not stop at the first.
void GLTextureState::textureDeleted(GLuint name, bool current)
{
    for (GLTextureUnit& u : units)
        for (GLCached<GLuint>& b : u.binding)
            if (b.known && b.value == name)
            {
                if (current)
                    b.value = 0;
                else
                    b.known = false;
            }
}

// Drops the texture's recorded parameters but leaves its bindings known. The generation moves on
// as well, because units may hold pointers to the erased entry.
void GLStateCache::forgetTexture(GLuint name) { mTextures.forget(name); }

void GLStateCache::textureDeleted(GLuint name)
{
    // Name 0 is GL's default texture, which cannot be deleted. Going on would needlessly make
    // bindings of 0 unknown in the other contexts.
    if (!name)
        return;
    mTextures.forget(name);
    forEachRecord([&](GLStateRecord& r, bool current) { r.textures.textureDeleted(name, current); });
}

// The context that deletes has to be the one whose record is current, as only there are bindings
// of the name set to 0.
void GLStateCache::deleteTexture(GLuint name)
{
    glDeleteTextures(1, &name);
    textureDeleted(name);
}

/// The unit a unit setter sends on; inline, as each of a texture layer's setters asks.
inline void GLStateCache::ensureActive(size_t unit)
{
    // Without multitexturing there is only unit 0, and no entry point to select it.
    if (unit == 0 && !glActiveTextureARB)
        return;
    // Unit 0 is selected like the others once multitexturing exists, since an earlier call may
    // have left a higher unit active.
    activeTexture(unit);
}

// An unknown unit is reported as 0 without asking GL, so the result cannot tell the two cases
// apart. bindTextureOnActiveUnit looks at the known flag itself for that reason.
size_t GLStateCache::getActiveTexture() const
{
    const GLCached<size_t>& c = mRecord->textures.activeTexture;
    return c.known ? c.value : 0;
}

// The index selects the slot in a unit's binding, target and params arrays, so the order must stay
// that of GLTextureUnit. A target without a slot, such as a single cube map face, gives -1.
int GLStateCache::targetIndex(GLenum target)
{
    switch (target)
    {
    case GL_TEXTURE_1D: return 0;
    case GL_TEXTURE_2D: return 1;
    case GL_TEXTURE_3D: return 2;
    case GL_TEXTURE_CUBE_MAP: return 3;
    default: return -1;
    }
}

// The order S, T, R, Q is shared by texGen and texGenMode in GLTextureUnit and by kTexGenCaps.
int GLStateCache::coordIndex(GLenum coord)
{
    switch (coord)
    {
    case GL_S: return 0;
    case GL_T: return 1;
    case GL_R: return 2;
    case GL_Q: return 3;
    default: return -1;
    }
}

// The unit is selected only as part of sending. After a bind that was already recorded, another
// unit may still be active, so a caller must not count on this one being selected.
void GLStateCache::bindTexture(size_t unit, GLenum target, GLuint name)
{
    const int t = targetIndex(target);
    if (!cachedUnit(unit) || t < 0)
    {
        // A binding the record has no slot for is still carried out, on each call.
        ensureActive(unit);
        glBindTexture(target, name);
        return;
    }
    GLTextureUnit& u = textures().units[unit];
    update(u.binding[t], name, [&] {
        ensureActive(unit);
        glBindTexture(target, name);
        // Another object: its parameters are looked up again.
        u.params[t] = 0;
    }, [&] { checkTextureBinding(unit, t); });
}

void GLStateCache::bindTextureOnActiveUnit(GLenum target, GLuint name)
{
    GLTextureState& s = textures();
    if (!s.activeTexture.known)
    {
        // Nothing says which unit this lands on: bind, and forget that target on every unit.
        glBindTexture(target, name);
        // The params pointers can stay: boundTexture stops at an unknown binding, and the next
        // bindTexture on that slot sends and clears its pointer.
        const int t = targetIndex(target);
        if (t >= 0)
            for (GLTextureUnit& u : s.units)
                u.binding[t].known = false;
        return;
    }
    bindTexture(s.activeTexture.value, target, name);
}

void GLStateCache::setTextureTargetEnabled(size_t unit, GLenum target, bool on)
{
    const int t = targetIndex(target);
    // Unlike bindTexture, a unit or target without a slot is ignored here and nothing reaches GL.
    if (!cachedUnit(unit) || t < 0)
        return;
    update(textures().units[unit].target[t], on, [&] {
        // Target enables belong to the active unit, so the selection has to come before the
        // switch.
        ensureActive(unit);
        on ? glEnable(target) : glDisable(target);
    }, [&] { checkTextureTarget(unit, t); });
}

void GLStateCache::setTexGenEnabled(size_t unit, GLenum coord, bool on)
{
    const int c = coordIndex(coord);
    if (!cachedUnit(unit) || c < 0)
        return;
    update(textures().units[unit].texGen[c], on, [&] {
        ensureActive(unit);
        // GL enables generation per coordinate with its own enumerant, so the index is translated
        // rather than passing coord.
        on ? glEnable(kTexGenCaps[c]) : glDisable(kTexGenCaps[c]);
    }, [&] { checkTexGen(unit, c); });
}

void GLStateCache::texGenMode(size_t unit, GLenum coord, GLint mode)
{
    const int c = coordIndex(coord);
    if (!cachedUnit(unit) || c < 0)
        return;
    update(textures().units[unit].texGenMode[c], mode, [&] {
        ensureActive(unit);
        glTexGeni(coord, GL_TEXTURE_GEN_MODE, mode);
    }, [&] { checkTexGenMode(unit, c); });
}

// Sends without consulting the record; deciding whether the value is new is up to the caller.
void GLStateCache::sendTexEnv(size_t unit, GLenum pname, GLint value)
{
    ensureActive(unit);
    glTexEnvi(GL_TEXTURE_ENV, pname, value);
}

void GLStateCache::texEnvf(size_t unit, GLenum pname, GLfloat value)
{
    // Integer parameters are handed to texEnvi, so both setters share one recorded field. The cast
    // drops any fraction but keeps enumerants whole: GL_MODULATE arrives as 8448.0 and leaves as
    // 8448.
    if (envIndex(pname) >= 0)
    {
        texEnvi(unit, pname, static_cast<GLint>(value));
        return;
    }
    auto send = [&] {
        ensureActive(unit);
        glTexEnvf(GL_TEXTURE_ENV, pname, value);
    };
    // Apart from the two scales, a float parameter has no field here and is sent each time.
    if (!cachedUnit(unit) || (pname != GL_RGB_SCALE && pname != GL_ALPHA_SCALE))
        return send();
    GLTextureUnit& u = textures().units[unit];
    // Both branches are fields of the same type, so the choice yields a reference and the update
    // lands in the unit's own record.
    update(pname == GL_RGB_SCALE ? u.rgbScale : u.alphaScale, value, send, [&] { checkUnitEnv(unit, pname); });
}

void GLStateCache::texEnvColour(size_t unit, const GLfloat c[4])
{
    if (!cachedUnit(unit))
        return;
    update(textures().units[unit].envColour, std::array<GLfloat, 4>{c[0], c[1], c[2], c[3]}, [&] {
        ensureActive(unit);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
    }, [&] { checkUnitEnv(unit, GL_TEXTURE_ENV_COLOR); });
}

// This bias belongs to the unit, not to the texture, so it stays in force when another texture is
// bound.
void GLStateCache::textureLodBias(size_t unit, GLfloat bias)
{
    if (!cachedUnit(unit))
        return;
    // Requires GL 1.4 or GL_EXT_texture_lod_bias.
    update(textures().units[unit].lodBias, bias, [&] {
        ensureActive(unit);
        glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, bias);
    }, [&] { checkLodBias(unit); });
}

void GLStateCache::coordReplace(size_t unit, bool on)
{
    if (!cachedUnit(unit))
        return;
    // Requires GL 2.0 or GL_ARB_point_sprite.
    update(textures().units[unit].coordReplace, on, [&] {
        ensureActive(unit);
        glTexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, on ? GL_TRUE : GL_FALSE);
    }, [&] { checkCoordReplace(unit); });
}

// The key holds the two inputs, not their product. An identity autoMatrix and a null one therefore
// count as different, although the resulting matrix is the same.
void GLStateCache::textureMatrix(size_t unit, const GLfloat m[16], const GLfloat* autoMatrix)
{
    if (!cachedUnit(unit))
        return;
    GLTextureMatrixKey key;
    key.m = toMatrix(m);
    key.hasAuto = autoMatrix != 0;
    // Zeros only give the key defined contents; its comparison skips autoMatrix when hasAuto is
    // false.
    key.autoMatrix = autoMatrix ? toMatrix(autoMatrix) : std::array<GLfloat, 16>{};
    update(textures().units[unit].matrix, key, [&] {
        ensureActive(unit);
        // Each unit has its own texture matrix, so the unit comes first. GL_TEXTURE stays the
        // matrix mode afterwards, and whoever loads another matrix has to set the mode again.
        matrixMode(GL_TEXTURE);
        glLoadMatrixf(m);
        // GL multiplies on the right, giving m * autoMatrix: coordinates pass through autoMatrix
        // first and then m.
        if (autoMatrix)
            glMultMatrixf(autoMatrix);
    }, [&] { checkTextureMatrix(unit); });
}

// ---- texture parameters ------------------------------------------------------------

inline GLTextureParams* GLStateCache::boundTexture(size_t unit, GLenum target)
{
    const int t = targetIndex(target);
    if (!cachedUnit(unit) || t < 0)
        return 0;
    GLTextureUnit& u = textures().units[unit];
    const GLCached<GLuint>& b = u.binding[t];
    // Each target has its own default texture named 0, so the name alone could not tell their
    // parameters apart. Callers get null and work without a record.
    if (!b.known || b.value == 0)
        return 0;
    // A stored pointer counts only for the generation it was found in. If it was found at 1 and
    // forget raises the number to 2, the pointer may refer to an erased entry and is looked up
    // again.
    if (u.paramsGeneration[t] != mTextures.generation || !u.params[t])
    {
        // Creates an entry with all fields unknown on first use. Adding entries to an
        // unordered_map does not move the existing ones, so pointers held by other units remain
        // valid.
        u.params[t] = &mTextures.params[b.value];
        u.paramsGeneration[t] = mTextures.generation;
    }
    return u.params[t];
}

// Parameters belong to the texture object, not the unit. With texture 7 bound to units 0 and 1, a
// wrap mode set through unit 0 is already known through unit 1.
void GLStateCache::texParameteri(size_t unit, GLenum target, GLenum pname, GLint value)
{
    GLCached<GLint>* field = 0;
    GLTextureParams* p = boundTexture(unit, target);
    if (p)
    {
        switch (pname)
        {
        case GL_TEXTURE_MIN_FILTER: field = &p->minFilter; break;
        case GL_TEXTURE_MAG_FILTER: field = &p->magFilter; break;
        case GL_TEXTURE_WRAP_S: field = &p->wrap[0]; break;
        case GL_TEXTURE_WRAP_T: field = &p->wrap[1]; break;
        case GL_TEXTURE_WRAP_R: field = &p->wrap[2]; break;
        default: break;
        }
    }
    auto send = [&] {
        ensureActive(unit);
        glTexParameteri(target, pname, value);
    };
    // Null here means that the bound texture is not known or is 0, or that pname has no field.
    // Past this point p is not null, which the check relies on.
    if (!field)
        return sendUnrecorded(send);
    update(*field, value, send, [&] { checkTexParameter(unit, target, pname, *p); });
}

// Anisotropy is the only float parameter recorded. Filters and wrap modes belong in texParameteri:
// sent from here they would change GL but not their recorded fields.
void GLStateCache::texParameterf(size_t unit, GLenum target, GLenum pname, GLfloat value)
{
    GLTextureParams* p = boundTexture(unit, target);
    auto send = [&] {
        ensureActive(unit);
        glTexParameterf(target, pname, value);
    };
    if (!p || pname != GL_TEXTURE_MAX_ANISOTROPY_EXT)
        return sendUnrecorded(send);
    update(p->anisotropy, value, send, [&] { checkTexParameter(unit, target, pname, *p); });
}

void GLStateCache::texBorderColour(size_t unit, GLenum target, const GLfloat c[4])
{
    GLTextureParams* p = boundTexture(unit, target);
    auto send = [&] {
        ensureActive(unit);
        glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, c);
    };
    if (!p)
        return sendUnrecorded(send);
    // The four floats are copied into the record, so c need only live for the call.
    update(p->border, std::array<GLfloat, 4>{c[0], c[1], c[2], c[3]}, send,
           [&] { checkTexParameter(unit, target, GL_TEXTURE_BORDER_COLOR, *p); });
}

GLfloat GLStateCache::getTextureAnisotropy(size_t unit, GLenum target)
{
    GLTextureParams* p = boundTexture(unit, target);
    if (p && p->anisotropy.known)
        return p->anisotropy.value;
    // The query reads the texture on the active unit, so the unit must be selected before it.
    ensureActive(unit);
    GLfloat v = 0;
    glGetTexParameterfv(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, &v);
    // Recording the answer saves the next query for this texture through whichever unit it is
    // bound to. Without an entry, each call asks GL again.
    if (p)
    {
        p->anisotropy.value = v;
        p->anisotropy.known = true;
    }
    return v;
}

}
