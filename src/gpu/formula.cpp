/*
 * Holds the table of formula shader sources and hands out its first row.
 */
#include "gpu/formula.h"

#include "glsl_sources.h"

static const shader_formula formulas[] = {
    {"z^2 + c", glsl_fp32_formula, glsl_fp64_formula, glsl_formula_floatexp},
};

const shader_formula *shader_formula_in_use() { return &formulas[0]; }
