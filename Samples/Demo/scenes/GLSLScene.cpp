// GLSL: a ball and a turning box lit per pixel through a normal map of round studs, in
// tangent space made in the vertex shader; the lamp circles them and its colour, a
// uniform, runs round the hue circle every frame. A second pass draws each vertex's
// normal as a short line, made by a geometry shader from the triangles of the ball.

#include "VeskDemoGeometry.h"
#include "VeskDemoScene.h"

#include "VeskHardwarePixelBuffer.h"
#include "VeskHighLevelGpuProgramManager.h"
#include "VeskLight.h"
#include "VeskRenderSystem.h"
#include "VeskTextureManager.h"
#include "VeskViewport.h"

#include <cmath>

namespace VeskDemo {

namespace {

const char* kLitVertex = "#version 120\n"
                         "attribute vec4 vertex;\n"
                         "attribute vec3 normal;\n"
                         "attribute vec4 uv0;\n"
                         "uniform mat4 worldViewProj;\n"
                         "uniform vec4 lightPosition;\n"
                         "uniform vec4 eyePosition;\n"
                         "varying vec2 uv;\n"
                         "varying vec3 toLight;\n"
                         "varying vec3 toEye;\n"
                         "varying vec4 tint;\n"
                         "void main() {\n"
                         "  gl_Position = worldViewProj * vertex;\n"
                         "  // Tangent space from the normal and a direction that is not along it.\n"
                         "  vec3 n = normalize(normal);\n"
                         "  vec3 up = abs(n.y) > 0.9 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 1.0, 0.0);\n"
                         "  vec3 t = normalize(cross(up, n));\n"
                         "  vec3 b = cross(n, t);\n"
                         "  vec3 l = lightPosition.xyz - vertex.xyz * lightPosition.w;\n"
                         "  vec3 e = eyePosition.xyz - vertex.xyz;\n"
                         "  toLight = vec3(dot(l, t), dot(l, b), dot(l, n));\n"
                         "  toEye = vec3(dot(e, t), dot(e, b), dot(e, n));\n"
                         "  uv = uv0.xy * 3.0;\n"
                         "  tint = gl_Color;\n"
                         "}\n";

// The vectors arrive in tangent space, so the normal from the map is used directly once its bytes
// are taken from 0..1 back to -1..1. The light and eye directions are normalised again because
// interpolation shortens them. A normal facing the lamp gives tint * (0.1 + lampColour) plus the
// highlight.
const char* kLitFragment = "#version 120\n"
                           "uniform sampler2D normalMap;\n"
                           "uniform vec4 lampColour;\n"
                           "uniform float shininess;\n"
                           "varying vec2 uv;\n"
                           "varying vec3 toLight;\n"
                           "varying vec3 toEye;\n"
                           "varying vec4 tint;\n"
                           "void main() {\n"
                           "  vec3 n = normalize(texture2D(normalMap, uv).xyz * 2.0 - 1.0);\n"
                           "  vec3 l = normalize(toLight);\n"
                           "  vec3 h = normalize(l + normalize(toEye));\n"
                           "  float diffuse = max(dot(n, l), 0.0);\n"
                           "  float specular = pow(max(dot(n, h), 0.0), shininess);\n"
                           "  gl_FragColor = vec4(tint.rgb * (vec3(0.1) + diffuse * lampColour.rgb) +\n"
                           "                      specular * lampColour.rgb, 1.0);\n"
                           "}\n";

// Passes the position on in object space. The geometry shader needs it untransformed, to add the
// normal before applying worldViewProj to both ends of the line.
const char* kNormalsVertex = "#version 150 compatibility\n"
                             "in vec4 vertex;\n"
                             "in vec3 normal;\n"
                             "out vec3 vNormal;\n"
                             "void main() { gl_Position = vertex; vNormal = normal; }\n";

// The input and output primitives come from the program's parameters.
const char* kNormalsGeometry = "#version 150 compatibility\n"
                               "in vec3 vNormal[];\n"
                               "uniform mat4 worldViewProj;\n"
                               "uniform float normalLength;\n"
                               "void main() {\n"
                               "  for (int i = 0; i < 3; ++i) {\n"
                               "    gl_Position = worldViewProj * gl_in[i].gl_Position;\n"
                               "    EmitVertex();\n"
                               "    vec4 tip = gl_in[i].gl_Position + vec4(normalize(vNormal[i]) * normalLength, 0.0);\n"
                               "    gl_Position = worldViewProj * tip;\n"
                               "    EmitVertex();\n"
                               "    EndPrimitive();\n"
                               "  }\n"
                               "}\n";

const char* kNormalsFragment = "#version 150 compatibility\n"
                               "void main() { gl_FragColor = vec4(1.0, 0.85, 0.3, 1.0); }\n";

/// Round studs on a flat plate, as tangent-space normals in bytes R, G, B, A.
TexturePtr makeStudNormals()
{
    const int size = 64;
    std::vector<uint32> texels(size * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            // Four studs per side: a hemisphere of radius 0.4 in each cell.
            const float cx = std::fmod(x + 0.5f, 16.0f) / 16.0f - 0.5f, cy = std::fmod(y + 0.5f, 16.0f) / 16.0f - 0.5f;
            // Lengths are in cells, so each stud is centred on 0 and 0.16 is its radius 0.4
            // squared. For x = 20, y = 8, cx is 4.5 / 16 - 0.5 = -0.21875 and cy is 0.03125; r2 is
            // about 0.049, and the normal comes to about (-0.55, 0.08, 0.83). Texels outside the
            // circle keep (0, 0, 1).
            const float r2 = cx * cx + cy * cy;
            Vector3 n(0, 0, 1);
            if (r2 < 0.16f)
                n = Vector3(cx, cy, std::sqrt(0.16f - r2)).normalisedCopy();
            texels[y * size + x] = rgba(n.x * 0.5f + 0.5f, n.y * 0.5f + 0.5f, n.z * 0.5f + 0.5f);
        }
    TexturePtr t = TextureManager::getSingleton().createManual("stud normals", kMediaGroup, TEX_TYPE_2D, size, size,
                                                                0, PF_BYTE_RGBA, TU_STATIC_WRITE_ONLY);
    // The texels are handed over before the local vector goes out of scope.
    t->getBuffer(0, 0)->blitFromMemory(PixelBox(size, size, 1, PF_BYTE_RGBA, texels.data()));
    return t;
}

// Draws two passes per frame from one mSource: the lit objects, whose matrices go to the vertex
// program, then the normals of the ball, whose matrix goes to the geometry program. Mesh drawing
// runs through draw, which takes the stage as an argument for this reason.
class GLSLScene : public DemoScene
{
public:
    explicit GLSLScene(RenderSystem* rs)
        : mRs(rs), mBall(makeSphere(0.9f)),
          mBox(makeBox(Vector3(-0.7f, -0.7f, -0.7f), Vector3(0.7f, 0.7f, 0.7f), rgba(0.55f, 0.75f, 1.0f))),
          mNormalMap(makeStudNormals())
    {
        HighLevelGpuProgramManager& hm = HighLevelGpuProgramManager::getSingleton();
        mLitVertex = make(hm, "glsl lit.vert", GPT_VERTEX_PROGRAM, kLitVertex);
        mLitFragment = make(hm, "glsl lit.frag", GPT_FRAGMENT_PROGRAM, kLitFragment);
        mNormalsVertex = make(hm, "glsl normals.vert", GPT_VERTEX_PROGRAM, kNormalsVertex);
        mNormalsGeometry = make(hm, "glsl normals.geom", GPT_GEOMETRY_PROGRAM, kNormalsGeometry);
        // Set before the load below, since the geometry source does not declare its own
        // primitives. Three vertices per triangle with two ends per line make the 6 output
        // vertices; a longer loop in the shader needs a larger number here.
        mNormalsGeometry->setParameter("input_operation_type", "triangle_list");
        mNormalsGeometry->setParameter("output_operation_type", "line_strip");
        mNormalsGeometry->setParameter("max_output_vertices", "6");
        mNormalsFragment = make(hm, "glsl normals.frag", GPT_FRAGMENT_PROGRAM, kNormalsFragment);
        for (const HighLevelGpuProgramPtr* p :
             {&mLitVertex, &mLitFragment, &mNormalsVertex, &mNormalsGeometry, &mNormalsFragment})
            (*p)->load();

        mLitVertexParams = mLitVertex->createParameters();
        mLitVertexParams->setNamedAutoConstant("worldViewProj", GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
        // The 0 picks the first light in mSource's list, which viewportRender fills with mLamp.
        mLitVertexParams->setNamedAutoConstant("lightPosition",
                                               GpuProgramParameters::ACT_LIGHT_POSITION_OBJECT_SPACE, 0);
        mLitVertexParams->setNamedAutoConstant("eyePosition", GpuProgramParameters::ACT_CAMERA_POSITION_OBJECT_SPACE);
        mLitFragmentParams = mLitFragment->createParameters();
        // A texture unit number, which must agree with the unit given to _setTexture in
        // viewportRender. lampColour is not set here because it changes each frame.
        mLitFragmentParams->setNamedConstant("normalMap", 0);
        mLitFragmentParams->setNamedConstant("shininess", 40.0f);
        mNormalsParams = mNormalsGeometry->createParameters();
        mNormalsParams->setNamedAutoConstant("worldViewProj", GpuProgramParameters::ACT_WORLDVIEWPROJ_MATRIX);
        // Measured in object space. The ball's world matrix has no scaling, so the lines have this
        // length in the world too.
        mNormalsParams->setNamedConstant("normalLength", 0.25f);

        mLamp.setType(Light::LT_POINT);
    }

    // The managers hold these resources under fixed names, so dropping the members' pointers alone
    // would leave them registered.
    ~GLSLScene() override
    {
        HighLevelGpuProgramManager& hm = HighLevelGpuProgramManager::getSingleton();
        for (const HighLevelGpuProgramPtr* p :
             {&mLitVertex, &mLitFragment, &mNormalsVertex, &mNormalsGeometry, &mNormalsFragment})
            hm.remove(*p);
        TextureManager::getSingleton().remove(mNormalMap);
    }

    void viewportRender(Viewport* vp) override
    {
        Matrix4 proj;
        mRs->_makeProjectionMatrix(Radian(Degree(50)),
                                   static_cast<Real>(vp->getActualWidth()) / vp->getActualHeight(), 0.5f, 50.0f,
                                   proj, true);
        const Vector3 eye(0, 0.8f, 5.5f);
        // Moves the world by the negated eye position first, then tilts it. The same eye goes to
        // setCameraPosition below, and the two must agree or the highlights would not match the
        // view.
        const Matrix4 view = rotation(0, 0.12f) * translation(-eye.x, -eye.y, -eye.z);
        // A circle of radius 3 around (0, 1.2, 1): at time 0 the lamp is at (3, 1.2, 1).
        mLamp.setPosition(Vector3(3.0f * std::cos(time * 1.1f), 1.2f, 3.0f * std::sin(time * 1.1f) + 1.0f));
        mSource.setViewMatrix(view);
        mSource.setProjectionMatrix(proj);
        mSource.setCameraPosition(eye);
        // The list holds a pointer to the member, so mLamp must stay alive while mSource uses it.
        mSource.setLights(LightList{&mLamp});
        // The uniform animated per frame.
        const float hue = time * 0.8f;
        // Offsets of 2.1 and 4.2 are about a third and two thirds of a circle, so the channels
        // peak in turn, each between 0.3 and 1. At time 0 the colour is about (1, 0.47, 0.48), and
        // a round takes 2 * pi / 0.8, nearly 7.9 seconds.
        mLitFragmentParams->setNamedConstant(
            "lampColour", Vector4(0.65f + 0.35f * std::cos(hue), 0.65f + 0.35f * std::cos(hue + 2.1f),
                                  0.65f + 0.35f * std::cos(hue + 4.2f), 1));

        mRs->setLightingEnabled(false);
        mRs->_setCullingMode(CULL_CLOCKWISE);
        mRs->_setDepthBufferParams(true, true, CMPF_LESS_EQUAL);
        mRs->_setSceneBlending(SBF_ONE, SBF_ZERO);
        mRs->_setFog(FOG_NONE);
        mRs->_disableTextureUnitsFrom(0);
        // Has to follow the call that disables the units from 0 up, which would otherwise switch
        // this one off again.
        mRs->_setTexture(0, true, mNormalMap);

        // Kept for both passes, so that the normal lines turn with the ball.
        const Matrix4 ballWorld = translation(-1.2f, 0, 0) * rotation(time * 0.3f, 0);
        const Matrix4 boxWorld = translation(1.3f, 0, 0) * rotation(time * 0.7f, 0.5f + time * 0.2f);

        bind(mLitVertex, mLitFragment);
        // Bound once for both objects, since none of these values depends on the object. The
        // vertex parameters do, and draw binds them again each time.
        mRs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, mLitFragmentParams, GPV_ALL);
        draw(mBall, ballWorld, GPT_VERTEX_PROGRAM, mLitVertexParams);
        draw(mBox, boxWorld, GPT_VERTEX_PROGRAM, mLitVertexParams);
        mRs->_disableTextureUnitsFrom(0);

        // The normals of the ball, as lines the geometry shader makes.
        bind(mNormalsVertex, mNormalsFragment);
        mRs->bindGpuProgram(mNormalsGeometry->_getBindingDelegate());
        // worldViewProj belongs to the geometry program in this pass, hence the different stage.
        // The depth left by the first pass hides the lines behind the objects.
        draw(mBall, ballWorld, GPT_GEOMETRY_PROGRAM, mNormalsParams);

        // A geometry program left bound would also act on whatever is drawn next, including the
        // lit pass of the next frame.
        mRs->unbindGpuProgram(GPT_GEOMETRY_PROGRAM);
        mRs->unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
        mRs->unbindGpuProgram(GPT_VERTEX_PROGRAM);
    }

    ColourValue backgroundColour() const override { return ColourValue(0.04f, 0.05f, 0.07f); }

private:
    // Only creates the program and sets its source. Loading is left to the constructor, so that
    // further parameters can be set in between.
    static HighLevelGpuProgramPtr make(HighLevelGpuProgramManager& hm, const String& name, GpuProgramType type,
                                       const char* source)
    {
        HighLevelGpuProgramPtr p = hm.createProgram(name, kMediaGroup, "glsl", type);
        p->setSource(source);
        return p;
    }

    // Leaves the geometry stage alone; viewportRender binds and unbinds that itself.
    void bind(const HighLevelGpuProgramPtr& vertex, const HighLevelGpuProgramPtr& fragment)
    {
        mRs->bindGpuProgram(vertex->_getBindingDelegate());
        mRs->bindGpuProgram(fragment->_getBindingDelegate());
    }

    // stage must be the one params were created for. The world matrix is set before the update
    // because the object-space lamp and eye positions depend on it as well as worldViewProj.
    void draw(const Mesh& mesh, const Matrix4& world, GpuProgramType stage, const GpuProgramParametersSharedPtr& params)
    {
        mSource.setWorldMatrix(world);
        params->_updateAutoParams(&mSource, GPV_ALL);
        mRs->bindGpuProgramParameters(stage, params, GPV_ALL);
        mRs->_render(mesh.op());
    }

    RenderSystem* mRs;
    Mesh mBall, mBox;
    TexturePtr mNormalMap;
    Light mLamp;
    HighLevelGpuProgramPtr mLitVertex, mLitFragment, mNormalsVertex, mNormalsGeometry, mNormalsFragment;
    GpuProgramParametersSharedPtr mLitVertexParams, mLitFragmentParams, mNormalsParams;
    AutoParamDataSource mSource;
};

}

// Has the signature of DemoSceneEntry::create. The caller owns the scene and must destroy it while
// rs is still alive.
std::unique_ptr<DemoScene> makeGLSLScene(RenderSystem* rs) { return std::make_unique<GLSLScene>(rs); }

}
