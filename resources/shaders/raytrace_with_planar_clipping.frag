#version 330

// Front-to-back ray casting from the entry to the exit point of each pixel's
// ray through the clip box. Samples before the first one at or above the
// noise threshold are ignored; from it on every sample counts. With a
// reslicing plane the first such sample on the kept side is shown opaque.
// Bricks of the volume with flags: 1, a sample may reach the threshold; 2, a
// sample may be visible. Passing over the others leaves the image as it is.
uniform bool skip_empty_space;
uniform usampler3D brick_flags;
uniform vec3 brick_size;

// Index of the last sample before the ray leaves the brick holding sample
// `i`; rounding down never passes a sample outside the brick.
float lastSampleInBrick(vec3 entry, vec3 stepVector, ivec3 brick, float i)
{
    vec3 low = vec3(brick) * brick_size;
    vec3 high = low + brick_size;
    vec3 bound = mix(low, high, greaterThan(stepVector, vec3(0.0)));
    vec3 t = vec3(1.0e30);
    for (int axis = 0; axis < 3; ++axis) {
        if (stepVector[axis] != 0.0) {
            t[axis] = (bound[axis] - entry[axis]) / stepVector[axis];
        }
    }
    return max(i, floor(min(t.x, min(t.y, t.z))) - 1.0);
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
        if (skip_empty_space) {
            ivec3 brick = clamp(ivec3(p / brick_size), ivec3(0), textureSize(brick_flags, 0) - 1);
            uint needed = first ? 2u : 1u;
            if ((texelFetch(brick_flags, brick, 0).r & needed) == 0u) {
                // Composited samples there would add nothing but record the
                // opacity reached so far.
                if (first) {
                    previousAlpha = accumulated.a;
                }
                i = lastSampleInBrick(ray.entry, ray.stepVector, brick, i);
                continue;
            }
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
        previousAlpha = accumulated.a;
        composite(accumulated, t);
        if (opaque(accumulated)) {
            fragColor = vec4(accumulated.rgb, 1.0);
            return;
        }
    }
    fragColor = rayColour(accumulated, previousAlpha);
}
