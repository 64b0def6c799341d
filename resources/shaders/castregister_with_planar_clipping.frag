#version 330

// The reference volume ray-cast front to back through the clip box, the
// floating volume sampled at the same anatomy through the inverse
// co-registration matrix, and the two transfer-function colours blended by
// the blending factor (the weight of the reference). Compositing starts at
// the first reference sample at or above the noise threshold. With a
// reslicing plane the first such sample on the kept side is shown opaque.
uniform sampler1D ref_transferfunction;
uniform sampler3D ref_volumetexture;
uniform sampler1D float_transferfunction;
uniform sampler3D float_volumetexture;
// Reference voxel index to floating voxel index.
uniform mat4 inv_registration_matrix;
uniform vec4 ref_phyDimensions;
uniform vec4 float_phyDimensions;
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
    bool planeActive = reslicingPlaneActive();
    vec4 accumulated = vec4(0.0);
    float previousAlpha = 0.0;
    bool first = false;
    for (float i = 0.0; i < ray.samples; i += 1.0) {
        vec3 p = ray.entry + i * ray.stepVector;
        if (cutByPlane(p)) {
            continue;
        }
        // The opacity of a blended sample is at most the reference's, so the
        // reference's empty bricks are empty here too.
        float emptyEnd = emptyBrickEnd(ray, p, i, first);
        if (emptyEnd >= 0.0) {
            if (first) {
                previousAlpha = accumulated.a;
            }
            i = emptyEnd;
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
        vec4 floating = floatingColour(p);
        vec4 fusion = vec4(mix(floating.rgb, reference.rgb, blending_factor), min(reference.a, floating.a));
        if (planeActive) {
            fragColor = vec4(fusion.rgb, 1.0);
            return;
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
