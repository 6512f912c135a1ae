// Reads a finished picture back from GL for a save.
#pragma once

#include "gpu/gl.h"

// The width x height RGB picture at the origin of framebuffer's read buffer into rows
// (3 * width bytes a row, bottom row first). A picture GL could not read back is logged
// with the name it was to be saved under and gives false.
bool picture_read(GLuint framebuffer, int width, int height, unsigned char *rows, const char *path);
