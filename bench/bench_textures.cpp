// What decoding and digesting cost against their floors: a 1024 x 1024
// 32-bit TGA decode beside a bare SDL_RWgetc loop over the same bytes, and
// a model's MD5 digest beside parsing the same file.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "TinyOBJ.h"
#include "md5sum.h"
#include "string_util.h"
#include "tga.h"

namespace
{

std::string temp_path(const char *name)
{
    return std::string("/tmp/kvbench_") + std::to_string(getpid()) + "_" + name;
}

const std::string &image_file()
{
    static std::string path;
    if (path.empty()) {
        path = temp_path("big.tga");
        std::ofstream f(path, std::ios::binary);
        const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 32, 8};
        f.write((const char *)header, sizeof header);
        std::string row(1024 * 4, '\0');
        for (int y = 0; y < 1024; y++) {
            for (int x = 0; x < 1024 * 4; x++)
                row[x] = (char)(x * 7 + y);
            f.write(row.data(), (std::streamsize)row.size());
        }
    }
    return path;
}

// A sphere of 64 x 64 quads, as a modder's model might be.
const std::string &model_file()
{
    static std::string path;
    if (path.empty()) {
        path = temp_path("sphere.obj");
        FILE *f = fopen(path.c_str(), "w");
        const int n = 64;
        for (int i = 0; i <= n; i++)
            for (int j = 0; j <= n; j++) {
                double th = M_PI * i / n, ph = 2 * M_PI * j / n;
                fprintf(f, "v %f %f %f\nvn %f %f %f\nvt %f %f\n", sin(th) * cos(ph),
                        sin(th) * sin(ph), cos(th), sin(th) * cos(ph), sin(th) * sin(ph), cos(th),
                        (double)j / n, (double)i / n);
            }
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) {
                int a = i * (n + 1) + j + 1, b = a + 1, c = a + n + 1, d = c + 1;
                fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, d, d, d, c,
                        c, c);
            }
        fclose(f);
    }
    return path;
}

void BareGetcLoop(benchmark::State &state)
{
    const char *path = image_file().c_str();
    for (auto _ : state) {
        SDL_RWops *rw = SDL_RWFromFile(path, "rb");
        unsigned sum = 0;
        int c;
        while ((c = SDL_RWgetc(rw)) >= 0)
            sum += (unsigned)c;
        SDL_RWclose(rw);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BareGetcLoop)->Unit(benchmark::kMillisecond);

void DecodeTga1024(benchmark::State &state)
{
    const char *path = image_file().c_str();
    for (auto _ : state) {
        unsigned w, h, bpp;
        gl_texture_t *img = ReadTGAFile(path, w, h, bpp);
        if (!img) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(img->pixels[0]);
        free_tga(img);
    }
}
BENCHMARK(DecodeTga1024)->Unit(benchmark::kMillisecond);

void ModelDigest(benchmark::State &state)
{
    const char *path = model_file().c_str();
    for (auto _ : state) {
        FILE *f = fopen(path, "rb");
        unsigned char digest[16];
        char hex[33];
        mdfile(f, digest);
        fclose(f);
        store_digest(digest, hex);
        benchmark::DoNotOptimize(hex[0]);
    }
}
BENCHMARK(ModelDigest)->Unit(benchmark::kMillisecond);

void ModelParse(benchmark::State &state)
{
    const char *path = model_file().c_str();
    for (auto _ : state) {
        std::vector<shape_t> shapes;
        if (!obj_load(shapes, path, "/tmp")) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(shapes.data());
    }
}
BENCHMARK(ModelParse)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    remove(image_file().c_str());
    remove(model_file().c_str());
    return 0;
}
