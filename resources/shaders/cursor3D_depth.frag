#version 330

// Depth of the first voxel above the noise threshold behind each front face
// of the clip box, marched along the viewing direction taken into cube
// coordinates.
in vec4 color;

uniform mat4 mvp_matrix;
uniform mat4 viewMatrixInv;
uniform vec4 scaleFactors;
uniform vec4 fparam; // step length, threshold
uniform sampler3D volumetexture;

out vec4 fragColor;

void main()
{
    vec3 start = color.xyz;
    vec3 dir = normalize((viewMatrixInv * vec4(0.0, 0.0, -1.0, 0.0)).xyz);
    for (float t = 0.0; t < 2.0; t += fparam.x) {
        vec3 q = start + t * dir;
        if (textureLod(volumetexture, q, 0.0).r > fparam.y) {
            vec4 clip = mvp_matrix * vec4((2.0 * q - 1.0) * scaleFactors.xyz, 1.0);
            float d = (clip.z + 1.0) * 0.5;
            fragColor = vec4(d, d, d, 1.0);
            return;
        }
    }
    fragColor = vec4(1.0);
}
