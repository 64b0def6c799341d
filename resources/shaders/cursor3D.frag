#version 330

// Solid red in front of the visible volume surface, fading with the depth
// distance behind it. The depth map holds that surface's window depth per
// pixel, 1 where no voxel reaches the threshold.
uniform sampler2D depthmap;

out vec4 fragColor;

void main()
{
    float surface = texelFetch(depthmap, ivec2(gl_FragCoord.xy), 0).r;
    float z = gl_FragCoord.z;
    if (surface > z) {
        fragColor = vec4(1.0, 0.0, 0.0, 1.0);
    } else {
        fragColor = vec4(1.0, 0.0, 0.0, 1.0 - (z - surface));
    }
}
