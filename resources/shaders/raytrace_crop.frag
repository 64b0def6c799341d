#version 330

// The ray casting restricted to the peeled region: samples in front of the
// painted surface composite as usual, samples inside the peeled slab are
// skipped, the first sample behind the chosen layer is composited and the
// next one ends the ray with its own opaque colour.
uniform sampler2D depth_mesh_back;
uniform sampler2D depth_mesh_front;
uniform mat4 mvp_matrix;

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
            float z = ((mvp_matrix * vec4((2.0 * p - 1.0) * scaleFactors.xyz, 1.0)).z + 1.0) * 0.5;
            if (crossed == 0 && z > frontDepth) {
                crossed = 1;
                summing = false;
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
            fragColor = vec4(accumulated.rgb, 1.0);
            return;
        }
    }
    fragColor = rayColour(accumulated, previousAlpha);
}
