// Turns the raw per-pixel results into the picture: distance-estimate shading (or a
// neighbour substitute without DE), and glitched pixels highlighted or masked. Until the
// render is settled, pixels not yet escaped are undecided: they show the kept picture
// of the previous view where it reaches (kept_map takes this pixel's position there),
// and a neutral grey elsewhere, never the interior's yellow; undecided neighbours take
// no part in a decided pixel's colour.
uniform sampler2D ida0;
uniform ivec2 dims;
uniform bool errs;
uniform float thickness;
uniform bool settled;
uniform sampler2D kept0;
uniform bool has_kept;
uniform vec3 kept_map;
uniform vec2 kept_dims;
in vec2 t;
layout(location = 0, index = 0) out vec4 colour_out;

bool inside(ivec2 p) { return all(greaterThanEqual(p, ivec2(0))) && all(lessThan(p, dims)); }

bool undecided(vec4 texel) { return !settled && !(texel.x > 0.0); }

vec3 kept_colour() {
  vec2 q = kept_map.x * gl_FragCoord.xy + kept_map.yz;
  if (has_kept && all(greaterThanEqual(q, vec2(0.0))) && all(lessThan(q, kept_dims)))
    return texture(kept0, q / kept_dims).rgb;
  return vec3(0.3);
}

vec3 colour(ivec2 it) {
  vec4 me = texelFetch(ida0, it, 0);
  bool escaped = me.x > 0.0;
  bool glitched = me.w != 0.0;
  vec3 rgb = vec3(1.0);
  float shade = 1.0;
  if (!escaped) rgb = vec3(1.0, 0.7, 0.0);
#ifdef DE
  if (escaped) shade = tanh(clamp(me.y * thickness / 2.0, 0.0, 4.0));
#else
  if (escaped) {
    for (int j = -1; j <= 1; ++j) {
      for (int i = -1; i <= 1; ++i) {
        if (i == 0 && j == 0) continue;
        ivec2 q = it + ivec2(i, j);
        if (!inside(q)) continue;
        vec4 other = texelFetch(ida0, q, 0);
        if (undecided(other)) continue;
        float delta = me.x - other.x;
        float k = 3.0 * thickness / sqrt(float(i * i + j * j));
        float dist = k / sqrt(delta * delta + k * k);
        shade = min(shade, dist);
      }
    }
  }
#endif
  // A highlighted glitch is one full magenta, unshaded: it stands out on the black
  // boundary, the white exterior and the yellow interior alike.
  if (errs && glitched) return vec3(1.0, 0.0, 1.0);
  if (escaped) rgb *= shade;
  return rgb;
}

void main() {
  ivec2 it = ivec2(floor(t * vec2(textureSize(ida0, 0))));
  vec4 me = texelFetch(ida0, it, 0);
  vec3 rgb;
  if (undecided(me)) {
    rgb = kept_colour();
  } else if (me.w == 0.0 || errs) {
    rgb = colour(it);
  } else {
    // Mask a glitched pixel by the mean colour of its clean neighbours.
    vec3 sum = vec3(0.0);
    int n = 0;
    for (int j = -1; j <= 1; ++j) {
      for (int i = -1; i <= 1; ++i) {
        ivec2 q = it + ivec2(i, j);
        if (!inside(q)) continue;
        vec4 other = texelFetch(ida0, q, 0);
        if (other.w != 0.0 || undecided(other)) continue;
        sum += colour(q);
        ++n;
      }
    }
    rgb = n > 0 ? sum / float(n) : colour(it);
  }
  colour_out = vec4(rgb, 1.0);
}
