#version 330

// The reference volume ray-cast front to back from the entry to the exit
// point of each pixel's ray through the clip box, the floating volume sampled
// at the same anatomy through the inverse co-registration matrix, and the
// two transfer-function colours blended by the blending factor (the weight
// of the reference). Compositing starts at the first reference sample at or
// above the noise threshold. With a reslicing plane the first such sample on
// the kept side is shown opaque.
in vec2 texCoord;

uniform sampler1D ref_transferfunction;
uniform sampler3D ref_volumetexture;
uniform sampler1D float_transferfunction;
uniform sampler3D float_volumetexture;
uniform sampler2D backface_fbo;
uniform sampler2D frontface_fbo;
uniform int width;
uniform int height;
uniform int depth;
uniform int steps_mode;
// Reference voxel index to floating voxel index.
uniform mat4 inv_registration_matrix;
uniform vec4 ref_phyDimensions;
uniform vec4 float_phyDimensions;
uniform float noise_threshold;
uniform float blending_factor;
uniform vec4 clipping_plane;

out vec4 fragColor;

const vec4 background = vec4(0.5, 0.5, 0.5, 1.0);

vec4 fusionAt(vec3 p, float r)
{
    vec4 reference = textureLod(ref_transferfunction, r, 0.0);
    vec4 index = inv_registration_matrix * vec4(ref_phyDimensions.xyz * p, 1.0);
    vec3 q = index.xyz / float_phyDimensions.xyz;
    vec4 floating = textureLod(float_transferfunction, textureLod(float_volumetexture, q, 0.0).r, 0.0);
    return vec4(mix(floating.rgb, reference.rgb, blending_factor), min(reference.a, floating.a));
}

void main()
{
    vec3 entry = texture(frontface_fbo, texCoord).xyz;
    vec3 exitPoint = texture(backface_fbo, texCoord).xyz;
    if (entry == exitPoint) {
        fragColor = background;
        return;
    }
    vec3 ray = exitPoint - entry;
    float voxels = length(ray * vec3(width, height, depth));
    float samples = steps_mode == 0 ? 2.0 * voxels : float(steps_mode);
    vec3 stepVector = ray / samples;
    bool planeActive = clipping_plane != vec4(0.0);

    vec4 accumulated = vec4(0.0);
    float previousAlpha = 0.0;
    bool first = false;
    for (float i = 0.0; i < samples; i += 1.0) {
        vec3 p = entry + i * stepVector;
        if (dot(clipping_plane.xyz, p) + clipping_plane.w > 0.0) {
            continue;
        }
        float r = textureLod(ref_volumetexture, p, 0.0).r;
        if (!first) {
            if (r < noise_threshold) {
                continue;
            }
            first = true;
        }
        vec4 fusion = fusionAt(p, r);
        if (planeActive) {
            fragColor = vec4(fusion.rgb, 1.0);
            return;
        }
        if (accumulated.a < 0.99) {
            previousAlpha = accumulated.a;
            accumulated.rgb = (1.0 - accumulated.a) * accumulated.rgb + fusion.rgb;
            accumulated.a = fusion.a * (1.0 - accumulated.a) + accumulated.a;
        }
        if (accumulated.a >= 0.99) {
            fragColor = vec4(accumulated.rgb, 1.0);
            return;
        }
    }
    fragColor = previousAlpha == 0.0 ? background : vec4(accumulated.rgb, 1.0);
}
