// A frame's raw results from the two keyframes it lies between (same centre, radii a
// factor 2 apart): the outer one covers the whole frame, the inner one its middle with
// at least the frame's detail. Where both are escaped and clean the four nearest
// keyframe texels are interpolated, otherwise the nearest one is taken (an interior or
// glitched texel never smears into its neighbours). The inner keyframe, the denser, has
// the most weight: it grows from 0 at the outer keyframe's radius (where the frame takes
// over from the pair before) to 1 halfway to its own, and fades out over a band at its
// edge, so that neither a seam nor a jump from one pair to the next shows. Distance
// estimates are rescaled from keyframe texels to frame pixels.
uniform sampler2D outer_key;
uniform sampler2D inner_key;
uniform ivec2 outer_dims;
uniform ivec2 inner_dims;
uniform vec2 frame_half;    // half the frame's size in pixels
uniform float outer_scale;  // keyframe texels per frame pixel
uniform float inner_scale;
uniform float between;  // 0 at the outer keyframe's radius, 1 at the inner one's
layout(location = 0, index = 0) out vec4 raw_out;

// Frame pixels over which the inner keyframe fades in from its edge, at the outer
// keyframe's radius; the band narrows to nothing as the inner one comes to fill the frame.
const float FADE = 16.0;

bool clean(vec4 t) { return t.x > 0.0 && t.w == 0.0; }

// The results at position q in texels (texel i's centre at i + 0.5).
vec4 key_sample(sampler2D key, ivec2 dims, vec2 q) {
  vec2 u = q - 0.5;
  ivec2 i0 = clamp(ivec2(floor(u)), ivec2(0), dims - 1);
  ivec2 i1 = min(i0 + 1, dims - 1);
  vec2 f = clamp(u - vec2(i0), 0.0, 1.0);
  vec4 nearest = texelFetch(key, clamp(ivec2(floor(q)), ivec2(0), dims - 1), 0);
  vec4 a = texelFetch(key, i0, 0);
  vec4 b = texelFetch(key, ivec2(i1.x, i0.y), 0);
  vec4 c = texelFetch(key, ivec2(i0.x, i1.y), 0);
  vec4 d = texelFetch(key, i1, 0);
  if (!(clean(a) && clean(b) && clean(c) && clean(d))) return nearest;
  vec2 m = mix(mix(a.xy, b.xy, f.x), mix(c.xy, d.xy, f.x), f.y);
  return all(lessThan(abs(m), vec2(3.0e38))) ? vec4(m, nearest.zw) : nearest;
}

void main() {
  vec2 d = gl_FragCoord.xy - frame_half;
  vec4 outer = key_sample(outer_key, outer_dims, 0.5 * vec2(outer_dims) + d * outer_scale);
  vec4 inner = key_sample(inner_key, inner_dims, 0.5 * vec2(inner_dims) + d * inner_scale);
  outer.y /= outer_scale;
  inner.y /= inner_scale;
  // Frame pixels from the inner keyframe's edge, inwards.
  vec2 reach = 0.5 * vec2(inner_dims) / inner_scale - abs(d);
  float edge = min(reach.x, reach.y);
  float band = FADE * (1.0 - between) + 0.5;
  float w = clamp(2.0 * between, 0.0, 1.0) * clamp(edge / band, 0.0, 1.0);
  vec4 mine = w > 0.5 ? inner : outer;
  // Mixed only where both take part: an unused side's infinite distance must not make NaN.
  if (w > 0.0 && w < 1.0 && clean(outer) && clean(inner))
    raw_out = vec4(mix(outer.xy, inner.xy, w), mine.zw);
  else
    raw_out = mine;
}
