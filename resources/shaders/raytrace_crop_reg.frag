#version 330

// The blended ray casting restricted to the peeled region: samples in front
// of the painted surface composite as usual, samples inside the peeled slab
// are skipped, and the first sample behind the chosen layer ends the ray
// with its own opaque colour. Here the blend weighs all four channels.
in vec2 texCoord;

uniform sampler1D ref_transferfunction;
uniform sampler3D ref_volumetexture;
uniform sampler1D float_transferfunction;
uniform sampler3D float_volumetexture;
uniform sampler2D depth_mesh_back;
uniform sampler2D depth_mesh_front;
uniform sampler2D backface_fbo;
uniform sampler2D frontface_fbo;
uniform int width;
uniform int height;
uniform int depth;
uniform int steps_mode;
uniform mat4 inv_registration_matrix;
uniform vec4 ref_phyDimensions;
uniform vec4 float_phyDimensions;
uniform mat4 mvp_matrix;
uniform vec4 scaleFactors;
uniform float noise_threshold;
uniform float blending_factor;
uniform vec4 clipping_plane;

out vec4 fragColor;

const vec4 background = vec4(0.5, 0.5, 0.5, 1.0);

void main()
{
    vec3 entry = texture(frontface_fbo, texCoord).xyz;
    vec3 exitPoint = texture(backface_fbo, texCoord).xyz;
    if (entry == exitPoint) {
        fragColor = background;
        return;
    }
    float frontDepth = texture(depth_mesh_front, texCoord).r;
    float backDepth = texture(depth_mesh_back, texCoord).r;
    bool covered = frontDepth != 1.0 || backDepth != 1.0;

    vec3 ray = exitPoint - entry;
    float voxels = length(ray * vec3(width, height, depth));
    float samples = steps_mode == 0 ? 2.0 * voxels : float(steps_mode);
    vec3 stepVector = ray / samples;
    bool planeActive = clipping_plane != vec4(0.0);

    vec4 accumulated = vec4(0.0);
    float previousAlpha = 0.0;
    bool first = false;
    int crossed = 0;
    bool summing = true;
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
        vec4 reference = textureLod(ref_transferfunction, r, 0.0);
        vec4 index = inv_registration_matrix * vec4(ref_phyDimensions.xyz * p, 1.0);
        vec3 q = index.xyz / float_phyDimensions.xyz;
        vec4 floating = textureLod(float_transferfunction, textureLod(float_volumetexture, q, 0.0).r, 0.0);
        vec4 fusion = mix(floating, reference, blending_factor);
        if (planeActive) {
            fragColor = vec4(fusion.rgb, 1.0);
            return;
        }
        if (covered) {
            float z = ((mvp_matrix * vec4((2.0 * p - 1.0) * scaleFactors.xyz, 1.0)).z + 1.0) * 0.5;
            if (crossed == 0 && z > frontDepth) {
                crossed = 1;
                summing = false;
            } else if (crossed == 1 && !summing && z > backDepth) {
                summing = true;
            } else if (crossed == 1 && summing && z > backDepth) {
                fragColor = vec4(fusion.rgb, 1.0);
                return;
            }
        }
        if (!summing) {
            continue;
        }
        previousAlpha = accumulated.a;
        accumulated.rgb = (1.0 - accumulated.a) * accumulated.rgb + fusion.rgb;
        accumulated.a = fusion.a * (1.0 - accumulated.a) + accumulated.a;
        if (accumulated.a >= 0.99) {
            fragColor = vec4(accumulated.rgb, 1.0);
            return;
        }
    }
    fragColor = previousAlpha == 0.0 ? background : vec4(accumulated.rgb, 1.0);
}
