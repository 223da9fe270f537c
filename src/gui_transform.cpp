/*
 * Keeps a matrix and a translation that apply uses on points, translation first. push and pop move
 * the pair through two stacks that must keep the same depth.
 */
#include "gui_transform.h"

#include <cmath>

void GuiTransform::translate(float dx, float dy)
{
    gui_translation.x += dx;
    gui_translation.y += dy;
}

void GuiTransform::rotate(float degrees)
{
    const float a = degrees * 0.017453292f;
    const float s = sinf(a), c = cosf(a);
    // The old values are copied because both new entries of a pair need both old ones. At 90
    // degrees the identity becomes m1 = -1, m2 = 1 with m0 and m3 at 0.
    const MATRIX2 m = gui_matrix;
    gui_matrix.m0 = c * m.m0 + s * m.m1;
    gui_matrix.m1 = c * m.m1 - s * m.m0;
    gui_matrix.m2 = c * m.m2 + s * m.m3;
    gui_matrix.m3 = c * m.m3 - s * m.m2;
    const VEC2 t = gui_translation;
    gui_translation.x = c * t.x + s * t.y;
    gui_translation.y = c * t.y - s * t.x;
}

void GuiTransform::push()
{
    gui_translation_stack.push_back(gui_translation);
    gui_matrix_stack.push_back(gui_matrix);
}

void GuiTransform::pop()
{
    if (gui_matrix_stack.empty() || gui_translation_stack.empty())
        return;
    gui_translation = gui_translation_stack.back();
    gui_translation_stack.pop_back();
    gui_matrix = gui_matrix_stack.back();
    gui_matrix_stack.pop_back();
}

void GuiTransform::reset()
{
    gui_matrix = MATRIX2();
    gui_translation = VEC2();
    gui_matrix_stack.clear();
    gui_translation_stack.clear();
}

void GuiTransform::pixel_mapping(float width, float height)
{
    reset();
    if (width <= 0 || height <= 0)
        return; // no window size yet: the identity
    gui_matrix.m0 = 2.0f / width;
    // The minus turns y upwards: at 800 x 600, pixel (800, 600) is moved to (400, 300) and ends at
    // (1, -1).
    gui_matrix.m3 = -2.0f / height;
    gui_translation.x = -width / 2.0f;
    gui_translation.y = -height / 2.0f;
}

VEC2 GuiTransform::apply(float x, float y) const
{
    const float px = x + gui_translation.x, py = y + gui_translation.y;
    VEC2 out;
    out.x = gui_matrix.m0 * px + gui_matrix.m2 * py;
    out.y = gui_matrix.m1 * px + gui_matrix.m3 * py;
    return out;
}
