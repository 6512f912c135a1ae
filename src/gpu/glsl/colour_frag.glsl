// Turns the raw per-pixel results into the picture: the classic look (white shaded by
// distance estimate, or a neighbour substitute without DE) or a palette (view/colouring.h)
// with or without that shading and lit by slopes, and glitched pixels highlighted or
// masked. Until the
// render is settled, pixels not yet escaped are undecided: they show the kept picture
// of the previous view where it reaches (kept_map takes this pixel's position there),
// and a neutral grey elsewhere, never the interior's yellow; undecided neighbours take
// no part in a decided pixel's colour. GLITCH_FREE leaves the masking out, for results
// that hold no glitched pixel.
uniform sampler2D ida0;
uniform ivec2 dims;
uniform bool errs;
uniform float thickness;
uniform bool settled;
uniform sampler2D kept0;
uniform bool has_kept;
uniform vec3 kept_map;
uniform vec2 kept_dims;
// The colouring record (view/colouring.h); the stops are the first stop_count texels of
// row 0 of stops0.
uniform bool use_palette;
uniform bool de_shading;
uniform sampler2D stops0;
uniform int stop_count;
uniform int method;
uniform bool smooth_count;
uniform bool flat_bands;
uniform float density;
uniform float offset;
uniform vec3 interior;
uniform bool slopes;
uniform vec2 light;  // the direction the light comes from
uniform float slope_power;
uniform float slope_ratio;  // 0 to 1
uniform int samples;        // the raw results of a pixel: samples x samples of them
// A coarse preview's lattice (> 1): only the middle result of every lattice x lattice cell
// is computed, and colours the whole cell.
uniform int lattice;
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

// The value the palette colours (view/colouring.h's methods).
float palette_value(vec4 me) {
  float n = smooth_count ? me.x : floor(me.x);
  if (method == 1) return sqrt(n);
  if (method == 2) return pow(n, 1.0 / 3.0);
  if (method == 3) return log(n);
  if (method == 4) return -log(max(me.y, 1e-30));
  return n;
}

vec3 palette_colour(vec4 me) {
  float cycles = palette_value(me) / density + offset;
  float place = (cycles - floor(cycles)) * float(stop_count);
  int i = min(int(place), stop_count - 1);
  vec3 a = texelFetch(stops0, ivec2(i, 0), 0).rgb;
  if (flat_bands) return a;
  vec3 b = texelFetch(stops0, ivec2((i + 1) % stop_count, 0), 0).rgb;
  return mix(a, b, place - float(i));
}

// Slopes: me.z holds the direction of the distance estimate (away from the set), me.y its
// length in pixels; a steep slope facing the light is lightened, one facing away darkened.
vec3 lit(vec3 rgb, vec4 me) {
  float facing = dot(vec2(cos(me.z), sin(me.z)), light);
  float d = slope_power * facing / max(me.y, 1e-6);
  float k = slope_ratio * atan(abs(d)) / 1.5707963;
  return d > 0.0 ? mix(rgb, vec3(1.0), k) : mix(rgb, vec3(0.0), k);
}

vec3 colour(ivec2 it) {
  vec4 me = texelFetch(ida0, it, 0);
  bool escaped = me.x > 0.0;
  bool glitched = me.w != 0.0;
  vec3 rgb = vec3(1.0);
  float shade = 1.0;
  if (!escaped) rgb = interior;
  if (escaped && use_palette) rgb = palette_colour(me);
  if (escaped && slopes) rgb = lit(rgb, me);
#ifdef DE
  if (escaped && de_shading) shade = tanh(clamp(me.y * thickness / 2.0, 0.0, 4.0));
#else
  if (escaped && de_shading) {
    for (int j = -1; j <= 1; ++j) {
      for (int i = -1; i <= 1; ++i) {
        if (i == 0 && j == 0) continue;
        ivec2 q = it + ivec2(i, j) * max(lattice, 1);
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

// The colour of the raw result at it, with the kept picture and glitch masking.
vec3 result_colour(ivec2 at) {
  ivec2 it = lattice > 1 ? min(at / lattice * lattice + lattice / 2, dims - 1) : at;
  vec4 me = texelFetch(ida0, it, 0);
  vec3 rgb;
  if (undecided(me)) {
    rgb = kept_colour();
#ifdef GLITCH_FREE
  } else {
    rgb = colour(it);
#else
  } else if (me.w == 0.0 || errs) {
    rgb = colour(it);
  } else {
    // Mask a glitched pixel by the mean colour of its clean neighbours.
    vec3 sum = vec3(0.0);
    int n = 0;
    for (int j = -1; j <= 1; ++j) {
      for (int i = -1; i <= 1; ++i) {
        ivec2 q = it + ivec2(i, j) * max(lattice, 1);
        if (!inside(q)) continue;
        vec4 other = texelFetch(ida0, q, 0);
        if (other.w != 0.0 || undecided(other)) continue;
        sum += colour(q);
        ++n;
      }
    }
    rgb = n > 0 ? sum / float(n) : colour(it);
#endif
  }
  return rgb;
}

vec3 to_linear(vec3 c) {
  return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}

vec3 to_srgb(vec3 l) {
  return mix(l * 12.92, 1.055 * pow(l, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), l));
}

void main() {
  if (samples <= 1) {
    colour_out = vec4(result_colour(ivec2(floor(t * vec2(textureSize(ida0, 0))))), 1.0);
    return;
  }
  // Anti-aliasing: the mean of the pixel's results in linear light.
  ivec2 base = ivec2(floor(gl_FragCoord.xy)) * samples;
  vec3 sum = vec3(0.0);
  for (int j = 0; j < samples; ++j)
    for (int i = 0; i < samples; ++i)
      sum += to_linear(clamp(result_colour(base + ivec2(i, j)), 0.0, 1.0));
  colour_out = vec4(to_srgb(sum / float(samples * samples)), 1.0);
}
