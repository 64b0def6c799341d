#ifndef ZORV_ZORVBRICKFLAGSTEXTURE_H
#define ZORV_ZORVBRICKFLAGSTEXTURE_H

#include <memory>

class zorvGLStateGuard;
class zorvManagementShader;
class zorvTexture;

// The brick flags of one shared volume and its transfer function as an
// integer 3D texture, for the ray casters' empty-space skipping (the
// `skip_empty_space`, `brick_flags` and `brick_size` uniforms of the shared
// ray-casting code). The texture manager's generations tell when the
// volume or the table changed, so the flags are rebuilt only then or when
// the threshold moves, and never from a texture read back.
class zorvBrickFlagsTexture {
public:
    zorvBrickFlagsTexture();
    ~zorvBrickFlagsTexture();

    zorvBrickFlagsTexture(const zorvBrickFlagsTexture&) = delete;
    zorvBrickFlagsTexture& operator=(const zorvBrickFlagsTexture&) = delete;

    // Brings the flags in step with volume `id` and `threshold`, uploading
    // through `unit` (its binding and the active unit put back). False when
    // the manager holds no brick ranges or no table for it: the rays then
    // sample every step.
    bool update(unsigned short id, float threshold, int unit);

    // Sets the uniforms for a volume of the given voxel counts, the flags on
    // `unit` through the pass's `state`; `valid` false turns the skipping
    // off.
    void bind(zorvGLStateGuard& state, zorvManagementShader& program, bool valid, int unit,
              const int dimensions[3]) const;

private:
    std::unique_ptr<zorvTexture> m_texture;
    unsigned short m_id;
    unsigned int m_volumeGeneration;
    unsigned int m_tableGeneration;
    float m_threshold;
};

#endif
