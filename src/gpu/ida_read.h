// Reading back the picture's part of a texture: the w x h texels at its origin of the
// RGBA float texture bound to GL_TEXTURE_2D, through a framebuffer of its own, so that a
// picture held in a larger power-of-two texture costs only its own texels.
#pragma once
#include "gpu/gl.h"

// Four floats per texel, row 0 (the texture's first row) first; malloc'd, null when
// memory runs out. The bindings are as they were after the call.
float *ida_read(int width, int height);
