// The view in a JSON object of image parameters, as some Mandelbrot programs store it in
// a PNG text chunk: "center_x", "center_y" and "span_y" (the plane's height), each also
// as a string of full precision ("center_x_hp", ...) that is preferred, or "span_x" with
// "width" and "height". "fractal_type" must be "Mandelbrot" and "plane_transform", when
// present, "Mu"; a "rotation" is dropped with a WARN. Only top-level keys with string,
// number, boolean or null values are read; nested values are skipped.
//
// True when the view is set; false with a reason (parse_refuse) otherwise.
#pragma once
#include "view/view.h"

bool json_view_parse(const char *json, view *v);
