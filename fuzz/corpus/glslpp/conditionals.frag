#version 120
#extension GL_ARB_texture_rectangle : enable
#ifndef QUALITY
#define QUALITY 1
#endif
#if QUALITY >= 2 || (defined(HIGH_QUALITY))
#define SAMPLES 8
#elif QUALITY == 1
#define SAMPLES 4
#else
#define SAMPLES 1
#endif
#if (SAMPLES << 1) > 0x4 && !(SAMPLES % 3) == 0 && ~0 == -1 && 010 == 8
uniform float weights[SAMPLES];
#endif
#undef QUALITY
#ifdef QUALITY
#error still defined
#endif
#pragma optimize(on)
uniform sampler2D tex;
varying vec2 uv;
void main()
{
    vec4 sum = vec4(0.0);
    for (int i = 0; i < SAMPLES; ++i)
        sum += texture2D(tex, uv + vec2(float(i) * 0.001, 0.0));
    gl_FragColor = sum / float(SAMPLES);
}
