// Writes a triangle mesh as a Wavefront OBJ file: positions, texture
// coordinates and normals (one of each per vertex, in vertex order), then
// one face per three indices with the same number for all three. A
// debugging aid: the built-in meshes can be looked at in a modelling tool.
#pragma once

// vertices: 8 floats per vertex (position x y z, normal x y z, u v).
// Failure to create the file is reported on standard error.
void export_mesh_obj(const float *vertices, int vertex_count, const unsigned *indices,
                     int index_count, const char *path);
