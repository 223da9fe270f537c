#include "TinyOBJ.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

#include <tiny_obj_loader.h>

TinyOBJ::TinyOBJ()
{
    memset(checksum, 0, sizeof checksum);
}

void TinyOBJ::Clear()
{
    std::vector<shape_t>().swap(shapes);
}

void TinyOBJ::ClearChecksum()
{
    memset(checksum, 0, sizeof checksum);
}

void TinyOBJ::Copy(TinyOBJ *other)
{
    Clear();
    ClearChecksum();
    shapes = other->shapes;
    memcpy(checksum, other->checksum, 32);
    checksum[32] = 0;
}

namespace
{

// Downloaded models name their own material files: only plain file names
// inside the model's folder are read, so "mtllib ../x" reads nothing.
class FolderMaterialReader : public tinyobj::MaterialReader
{
  public:
    explicit FolderMaterialReader(std::string dir) : dir_(std::move(dir)) {}
    bool operator()(const std::string &written, std::vector<tinyobj::material_t> *materials,
                    std::map<std::string, int> *map, std::string *warn, std::string *err) override
    {
        // "./x.mtl" names the model's own folder, as exporters often write it.
        std::string name = written;
        while (name.compare(0, 2, "./") == 0)
            name.erase(0, 2);
        if (name.empty() || name.find('/') != std::string::npos ||
            name.find('\\') != std::string::npos || name.find("..") != std::string::npos) {
            if (err)
                *err += "material file refused: " + name + "\n";
            return false;
        }
        std::string path = dir_.empty() ? name : dir_ + "/" + name;
        std::ifstream in(path);
        if (!in) {
            if (warn)
                *warn += "material file not found: " + path + "\n";
            return false;
        }
        tinyobj::LoadMtl(map, materials, &in, warn, err);
        return true;
    }

  private:
    std::string dir_;
};

std::atomic<int> parses{0};

// The text tinyobjloader reads: face lines continued over a backslash are
// joined into one line (the loader reads only physical lines). Counts the
// corners of every face against the limits before any is parsed, so that a
// hostile file costs one pass over its text.
bool prepare_text(const std::string &raw, std::string &text, const char *path)
{
    text.clear();
    text.reserve(raw.size() + 1);
    long vertices = 0, triangles = 0;
    std::string line;
    size_t pos = 0;
    while (pos < raw.size()) {
        line.clear();
        // One logical line: physical lines while the last one ends in "\".
        for (;;) {
            size_t end = raw.find('\n', pos);
            if (end == std::string::npos)
                end = raw.size();
            size_t stop = end;
            if (stop > pos && raw[stop - 1] == '\r')
                stop--;
            bool more = stop > pos && raw[stop - 1] == '\\' && end < raw.size();
            line.append(raw, pos, stop - pos - (more ? 1 : 0));
            pos = end + 1;
            if (!more)
                break;
            line += ' ';
        }
        size_t k = line.find_first_not_of(" \t");
        if (k != std::string::npos && k + 1 < line.size() &&
            (line[k + 1] == ' ' || line[k + 1] == '\t')) {
            if (line[k] == 'v' && ++vertices > OBJ_VERTEX_LIMIT) {
                fprintf(stderr, "%s: refused: more than %ld vertices\n", path, OBJ_VERTEX_LIMIT);
                return false;
            }
            if (line[k] == 'f') {
                long corners = 0;
                bool in_word = false;
                for (size_t i = k + 1; i < line.size() && line[i] != '#'; i++) {
                    bool blank = line[i] == ' ' || line[i] == '\t';
                    if (!blank && !in_word)
                        corners++;
                    in_word = !blank;
                }
                if (corners > OBJ_FACE_CORNER_LIMIT) {
                    fprintf(stderr, "%s: refused: a face of %ld corners (at most %d)\n", path,
                            corners, OBJ_FACE_CORNER_LIMIT);
                    return false;
                }
                if (corners > 2)
                    triangles += corners - 2;
                if (triangles > OBJ_TRIANGLE_LIMIT) {
                    fprintf(stderr, "%s: refused: more than %ld triangles\n", path,
                            OBJ_TRIANGLE_LIMIT);
                    return false;
                }
            }
        }
        text += line;
        text += '\n';
    }
    return true;
}

bool read_whole(const char *path, std::string &raw)
{
    FILE *f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "%s: cannot open\n", path);
        return false;
    }
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > OBJ_FILE_LIMIT) {
        fprintf(stderr, "%s: refused: not a file of at most %ld bytes\n", path, OBJ_FILE_LIMIT);
        fclose(f);
        return false;
    }
    raw.resize((size_t)st.st_size);
    size_t got = raw.empty() ? 0 : fread(&raw[0], 1, raw.size(), f);
    fclose(f);
    raw.resize(got);
    return true;
}

// Twice the signed area of the corner triangle a, b, c in the plane.
double turn(const double *u, const double *v, int a, int b, int c)
{
    return (u[b] - u[a]) * (v[c] - v[a]) - (v[b] - v[a]) * (u[c] - u[a]);
}

} // namespace

void obj_triangulate(const float *xyz, int n, std::vector<int> &out)
{
    if (n < 3)
        return;
    if (n == 3) {
        out.insert(out.end(), {0, 1, 2});
        return;
    }
    // The plane's normal (Newell's sum, exact for planar polygons and
    // robust for slightly bent ones); the polygon is projected onto the
    // axis plane it faces most, turned counter-clockwise.
    double nrm[3] = {0, 0, 0};
    for (int i = 0; i < n; i++) {
        const float *p = xyz + 3 * i, *q = xyz + 3 * ((i + 1) % n);
        nrm[0] += ((double)p[1] - q[1]) * ((double)p[2] + q[2]);
        nrm[1] += ((double)p[2] - q[2]) * ((double)p[0] + q[0]);
        nrm[2] += ((double)p[0] - q[0]) * ((double)p[1] + q[1]);
    }
    int axis = 0;
    for (int k = 1; k < 3; k++)
        if (fabs(nrm[k]) > fabs(nrm[axis]))
            axis = k;
    const int iu = (axis + 1) % 3, iv = (axis + 2) % 3;
    const double flip = nrm[axis] < 0 ? -1.0 : 1.0;
    std::vector<double> u(n), v(n);
    for (int i = 0; i < n; i++) {
        u[i] = flip * xyz[3 * i + iu];
        v[i] = xyz[3 * i + iv];
    }

    std::vector<int> prev(n), next(n);
    for (int i = 0; i < n; i++) {
        prev[i] = (i + n - 1) % n;
        next[i] = (i + 1) % n;
    }
    // An ear: a convex corner whose triangle holds no other corner of the
    // polygon. Corners at the same place as the triangle's own (the two
    // ends of a seam to a hole) do not count.
    auto is_ear = [&](int b) {
        int a = prev[b], c = next[b];
        if (turn(u.data(), v.data(), a, b, c) <= 0)
            return false;
        for (int k = next[c]; k != a; k = next[k]) {
            auto same = [&](int m) { return u[k] == u[m] && v[k] == v[m]; };
            if (same(a) || same(b) || same(c))
                continue;
            if (turn(u.data(), v.data(), a, b, k) >= 0 && turn(u.data(), v.data(), b, c, k) >= 0 &&
                turn(u.data(), v.data(), c, a, k) >= 0)
                return false;
        }
        return true;
    };
    std::vector<char> ear(n);
    for (int i = 0; i < n; i++)
        ear[i] = is_ear(i);

    int left = n, cur = 0;
    while (left > 3) {
        int pick = -1, k = cur;
        for (int seen = 0; seen < left; seen++, k = next[k])
            if (ear[k]) {
                pick = k;
                break;
            }
        // No ear (a polygon that touches or crosses itself, or is flat):
        // the corner that turns most, so the count still comes out n - 2.
        if (pick < 0) {
            double best = -1e300;
            k = cur;
            for (int seen = 0; seen < left; seen++, k = next[k]) {
                double t = turn(u.data(), v.data(), prev[k], k, next[k]);
                if (t > best) {
                    best = t;
                    pick = k;
                }
            }
            if (pick < 0) // positions that are not numbers
                pick = cur;
        }
        int a = prev[pick], c = next[pick];
        out.push_back(a);
        out.push_back(pick);
        out.push_back(c);
        next[a] = c;
        prev[c] = a;
        left--;
        ear[a] = is_ear(a);
        ear[c] = is_ear(c);
        cur = c;
    }
    out.push_back(prev[cur]);
    out.push_back(cur);
    out.push_back(next[cur]);
}

int obj_parse_count()
{
    return parses.load();
}

bool obj_load(std::vector<shape_t> &shapes, const char *path, const char *mtl_dir)
{
    std::string raw, text;
    if (!read_whole(path, raw))
        return false;
    parses++;
    if (!prepare_text(raw, text, path))
        return false;
    std::string().swap(raw);
    std::istringstream in(text);
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> parsed;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    FolderMaterialReader reader(mtl_dir ? mtl_dir : ".");
    // Untriangulated: the loader's own triangulation drops triangles of
    // convex and concave polygons alike.
    bool ok = tinyobj::LoadObj(&attrib, &parsed, &materials, &warn, &err, &in, &reader, false);
    if (!err.empty())
        fprintf(stderr, "%s: %s", path, err.c_str());
    if (!ok)
        return false;

    // The reader indexes positions, normals and texture coordinates apart;
    // the renderers want one index per vertex, three per triangle.
    std::vector<shape_t> out(parsed.size());
    const size_t nv = attrib.vertices.size() / 3, nn = attrib.normals.size() / 3,
                 nt = attrib.texcoords.size() / 2;
    std::vector<float> corners;
    std::vector<int> tri;
    for (size_t s = 0; s < parsed.size(); s++) {
        const tinyobj::mesh_t &m = parsed[s].mesh;
        shape_t &o = out[s];
        o.name = parsed[s].name;
        o.material_id = m.material_ids.empty() ? -1 : m.material_ids[0];
        bool all_normals = true, all_texcoords = true;
        for (const tinyobj::index_t &ix : m.indices) {
            if (ix.vertex_index < 0 || (size_t)ix.vertex_index >= nv) {
                fprintf(stderr, "%s: vertex index out of range\n", path);
                return false;
            }
            all_normals &= ix.normal_index >= 0 && (size_t)ix.normal_index < nn;
            all_texcoords &= ix.texcoord_index >= 0 && (size_t)ix.texcoord_index < nt;
        }
        // Corner counts come as bytes: the corner limit keeps them exact.
        tri.clear();
        size_t first = 0;
        for (unsigned char count : m.num_face_vertices) {
            if (first + count > m.indices.size())
                break;
            corners.clear();
            for (unsigned k = 0; k < count; k++)
                for (int a = 0; a < 3; a++)
                    corners.push_back(
                        (float)attrib.vertices[3 * m.indices[first + k].vertex_index + a]);
            size_t before = tri.size();
            obj_triangulate(corners.data(), count, tri);
            for (size_t t = before; t < tri.size(); t++)
                tri[t] += (int)first;
            first += count;
        }
        o.mesh.positions.reserve(tri.size() * 3);
        o.mesh.indices.reserve(tri.size());
        for (size_t i = 0; i < tri.size(); i++) {
            const tinyobj::index_t &ix = m.indices[tri[i]];
            for (int k = 0; k < 3; k++)
                o.mesh.positions.push_back((float)attrib.vertices[3 * ix.vertex_index + k]);
            if (all_normals)
                for (int k = 0; k < 3; k++)
                    o.mesh.normals.push_back((float)attrib.normals[3 * ix.normal_index + k]);
            if (all_texcoords)
                for (int k = 0; k < 2; k++)
                    o.mesh.texcoords.push_back((float)attrib.texcoords[2 * ix.texcoord_index + k]);
            o.mesh.indices.push_back((unsigned int)i);
        }
    }
    shapes.swap(out);
    return true;
}
