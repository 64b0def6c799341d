// Shared by the ray-casting fragment stages; inserted after their version
// line when they are compiled.
//
// A pixel's ray runs from the entry point (front faces of the clip box) to
// the exit point (back faces), both held as colours by the face passes.
in vec2 texCoord;

uniform sampler1D transferfunction;
uniform sampler3D volumetexture;
uniform sampler2D backface_fbo;
uniform sampler2D frontface_fbo;
uniform int width;
uniform int height;
uniform int depth;
uniform int steps_mode;
uniform vec4 scaleFactors;
uniform float noise_threshold;
uniform bool state_noise_threshold;
uniform vec4 clipping_plane;

out vec4 fragColor;

const vec4 background = vec4(0.5, 0.5, 0.5, 1.0);

struct Ray {
    vec3 entry;
    vec3 stepVector;
    float samples;
};

// False when the pixel's ray misses the clip box. Otherwise two samples per
// voxel of ray length, or the fixed count of steps_mode.
bool pixelRay(out Ray ray)
{
    ray.entry = texture(frontface_fbo, texCoord).xyz;
    vec3 exitPoint = texture(backface_fbo, texCoord).xyz;
    if (ray.entry == exitPoint) {
        ray.stepVector = vec3(0.0);
        ray.samples = 0.0;
        return false;
    }
    vec3 path = exitPoint - ray.entry;
    float voxels = length(path * vec3(width, height, depth));
    ray.samples = steps_mode == 0 ? 2.0 * voxels : float(steps_mode);
    ray.stepVector = path / ray.samples;
    return true;
}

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

// When sample i at p lies in a brick that can add nothing (before the first
// sample at the threshold: none there reaches it; after it: none there is
// visible), the index of the brick's last sample, else -1.
float emptyBrickEnd(Ray ray, vec3 p, float i, bool first)
{
    if (!skip_empty_space) {
        return -1.0;
    }
    ivec3 brick = clamp(ivec3(p / brick_size), ivec3(0), textureSize(brick_flags, 0) - 1);
    uint needed = first ? 2u : 1u;
    if ((texelFetch(brick_flags, brick, 0).r & needed) != 0u) {
        return -1.0;
    }
    return lastSampleInBrick(ray.entry, ray.stepVector, brick, i);
}

bool reslicingPlaneActive()
{
    return clipping_plane != vec4(0.0);
}

// The side the reslicing plane's normal points to is cut away.
bool cutByPlane(vec3 p)
{
    return dot(clipping_plane.xyz, p) + clipping_plane.w > 0.0;
}

// Front-to-back compositing: each sample adds its colour weighted by its own
// opacity and attenuated by the opacity gathered in front of it, so a table's
// colour is kept whatever its opacity and nearer samples dominate.
void composite(inout vec4 accumulated, vec4 t)
{
    accumulated.rgb += (1.0 - accumulated.a) * t.a * t.rgb;
    accumulated.a += (1.0 - accumulated.a) * t.a;
}

// The rays stop once the gathered opacity hides whatever lies behind.
bool opaque(vec4 accumulated)
{
    return accumulated.a >= 0.99;
}

// The colour composited so far over the background, which shows through
// whatever part of the ray stayed transparent.
vec4 overBackground(vec4 accumulated)
{
    return vec4(accumulated.rgb + (1.0 - accumulated.a) * background.rgb, 1.0);
}

// A ray on which at most one sample was composited shows the background.
vec4 rayColour(vec4 accumulated, float previousAlpha)
{
    return previousAlpha == 0.0 ? background : overBackground(accumulated);
}
