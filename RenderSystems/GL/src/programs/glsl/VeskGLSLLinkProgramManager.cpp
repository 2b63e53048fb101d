/*
 * Keeps one link program per combination of vertex, geometry and fragment shader and turns GLSL
 * uniform declarations into constant definitions. Binding a shader only records it and clears the
 * current link program; the next upload or draw builds a key from the three serial numbers, tries
 * a small table of recent links, then the owning map, and creates and links the program on a miss.
 * The static half is independent of that state: extractConstantDefs scans source text into named
 * constants with buffer positions, and extractUniforms later matches a linked program's active
 * uniforms to those definitions by name.
 */
#include "programs/glsl/VeskGLSLLinkProgramManager.h"

#include "VeskException.h"
#include "programs/glsl/VeskGLSLGpuProgram.h"
#include "VeskLogManager.h"
#include "VeskStringConverter.h"
#include "VeskStringUtil.h"

#include <cassert>

namespace Vesk {

template <> GLSLLinkProgramManager* Singleton<GLSLLinkProgramManager>::msSingleton = 0;

GLSLLinkProgramManager& GLSLLinkProgramManager::getSingleton()
{
    assert(msSingleton);
    return *msSingleton;
}

GLSLLinkProgramManager* GLSLLinkProgramManager::getSingletonPtr() { return msSingleton; }

GLSLLinkProgramManager::GLSLLinkProgramManager(GLStateCache& state, GLRenderSystem* renderSystem)
    : mActivePrograms(), mActiveIds(), mActiveLinkProgram(0), mState(state),
      mRenderSystem(renderSystem)
{
    // The table has no initializer of its own, so it must be filled here before a lookup compares
    // keys with it.
    forgetRecentLinks();
}

GLSLLinkProgramManager::~GLSLLinkProgramManager()
{
    // The map owns the link programs; the recent table and mActiveLinkProgram only borrow pointers
    // from it.
    for (auto& entry : mLinkPrograms)
        delete entry.second;
    mLinkPrograms.clear();
    forgetRecentLinks();
}

void GLSLLinkProgramManager::forgetRecentLinks()
{
    // Serial numbers never reach this key.
    for (RecentLink& r : mRecentLinks)
    {
        // A null link is harmless only because the key beside it matches no shaders:
        // _useRecentLinkProgram dereferences the link as soon as the keys agree. Key and link must
        // therefore always be reset together.
        r.key = LinkKey{~uint32(0), ~uint32(0), ~uint32(0)};
        r.link = 0;
    }
}

void GLSLLinkProgramManager::shaderUnbound()
{
    // With a stage still active the program of the new combination is made current
    // before the next upload or draw, without a detour through program 0.
    if (!hasActiveShader())
        _useProgram(0);
}

GLSLLinkProgram* GLSLLinkProgramManager::findActiveLinkProgram()
{
    // Slow path of getActiveLinkProgram, taken while mActiveLinkProgram is null. The key is read
    // from mActiveIds, which setActiveShader keeps in step with mActivePrograms.
    LinkKey key;
    key.vertex = mActiveIds[GPT_VERTEX_PROGRAM];
    key.geometry = mActiveIds[GPT_GEOMETRY_PROGRAM];
    key.fragment = mActiveIds[GPT_FRAGMENT_PROGRAM];
    if (key.isEmpty())
    {
        // With no stage active there is nothing to link. Returning here also keeps the empty key
        // out of both the map and the recent table.
        _useProgram(0);
        return 0;
    }

    // Vertex 9, no geometry and fragment 3 give ((9 & 7) << 3) | 3 = slot 11. Vertex 17 with the
    // same fragment lands there too, so the full key has to be compared before the link is used.
    RecentLink& recent = mRecentLinks[recentSlot(key.vertex, key.geometry, key.fragment)];
    if (!(recent.key == key))
    {
        // The link is stored before the key, and only once the lookup has returned. If creation
        // throws, the slot still holds its old matching pair.
        recent.link = findOrCreateLinkProgram(key);
        recent.key = key;
    }
    GLSLLinkProgram* link = recent.link;
    // Set before activate(), so the combination stays recorded even when linking throws. Later
    // calls to getActiveLinkProgram then return this unlinked program instead of trying again,
    // until a shader changes, and _prepareForDraw selects program 0 for it.
    mActiveLinkProgram = link;
    // Linked once; after that activating only makes it current.
    if (link->isLinked())
        _useProgram(link->getGLHandle());
    else
        link->activate();
    return link;
}

GLSLLinkProgram* GLSLLinkProgramManager::findOrCreateLinkProgram(const LinkKey& key)
{
    // On a miss the new program is built from mActivePrograms, not from the key, so the key must
    // describe the shaders active at this moment. Any other key would file the program under the
    // wrong combination.
    auto found = mLinkPrograms.find(key);
    if (found != mLinkPrograms.end())
        return found->second;
    GLSLLinkProgram* link = new GLSLLinkProgram(mActivePrograms[GPT_VERTEX_PROGRAM], mActivePrograms[GPT_GEOMETRY_PROGRAM],
                                                mActivePrograms[GPT_FRAGMENT_PROGRAM], *this);
    mLinkPrograms[key] = link;
    return link;
}

GLSLLinkProgram* GLSLLinkProgramManager::_findActiveLinkProgramQuietly()
{
    try
    {
        // Only Exception and its subclasses are turned into null; anything else, such as
        // std::bad_alloc from creating the link program, still reaches the caller if it is not
        // derived from it.
        return getActiveLinkProgram();
    }
    catch (const Exception&)
    {
        // Logged when the link failed.
        return 0;
    }
}

void GLSLLinkProgramManager::prepareForDrawImpl()
{
    // A draw after a failed link goes ahead without a program.
    _findActiveLinkProgramQuietly();
}

void GLSLLinkProgramManager::_forgetUniformValues()
{
    // Walks the whole map, not just the current program, because each link program remembers its
    // own sent values.
    for (auto& kv : mLinkPrograms)
        kv.second->forgetUniformValues();
}

void GLSLLinkProgramManager::_programDestroyed(GLSLGpuProgram* program)
{
    // The reference's distance from the start of the array is the stage index. Going through
    // setActiveShader also clears the serial number and the current link program, and selects
    // program 0 when this was the last active stage, all before anything is deleted below.
    for (GLSLGpuProgram*& active : mActivePrograms)
        if (active == program)
            setActiveShader(static_cast<GpuProgramType>(&active - mActivePrograms), 0);
    bool deleted = false;
    for (auto it = mLinkPrograms.begin(); it != mLinkPrograms.end();)
    {
        // One shader can take part in many combinations, so the whole map is searched and every
        // stage of each entry compared.
        GLSLLinkProgram* link = it->second;
        if (link->getVertexProgram() == program || link->getGeometryProgram() == program ||
            link->getFragmentProgram() == program)
        {
            // Its serial number is never handed out again, so the entry could never be found.
            if (link == mActiveLinkProgram)
                mActiveLinkProgram = 0;
            delete link;
            // erase returns the following entry, which is why the iterator advances only in the
            // other branch.
            it = mLinkPrograms.erase(it);
            deleted = true;
        }
        else
            ++it;
    }
    // Recent slots hold plain pointers and may refer to what was just deleted. The whole table is
    // emptied rather than searched; surviving programs come back from the map on their next use.
    if (deleted)
        forgetRecentLinks();
}

const std::map<String, GLenum>& GLSLLinkProgramManager::typeEnumMap()
{
    // Built on the first call and shared afterwards. Square matrices have two spellings with one
    // GL type, so "mat3" and "mat3x3" yield the same definition.
    static const std::map<String, GLenum> types = {
        {"float", GL_FLOAT},
        {"vec2", GL_FLOAT_VEC2},
        {"vec3", GL_FLOAT_VEC3},
        {"vec4", GL_FLOAT_VEC4},
        {"sampler1D", GL_SAMPLER_1D},
        {"sampler2D", GL_SAMPLER_2D},
        {"sampler3D", GL_SAMPLER_3D},
        {"samplerCube", GL_SAMPLER_CUBE},
        {"sampler1DShadow", GL_SAMPLER_1D_SHADOW},
        {"sampler2DShadow", GL_SAMPLER_2D_SHADOW},
        {"int", GL_INT},
        {"ivec2", GL_INT_VEC2},
        {"ivec3", GL_INT_VEC3},
        {"ivec4", GL_INT_VEC4},
        {"mat2", GL_FLOAT_MAT2},
        {"mat3", GL_FLOAT_MAT3},
        {"mat4", GL_FLOAT_MAT4},
        {"mat2x2", GL_FLOAT_MAT2},
        {"mat3x3", GL_FLOAT_MAT3},
        {"mat4x4", GL_FLOAT_MAT4},
        {"mat2x3", GL_FLOAT_MAT2x3},
        {"mat3x2", GL_FLOAT_MAT3x2},
        {"mat3x4", GL_FLOAT_MAT3x4},
        {"mat4x3", GL_FLOAT_MAT4x3},
        {"mat2x4", GL_FLOAT_MAT2x4},
        {"mat4x2", GL_FLOAT_MAT4x2},
    };
    return types;
}

void GLSLLinkProgramManager::completeDefInfo(GLenum glType, GpuConstantDefinition& def)
{
    // elementSize counts components, without padding: a 3x4 matrix takes 12 and a sampler takes 1.
    // Rectangle samplers share the constant types of the ordinary 2D ones.
    struct Row
    {
        GLenum gl;
        GpuConstantType type;
        size_t elementSize;
    };
    static const Row rows[] = {
        {GL_FLOAT, GCT_FLOAT1, 1},
        {GL_FLOAT_VEC2, GCT_FLOAT2, 2},
        {GL_FLOAT_VEC3, GCT_FLOAT3, 3},
        {GL_FLOAT_VEC4, GCT_FLOAT4, 4},
        {GL_SAMPLER_1D, GCT_SAMPLER1D, 1},
        {GL_SAMPLER_2D, GCT_SAMPLER2D, 1},
        {GL_SAMPLER_2D_RECT_ARB, GCT_SAMPLER2D, 1},
        {GL_SAMPLER_3D, GCT_SAMPLER3D, 1},
        {GL_SAMPLER_CUBE, GCT_SAMPLERCUBE, 1},
        {GL_SAMPLER_1D_SHADOW, GCT_SAMPLER1DSHADOW, 1},
        {GL_SAMPLER_2D_SHADOW, GCT_SAMPLER2DSHADOW, 1},
        {GL_SAMPLER_2D_RECT_SHADOW_ARB, GCT_SAMPLER2DSHADOW, 1},
        {GL_FLOAT_MAT2, GCT_MATRIX_2X2, 4},
        {GL_FLOAT_MAT2x3, GCT_MATRIX_2X3, 6},
        {GL_FLOAT_MAT2x4, GCT_MATRIX_2X4, 8},
        {GL_FLOAT_MAT3x2, GCT_MATRIX_3X2, 6},
        {GL_FLOAT_MAT3, GCT_MATRIX_3X3, 9},
        {GL_FLOAT_MAT3x4, GCT_MATRIX_3X4, 12},
        {GL_FLOAT_MAT4x2, GCT_MATRIX_4X2, 8},
        {GL_FLOAT_MAT4x3, GCT_MATRIX_4X3, 12},
        {GL_FLOAT_MAT4, GCT_MATRIX_4X4, 16},
        {GL_INT, GCT_INT1, 1},
        {GL_INT_VEC2, GCT_INT2, 2},
        {GL_INT_VEC3, GCT_INT3, 3},
        {GL_INT_VEC4, GCT_INT4, 4},
    };
    for (const Row& r : rows)
    {
        if (r.gl == glType)
        {
            def.constType = r.type;
            def.elementSize = r.elementSize;
            return;
        }
    }
    // An unlisted type is still given a size, so callers must test constType, not elementSize, to
    // notice it.
    def.constType = GCT_UNKNOWN;
    def.elementSize = 4;
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/// An occurrence of a keyword that stands alone (not part of a longer identifier).
bool isKeywordAt(const String& src, size_t pos, size_t length)
{
    // Accepts "uniform" after a line break, ';' or '}', but not inside "myuniform" or
    // "uniform_scale".
    const bool before = pos == 0 || isSpace(src[pos - 1]) || src[pos - 1] == ';' || src[pos - 1] == '}';
    const bool after = pos + length == src.size() || isSpace(src[pos + length]);
    return before && after;
}

/// Removes every space directly before a '[' ("v [3]" reads as "v[3]").
void joinBrackets(String& text)
{
    // Each erase is followed by a new search, so a run of spaces goes one at a time: "v  [3]"
    // becomes "v [3]", then "v[3]". Without this, splitting at whitespace would part a name from
    // its size.
    for (size_t p = text.find(" ["); p != String::npos; p = text.find(" ["))
        text.erase(p, 1);
    for (size_t p = text.find("\t["); p != String::npos; p = text.find("\t["))
        text.erase(p, 1);
}

/// A name piece: "name" or "name[size]"; the size is 1 without brackets.
void splitArrayName(const String& piece, String& name, size_t& arraySize)
{
    const size_t open = piece.find('[');
    if (open == String::npos)
    {
        name = piece;
        arraySize = 1;
        return;
    }
    String base = piece.substr(0, open);
    StringUtil::trim(base);
    // A piece that begins with '[' has no name of its own and leaves the caller's name unchanged.
    if (!base.empty())
        name = base;
    const size_t close = piece.find(']', open);
    String size = piece.substr(open + 1, close == String::npos ? String::npos : close - open - 1);
    StringUtil::trim(size);
    // The clamp comes before the cast: "[-2]" gives 0, where casting first would give an enormous
    // unsigned count.
    arraySize = static_cast<size_t>(std::max(0, StringConverter::parseInt(size)));
}

struct StructMember
{
    String type;  // a GLSL type name or a structure's name
    String name;
    size_t arraySize;
};
typedef std::map<String, std::vector<StructMember>> StructTable;

/// The structures a source declares ("struct Name { type a; type b[2]; };"), in order.
StructTable scanStructs(const String& src)
{
    StructTable structs;
    const auto& types = GLSLLinkProgramManager::typeEnumMap();
    for (size_t pos = src.find("struct"); pos != String::npos; pos = src.find("struct", pos + 6))
    {
        // Unlike isKeywordAt, this requires a space after the word; a "struct" that ends the text
        // can declare nothing.
        if (!((pos == 0 || isSpace(src[pos - 1]) || src[pos - 1] == ';' || src[pos - 1] == '}') &&
              pos + 6 < src.size() && isSpace(src[pos + 6])))
            continue;
        const size_t open = src.find('{', pos);
        const size_t close = open == String::npos ? String::npos : src.find('}', open);
        if (close == String::npos)
            break;
        String name = src.substr(pos + 6, open - pos - 6);
        StringUtil::trim(name);
        // The text up to the next '{' may belong to something else. For "struct A a;" followed by
        // a later block it contains ';', so this occurrence is passed over and the search moves
        // on.
        if (name.empty() || name.find_first_of(" \t\r\n;") != String::npos)
            continue;
        std::vector<StructMember> members;
        String body = src.substr(open + 1, close - open - 1);
        joinBrackets(body);
        for (const String& statement : StringUtil::split(body, ";"))
        {
            String type;
            for (const String& piece : StringUtil::split(statement, ", \t\r\n"))
            {
                // Only structures scanned earlier count as member types. A second structure with
                // an already known name can still mention itself, which makes the depth limit in
                // addStructDefinitions necessary.
                if (types.count(piece) || structs.count(piece))
                {
                    // The type stays in force for the rest of the statement, so "float a, b[2]"
                    // yields two float members.
                    type = piece;
                    continue;
                }
                if (type.empty())
                    break;  // precision or other qualifier: the member is not understood
                StructMember m;
                m.type = type;
                splitArrayName(piece, m.name, m.arraySize);
                members.push_back(m);
            }
        }
        structs[name] = members;
    }
    return structs;
}

/// Enters one definition under its name: its place in the float or int array, its array entries.
void addDefinition(const String& name, GpuConstantDefinition def, GpuNamedConstants& defs)
{
    def.logicalIndex = 0;
    // Positions are running totals, counted separately for floats and ints. Starting from an empty
    // float buffer, "vec3 a[2]" gets index 0 and raises the size to 6; a following mat4 gets index
    // 6 and raises it to 22.
    if (def.isFloat())
    {
        def.physicalIndex = defs.floatBufferSize;
        defs.floatBufferSize += def.arraySize * def.elementSize;
    }
    else
    {
        def.physicalIndex = defs.intBufferSize;
        defs.intBufferSize += def.arraySize * def.elementSize;
    }
    // insert keeps the first definition of a name, and array entries are generated only for a
    // definition that was entered.
    if (defs.map.insert(std::make_pair(name, def)).second)
        defs.generateConstantDefinitionArrayEntries(name, def);
}

/// The members of a structure uniform as "name.member" (or "name[i].member" for arrays of it).
void addStructDefinitions(const String& name, size_t arraySize, const std::vector<StructMember>& members,
                          const StructTable& structs, GpuNamedConstants& defs, int depth, size_t& budget)
{
    if (depth > 8)
        return;  // nested beyond any real shader
    const auto& types = GLSLLinkProgramManager::typeEnumMap();
    // Each element and each member counts against the budget, so no text makes the work unbounded.
    for (size_t i = 0; i < arraySize && budget; ++i)
    {
        // An array of 2 structures with 2 plain members each costs 2 * (1 + 2) = 6. Charging the
        // element itself means that structures without members also use up the budget.
        --budget;
        const String base = arraySize > 1 ? name + "[" + StringConverter::toString(static_cast<int>(i)) + "]" : name;
        for (const StructMember& m : members)
        {
            const String full = base + "." + m.name;
            auto nested = structs.find(m.type);
            if (nested != structs.end())
            {
                // The budget is passed by reference, so nested structures draw on the same total;
                // the callee charges for its own elements.
                addStructDefinitions(full, m.arraySize, nested->second, structs, defs, depth + 1, budget);
                continue;
            }
            if (!budget)
                return;
            --budget;
            GpuConstantDefinition def;
            // at() finds its entry because scanStructs accepts only known GLSL types and structure
            // names, and structure names were handled above.
            GLSLLinkProgramManager::completeDefInfo(types.at(m.type), def);
            def.arraySize = m.arraySize;
            addDefinition(full, def, defs);
        }
    }
}

}

void GLSLLinkProgramManager::extractConstantDefs(const String& src, GpuNamedConstants& defs, const String& fileName)
{
    const auto& types = typeEnumMap();
    // Structures are collected first, so the uniform loop can recognise their names as types.
    const StructTable structs = scanStructs(src);
    // Far more structure elements than GL lets a program hold, for the whole text: a
    // budget per declarator would let a short text of many declarators multiply it.
    size_t budget = 4096;
    for (size_t pos = src.find("uniform"); pos != String::npos; pos = src.find("uniform", pos + 7))
    {
        if (!isKeywordAt(src, pos, 7))
            continue;
        const size_t end = src.find(';', pos);
        if (end == String::npos)
            break;
        // For "uniform vec4 a, b[2];" the pieces are "vec4", "a" and "b[2]": the type fills def,
        // then each name enters its own copy of def with its own array size.
        String statement = src.substr(pos + 7, end - pos - 7);
        joinBrackets(statement);

        GpuConstantDefinition def;
        const std::vector<StructMember>* structMembers = 0;
        String name;
        for (const String& rawPiece : StringUtil::split(statement, ", \t\r\n"))
        {
            auto type = types.find(rawPiece);
            if (type != types.end())
            {
                completeDefInfo(type->second, def);
                // A plain type and a structure exclude each other; a leftover pointer would expand
                // the following names as structures.
                structMembers = 0;
                continue;
            }
            auto st = structs.find(rawPiece);
            if (st != structs.end())
            {
                structMembers = &st->second;
                continue;
            }
            String piece = rawPiece;
            StringUtil::trim(piece);
            if (piece.empty())
                continue;
            size_t arraySize = 1;
            splitArrayName(piece, name, arraySize);
            if (structMembers)
            {
                // Text asking for more than the budget is not expanded further; said once.
                const bool hadBudget = budget > 0;
                addStructDefinitions(name, arraySize, *structMembers, structs, defs, 0, budget);
                if (hadBudget && !budget)
                    LogManager::getSingleton().logMessage("Problem parsing the following GLSL Uniform: '" +
                                                          statement + "' in file " + fileName +
                                                          ": too many structure elements; the rest are ignored");
                continue;
            }
            // A name was reached with no usable type, so the rest of this statement is dropped and
            // scanning continues with the next "uniform".
            if (def.constType == GCT_UNKNOWN)
            {
                LogManager::getSingleton().logMessage("Problem parsing the following GLSL Uniform: '" + statement +
                                                      "' in file " + fileName);
                break;
            }
            def.arraySize = arraySize;
            addDefinition(name, def, defs);
        }
    }
}

bool GLSLLinkProgramManager::completeParamSource(const String& paramName,
                                                 const GpuConstantDefinitionMap* vertexConstantDefs,
                                                 const GpuConstantDefinitionMap* geometryConstantDefs,
                                                 const GpuConstantDefinitionMap* fragmentConstantDefs,
                                                 GLUniformReference& ref)
{
    // The order decides who feeds a shared uniform: the first stage that defines the name wins,
    // vertex before geometry before fragment.
    const struct
    {
        const GpuConstantDefinitionMap* map;
        GpuProgramType type;
    } stages[] = {{vertexConstantDefs, GPT_VERTEX_PROGRAM},
                  {geometryConstantDefs, GPT_GEOMETRY_PROGRAM},
                  {fragmentConstantDefs, GPT_FRAGMENT_PROGRAM}};
    for (const auto& s : stages)
    {
        if (!s.map)
            continue;
        auto found = s.map->find(paramName);
        if (found != s.map->end())
        {
            ref.sourceType = s.type;
            // This points into the caller's map, so the map entry must outlive the reference.
            ref.definition = &found->second;
            return true;
        }
    }
    return false;
}

void GLSLLinkProgramManager::extractUniforms(GLhandleARB programObject,
                                             const GpuConstantDefinitionMap* vertexConstantDefs,
                                             const GpuConstantDefinitionMap* geometryConstantDefs,
                                             const GpuConstantDefinitionMap* fragmentConstantDefs,
                                             GLUniformReferenceList& list)
{
    GLint uniformCount = 0;
    glGetObjectParameterivARB(programObject, GL_OBJECT_ACTIVE_UNIFORMS_ARB, &uniformCount);
    // Leaves room for 199 characters and the terminator; GL cuts longer names to fit.
    const GLsizei bufferSize = 200;
    GLcharARB buffer[bufferSize] = {};
    for (GLint index = 0; index < uniformCount; ++index)
    {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniformARB(programObject, static_cast<GLuint>(index), bufferSize, 0, &size, &type, buffer);
        GLUniformReference ref;
        ref.location = glGetUniformLocationARB(programObject, buffer);
        // Built-in uniforms such as gl_ModelViewMatrix are listed as active but have no location,
        // so there is nothing to upload to.
        if (ref.location < 0)
            continue;
        String name(buffer);
        // An array is entered once under its base name: "a[0]" stands for the whole of
        // it, "a[1]" (some drivers list elements) is skipped. Elements of an array of
        // structures ("s[1].m") are definitions of their own.
        if (!name.empty() && name.back() == ']')
        {
            // The last '[' is the one that matters: "lights[1].weights[0]" becomes
            // "lights[1].weights", while "lights[1].color" does not end in ']' and never gets
            // here.
            const size_t open = name.rfind('[');
            if (name.compare(open, String::npos, "[0]") != 0)
                continue;
            name.erase(open);
        }
        // A uniform that no stage defines is left out of the list.
        if (completeParamSource(name, vertexConstantDefs, geometryConstantDefs, fragmentConstantDefs, ref))
            list.push_back(ref);
    }
}

}
