#version 330

// Front-to-back ray casting from the entry to the exit point of each pixel's
// ray through the clip box. Samples before the first one at or above the
// noise threshold are ignored; from it on every sample counts. With a
// reslicing plane the first such sample on the kept side is shown opaque.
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
        float emptyEnd = emptyBrickEnd(ray, p, i, first);
        if (emptyEnd >= 0.0) {
            // Composited samples there would add nothing but record the
            // opacity reached so far.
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
        previousAlpha = accumulated.a;
        composite(accumulated, t);
        if (opaque(accumulated)) {
            fragColor = overBackground(accumulated);
            return;
        }
    }
    fragColor = rayColour(accumulated, previousAlpha);
}
