#version 120
// Per-vertex lighting with optional fog and skinning.
#define MAX_LIGHTS 4
#define SQR(x) ((x) * (x))
#define ATTEN(d, k) (1.0 / (1.0 + (k) * SQR(d)))

uniform vec4 lightPos[MAX_LIGHTS];
uniform vec4 lightColour[MAX_LIGHTS];
#ifdef SKINNING
attribute vec4 blendIndices;
attribute vec4 blendWeights;
uniform mat4 bones[60];
#endif

varying vec4 colour;
#if defined(FOG) && FOG_MODE == 2
varying float fogFactor;
#elif defined(FOG)
varying float fogDepth;
#endif

/* The model-view transform,
   with skinning when enabled. */
vec4 transform(vec4 p)
{
#ifdef SKINNING
    mat4 m = bones[int(blendIndices.x)] * blendWeights.x +
             bones[int(blendIndices.y)] * blendWeights.y;
    return gl_ModelViewMatrix * (m * p);
#else
    return gl_ModelViewMatrix * p;
#endif
}

void main()
{
    vec4 eye = transform(gl_Vertex);
    colour = vec4(0.0);
    for (int i = 0; i < MAX_LIGHTS; ++i)
    {
        vec3 d = lightPos[i].xyz - eye.xyz;
        colour += lightColour[i] * ATTEN(length(d), \
                                         0.1);
    }
#if defined(FOG) && FOG_MODE == 2
    fogFactor = exp(-SQR(eye.z * 0.01));
#elif defined(FOG)
    fogDepth = -eye.z;
#endif
    gl_Position = gl_ProjectionMatrix * eye;
}
