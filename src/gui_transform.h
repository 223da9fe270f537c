// The 2D transform the shader renderer keeps for rotated text: a 2 x 2
// matrix and a translation, with a stack of saved pairs. The text printing
// brackets its rotated lines with push, translate, rotate and pop.
#pragma once

#include <vector>

// Applied to a point (x, y) as (m0 x + m2 y, m1 x + m3 y).
struct MATRIX2 {
    float m0 = 1, m1 = 0, m2 = 0, m3 = 1;
};

struct VEC2 {
    float x = 0, y = 0;
};

class GuiTransform
{
  public:
    // tx += dx, ty += dy.
    void translate(float dx, float dy);
    // Turns matrix and translation by degrees.
    void rotate(float degrees);
    void push();
    // Back to the last push; with nothing pushed the transform stays.
    void pop();
    // Identity matrix, no translation, empty stacks.
    void reset();
    // The pixel-to-clip mapping of a width x height window (pixel (0, 0),
    // the top left corner, to (-1, 1)), with empty stacks: where every frame
    // leaves the transform. Without a size it is the identity.
    void pixel_mapping(float width, float height);
    // A point through the translation, then the matrix.
    VEC2 apply(float x, float y) const;

    MATRIX2 gui_matrix;
    VEC2 gui_translation;
    std::vector<MATRIX2> gui_matrix_stack;
    std::vector<VEC2> gui_translation_stack;
};
