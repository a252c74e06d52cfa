#version 440
// A texture (an image, a layer) with rounded corners: the part of it shown (a crop, or all
// of it), faded out past a rounded rectangle over one device pixel.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    // The drawn size in item pixels.
    vec2 size;
    // Top left, top right, bottom right, bottom left.
    vec4 radii;
    // The share of the texture shown and where it starts.
    vec2 sourceScale;
    vec2 sourceOffset;
};

layout(binding = 1) uniform sampler2D source;

void main()
{
    vec2 p = qt_TexCoord0 * size;
    vec2 halfSize = size * 0.5;
    float r = p.x < halfSize.x ? (p.y < halfSize.y ? radii.x : radii.w)
                               : (p.y < halfSize.y ? radii.y : radii.z);
    // Signed distance to the rounded rectangle, negative inside.
    vec2 q = abs(p - halfSize) - (halfSize - vec2(r));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float coverage = clamp(0.5 - d / max(fwidth(d), 0.0001), 0.0, 1.0);
    fragColor = texture(source, sourceOffset + qt_TexCoord0 * sourceScale) * (coverage * qt_Opacity);
}
