# Renders one view with the benchmark peer Fractalshades, in one process, for
# bench/fractalshades.sh: first a small render that compiles its numba kernels (not
# timed), then one timed render for every "render" line on standard input, each in a
# fresh folder so that nothing is reloaded, answering "seconds T" on standard output.
# The first timed render is also saved as peer.ppm, shaded as fathomlens shades by
# distance estimate (white fading to black at the boundary, yellow inside), so that the
# two pictures can be compared pixel by pixel.
#
# Usage: python3 fractalshades_peer.py DIR WIDTH HEIGHT RE IM RADIUS ITERS
import math
import os
import sys
import time

import mpmath
import numpy as np

# The peer prints progress on standard output: keep that for the answers, send the rest
# to standard error.
answers = os.fdopen(os.dup(1), "w")
os.dup2(2, 1)

import fractalshades as fs
import fractalshades.models as fsm
import fractalshades.postproc as fspp
from fractalshades.numpy_utils.xrange import Xrange_array


# Debian's numba formats its debug text with str() of the peer's extended-range arrays,
# which fails with Debian's numpy: fall back to a plain string (speed is unchanged).
def plain_string(method):
    def wrapped(self):
        try:
            return method(self)
        except Exception:
            return "Xrange_array"

    return wrapped


Xrange_array.__str__ = plain_string(Xrange_array.__str__)
Xrange_array.__repr__ = plain_string(Xrange_array.__repr__)
fs.settings.enable_multithreading = True

out, width, height, re, im, radius, iters = sys.argv[1:8]
width, height, iters = int(width), int(height), int(iters)
# Radii past the doubles' range (4e-534): the depth's digits, and dx, in mpmath.
mpmath.mp.dps = 30
depth = max(0, -int(mpmath.floor(mpmath.log10(mpmath.mpf(radius)))))
digits = depth + 20
mpmath.mp.dps = digits


def render(folder, w, h):
    # fathomlens's grid: w x h pixel centres, 2 R / h apart; the peer's first and last
    # centres lie on the edges of dx.
    f = fsm.Perturbation_mandelbrot(folder)
    dx = mpmath.mpf(w - 1) * 2 * mpmath.mpf(radius) / h
    f.zoom(precision=digits, x=re, y=im, dx=mpmath.nstr(dx, 20), nx=w,
           xy_ratio=(w - 1) / (h - 1), theta_deg=0.0)
    f.calc_std_div(calc_name="div", subset=None, max_iter=iters, M_divergence=1e3,
                   epsilon_stationnary=1e-3, BLA_eps=1e-6, interior_detect=False,
                   calc_dzndc=True)
    f.calc_raw("div")
    return f


def save_picture(f, w, h, path):
    batch = fspp.Postproc_batch(f, "div")
    batch.add_postproc("n", fspp.Continuous_iter_pp())
    batch.add_postproc("de", fspp.DEM_pp())
    batch.add_postproc("stop", fspp.Raw_pp("stop_reason"))
    de = np.zeros((h, w))
    escaped = np.zeros((h, w), dtype=bool)
    for chunk in f.chunk_slices():
        arr, subset = f.postproc(batch, chunk, {"final_render": False})
        ix, ixx, iy, iyy = chunk
        arr = np.reshape(f.reshape1d(arr, subset, chunk), (arr.shape[0], iyy - iy, ixx - ix))
        de[iy:iyy, ix:ixx] = arr[1]
        escaped[iy:iyy, ix:ixx] = arr[2] == 1
    # The peer's estimate is in units of its dx, fathomlens's in pixels and (measured on
    # these views) 2 sqrt(2) times |z| log |z| / |dz|.
    de_pixels = 2.0 * math.sqrt(2.0) * np.nan_to_num(de, nan=0.0, posinf=1e9) * (w - 1)
    shade = np.tanh(np.clip(de_pixels / 2.0, 0.0, 4.0))
    rgb = np.empty((h, w, 3))
    inside = np.array([1.0, 0.7, 0.0])
    for c in range(3):
        channel = np.where(escaped, shade, inside[c])
        rgb[:, :, c] = channel
    pixels = np.clip(np.floor(rgb * 255.0 + 0.5), 0, 255).astype(np.uint8)
    with open(path, "wb") as file:
        file.write(b"P6\n%d %d\n255\n" % (w, h))
        file.write(pixels.tobytes())


render(os.path.join(out, "compile"), 64, 36)
count = 0
for line in sys.stdin:
    if line.strip() != "render":
        continue
    folder = os.path.join(out, "run%d" % count)
    start = time.perf_counter()
    f = render(folder, width, height)
    seconds = time.perf_counter() - start
    if count == 0:
        save_picture(f, width, height, os.path.join(out, "peer.ppm"))
    count += 1
    answers.write("seconds %.3f\n" % seconds)
    answers.flush()
