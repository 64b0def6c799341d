#version 330

// A slice of the reference volume blended with the floating volume at the
// same place: the reference texture coordinate becomes a reference voxel
// index, the inverse co-registration matrix takes it to a floating voxel
// index, and that becomes a floating texture coordinate. A blending factor
// of 1 shows the reference alone, 0 the floating volume alone.
in vec3 TexCoord;

uniform sampler1D ref_transferfunction;
uniform sampler3D ref_volumetexture;
uniform sampler1D float_transferfunction;
uniform sampler3D float_volumetexture;
uniform vec4 ref_phyDimensions;
uniform vec4 float_phyDimensions;
uniform float blending_factor;
uniform mat4 inv_registration_matrix;

out vec4 fColor;

void main()
{
    float reference = texture(ref_volumetexture, TexCoord).r;
    vec4 referenceColour = vec4(texture(ref_transferfunction, reference).rgb, 1.0);

    vec4 q = inv_registration_matrix * vec4(ref_phyDimensions.xyz * TexCoord, 1.0);
    float floating = texture(float_volumetexture, q.xyz / float_phyDimensions.xyz).r;
    vec4 floatingColour = texture(float_transferfunction, floating);

    fColor = vec4(mix(floatingColour, referenceColour, blending_factor).rgb, 1.0);
}
