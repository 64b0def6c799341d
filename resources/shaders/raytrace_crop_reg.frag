#version 330

// The blended ray casting restricted to the peeled region: samples in front
// of the painted surface composite as usual, samples inside the peeled slab
// are skipped, and the first sample behind the chosen layer ends the ray
// with its own opaque colour. Here the blend weighs all four channels.
uniform sampler1D ref_transferfunction;
uniform sampler3D ref_volumetexture;
uniform sampler1D float_transferfunction;
uniform sampler3D float_volumetexture;
uniform sampler2D depth_mesh_back;
uniform sampler2D depth_mesh_front;
uniform mat4 inv_registration_matrix;
uniform vec4 ref_phyDimensions;
uniform vec4 float_phyDimensions;
uniform mat4 mvp_matrix;
uniform float blending_factor;

vec4 floatingColour(vec3 p)
{
    vec3 q = (inv_registration_matrix * vec4(ref_phyDimensions.xyz * p, 1.0)).xyz / float_phyDimensions.xyz;
    return textureLod(float_transferfunction, textureLod(float_volumetexture, q, 0.0).r, 0.0);
}

void main()
{
    Ray ray;
    if (!pixelRay(ray)) {
        fragColor = background;
        return;
    }
    float frontDepth = texture(depth_mesh_front, texCoord).r;
    float backDepth = texture(depth_mesh_back, texCoord).r;
    bool covered = frontDepth != 1.0 || backDepth != 1.0;
    bool planeActive = reslicingPlaneActive();

    vec4 accumulated = vec4(0.0);
    float previousAlpha = 0.0;
    bool first = false;
    int crossed = 0;
    bool summing = true;
    for (float i = 0.0; i < ray.samples; i += 1.0) {
        vec3 p = ray.entry + i * ray.stepVector;
        if (cutByPlane(p)) {
            continue;
        }
        float r = textureLod(ref_volumetexture, p, 0.0).r;
        if (!first) {
            if (r < noise_threshold) {
                continue;
            }
            first = true;
        }
        vec4 fusion = mix(floatingColour(p), textureLod(ref_transferfunction, r, 0.0), blending_factor);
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
        composite(accumulated, fusion);
        if (opaque(accumulated)) {
            fragColor = overBackground(accumulated);
            return;
        }
    }
    fragColor = rayColour(accumulated, previousAlpha);
}
