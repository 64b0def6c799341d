#version 330

// Window depth of the first sample at or above the noise threshold along
// each pixel's ray, for building a surface under the painted stroke; white
// where the ray misses the box or meets nothing.
in vec2 texCoord;

uniform sampler3D volumetexture;
uniform sampler2D backface_fbo;
uniform sampler2D frontface_fbo;
uniform int width;
uniform int height;
uniform int depth;
uniform int steps_mode;
uniform mat4 mvp_matrix;
uniform vec4 scaleFactors;
uniform float noise_threshold;
uniform bool state_noise_threshold;

out vec4 fragColor;

void main()
{
    vec3 entry = texture(frontface_fbo, texCoord).xyz;
    vec3 exitPoint = texture(backface_fbo, texCoord).xyz;
    fragColor = vec4(1.0);
    if (entry == exitPoint) {
        return;
    }
    vec3 ray = exitPoint - entry;
    float voxels = length(ray * vec3(width, height, depth));
    float samples = steps_mode == 0 ? 2.0 * voxels : float(steps_mode);
    vec3 stepVector = ray / samples;
    for (float i = 0.0; i < samples; i += 1.0) {
        vec3 p = entry + i * stepVector;
        if (textureLod(volumetexture, p, 0.0).r >= noise_threshold) {
            vec4 clip = mvp_matrix * vec4((2.0 * p - 1.0) * scaleFactors.xyz, 1.0);
            float d = (clip.z + 1.0) * 0.5;
            fragColor = vec4(d, d, d, 1.0);
            return;
        }
    }
}
