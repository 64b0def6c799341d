#version 330

// Window depth of the first voxel above the noise along the line of sight,
// marched from where it enters the box; 1 when nothing qualifies.
in vec3 texCoord;

uniform mat4 viewMatrix;
uniform mat4 projMatrix;
uniform mat4 viewMatrixInv;
uniform vec2 fparam; // step length, noise
uniform vec4 scaleFactors;
uniform sampler3D VOLUME;

out vec4 FragColor;

void main()
{
    vec3 q0 = texCoord * scaleFactors.xyz;
    vec3 dir = normalize((viewMatrixInv * vec4(0.0, 0.0, -1.0, 0.0)).xyz);
    for (float t = 0.0; t <= 1.0; t += fparam.x) {
        vec3 q = q0 + t * dir;
        vec3 p = q / scaleFactors.xyz;
        if (all(greaterThanEqual(p, vec3(0.0))) && all(lessThanEqual(p, vec3(1.0)))
            && textureLod(VOLUME, p, 0.0).r > fparam.y) {
            float z = ((projMatrix * viewMatrix * vec4(q, 1.0)).z + 1.0) * 0.5;
            FragColor = vec4(z, z, z, 1.0);
            return;
        }
    }
    FragColor = vec4(1.0);
}
