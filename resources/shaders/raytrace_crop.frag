#version 330

// The ray casting restricted to the peeled region: samples in front of the
// painted surface composite as usual, samples inside the peeled slab are
// skipped, the first sample behind the chosen layer is composited and the
// next one ends the ray with its own opaque colour. Empty bricks are passed
// over as in the plain ray casting, on covered rays only where no depth the
// slab's bounds test lies within the brick.
uniform sampler2D depth_mesh_back;
uniform sampler2D depth_mesh_front;
uniform mat4 mvp_matrix;

// The window depth of a sample, as the layers' depth maps hold it.
float windowDepth(vec3 p)
{
    return ((mvp_matrix * vec4((2.0 * p - 1.0) * scaleFactors.xyz, 1.0)).z + 1.0) * 0.5;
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
        float emptyEnd = emptyBrickEnd(ray, p, i, first);
        if (emptyEnd >= 0.0 && covered && first) {
            // The next bound the ray would meet must lie beyond the brick.
            float bound = crossed == 0 ? frontDepth : (summing ? -1.0 : backDepth);
            if (windowDepth(ray.entry + emptyEnd * ray.stepVector) > bound) {
                emptyEnd = -1.0;
            }
        }
        if (emptyEnd >= 0.0) {
            if (first) {
                previousAlpha = accumulated.a;
            }
            i = emptyEnd;
            continue;
        }
        float density = textureLod(volumetexture, p, 0.0).r;
        if (!first) {
            if (density < noise_threshold) {
                continue;
            }
            first = true;
        }
        vec4 t = textureLod(transferfunction, density, 0.0);
        if (planeActive) {
            fragColor = vec4(t.rgb, 1.0);
            return;
        }
        if (covered) {
            float z = windowDepth(p);
            if (crossed == 0 && z > frontDepth) {
                crossed = 1;
                summing = false;
                // Samples inside the slab change nothing: go on from the
                // last one before the chosen layer. The depth is affine in
                // the sample index; one sample of margin for rounding.
                float z0 = windowDepth(ray.entry);
                float dz = windowDepth(ray.entry + ray.stepVector) - z0;
                if (dz > 0.0) {
                    i = max(i, floor((backDepth - z0) / dz) - 1.0);
                }
            } else if (crossed == 1 && summing && z > backDepth) {
                fragColor = vec4(t.rgb, 1.0);
                return;
            } else if (crossed == 1 && z > backDepth) {
                summing = true;
            }
        }
        if (!summing) {
            continue;
        }
        previousAlpha = accumulated.a;
        composite(accumulated, t);
        if (opaque(accumulated)) {
            fragColor = overBackground(accumulated);
            return;
        }
    }
    fragColor = rayColour(accumulated, previousAlpha);
}
