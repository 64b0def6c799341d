#version 330

// -3 white, -2 magenta, -1 blue, 0 green, anything else red.
uniform int type;

out vec4 fragColor;

void main()
{
    if (type == -3) {
        fragColor = vec4(1.0, 1.0, 1.0, 1.0);
    } else if (type == -2) {
        fragColor = vec4(1.0, 0.0, 1.0, 1.0);
    } else if (type == -1) {
        fragColor = vec4(0.0, 0.0, 1.0, 1.0);
    } else if (type == 0) {
        fragColor = vec4(0.0, 1.0, 0.0, 1.0);
    } else {
        fragColor = vec4(1.0, 0.0, 0.0, 1.0);
    }
}
