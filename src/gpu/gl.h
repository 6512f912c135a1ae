// The GL entry points (GLEW) for every module that talks to OpenGL.
#pragma once
#include <GL/glew.h>
