#version 120
struct Lamp { vec4 colour; float k[2]; };
struct Room { Lamp lamps[2]; int count; };
uniform Room room;
uniform Lamp lamps[3];
uniform vec4 a, b; uniform mat3 m [2];
uniform sampler2D ts[2]; uniform lowp vec4 c;
float uniformity;
void main() { gl_FragColor = a * lamps[1].colour; }
