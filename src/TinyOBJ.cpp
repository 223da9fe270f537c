#include "TinyOBJ.h"

#include <cstdio>
#include <atomic>
#include <cstring>
#include <fstream>
#include <map>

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
    bool operator()(const std::string &name, std::vector<tinyobj::material_t> *materials,
                    std::map<std::string, int> *map, std::string *warn, std::string *err) override
    {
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

} // namespace

int obj_parse_count()
{
    return parses.load();
}

bool obj_load(std::vector<shape_t> &shapes, const char *path, const char *mtl_dir)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "%s: cannot open\n", path);
        return false;
    }
    parses++;
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> parsed;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    FolderMaterialReader reader(mtl_dir ? mtl_dir : ".");
    bool ok = tinyobj::LoadObj(&attrib, &parsed, &materials, &warn, &err, &in, &reader, true);
    if (!err.empty())
        fprintf(stderr, "%s: %s", path, err.c_str());
    if (!ok)
        return false;

    // The reader indexes positions, normals and texture coordinates apart;
    // the renderers want one index per vertex.
    std::vector<shape_t> out(parsed.size());
    const size_t nv = attrib.vertices.size() / 3, nn = attrib.normals.size() / 3,
                 nt = attrib.texcoords.size() / 2;
    for (size_t s = 0; s < parsed.size(); s++) {
        const tinyobj::mesh_t &m = parsed[s].mesh;
        shape_t &o = out[s];
        o.name = parsed[s].name;
        o.material_id = m.material_ids.empty() ? -1 : m.material_ids[0];
        bool all_normals = true, all_texcoords = true;
        size_t count = m.indices.size() / 3 * 3;
        for (size_t i = 0; i < count; i++) {
            const tinyobj::index_t &ix = m.indices[i];
            if (ix.vertex_index < 0 || (size_t)ix.vertex_index >= nv) {
                fprintf(stderr, "%s: vertex index out of range\n", path);
                return false;
            }
            all_normals &= ix.normal_index >= 0 && (size_t)ix.normal_index < nn;
            all_texcoords &= ix.texcoord_index >= 0 && (size_t)ix.texcoord_index < nt;
        }
        o.mesh.positions.reserve(count * 3);
        o.mesh.indices.reserve(count);
        for (size_t i = 0; i < count; i++) {
            const tinyobj::index_t &ix = m.indices[i];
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
