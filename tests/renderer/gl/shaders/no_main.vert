#version 330

// Compiles, but a program made of it alone has no entry point and cannot link.
vec4 unused(vec4 v)
{
    return v * 2.0;
}
