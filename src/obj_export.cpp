/*
 * Writes the mesh through a SaveFile, with one pass over the vertices per record type and then the
 * faces; commit comes last, and its failure prints the same message as a failed open.
 */
#include "obj_export.h"

#include <cstdio>

#include "save_file.h"

void export_mesh_obj(const float *vertices, int vertex_count, const unsigned *indices,
                     int index_count, const char *path)
{
    SaveFile out;
    if (!out.open(path)) {
        fprintf(stderr, "Error: Export obj unable to open file %s\n", path);
        return;
    }
    FILE *f = out.fp();
    for (int i = 0; i < vertex_count; i++) {
        const float *v = vertices + 8 * i;
        fprintf(f, "v %f %f %f\n", v[0], v[1], v[2]);
    }
    for (int i = 0; i < vertex_count; i++) {
        const float *v = vertices + 8 * i;
        fprintf(f, "vt %f %f\n", v[6], v[7]);
    }
    for (int i = 0; i < vertex_count; i++) {
        const float *v = vertices + 8 * i;
        fprintf(f, "vn %f %f %f\n", v[3], v[4], v[5]);
    }
    // One or two indices left over at the end are dropped.
    for (int i = 0; i + 2 < index_count; i += 3) {
        // OBJ counts from 1, so indices 0, 1, 2 become "f 1/1/1 2/2/2 3/3/3".
        unsigned a = indices[i] + 1, b = indices[i + 1] + 1, c = indices[i + 2] + 1;
        fprintf(f, "f %u/%u/%u %u/%u/%u %u/%u/%u\n", a, a, a, b, b, b, c, c, c);
    }
    if (!out.commit())
        fprintf(stderr, "Error: Export obj unable to open file %s\n", path);
}
