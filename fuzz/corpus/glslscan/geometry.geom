#version 150 compatibility
#extension GL_ARB_foo : enable

in vec3 n[];
void main() {}
