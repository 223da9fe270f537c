// What decoding and digesting cost against their floors.
// - TGA decode: 1024 x 1024 uncompressed 24- and 32-bit images beside their
//   floor, one bulk read of the file into memory and the blue-red swap into
//   a fresh image buffer, in alternating rounds (median of the per-round
//   ratios, processor time). Run-length and colour-mapped images of the
//   same size are reported against the same floor.
// - A model's MD5 digest beside parsing the same file; each of the two
//   starts from its own warm-up, and the allocator's thresholds are fixed,
//   so neither inherits the allocator's state the cases before it left.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "TinyOBJ.h"
#include "bench_report.h"
#include "md5sum.h"
#include "string_util.h"
#include "tga.h"

namespace
{

const int SIDE = 1024;

std::string temp_path(const char *name)
{
    return std::string("/tmp/kvbench_") + std::to_string(getpid()) + "_" + name;
}

struct Image {
    const char *what;
    int type, depth;
    // At most this many times the floor: three for uncompressed images;
    // the others no worse than they decoded value by value (7.0 and 3.0).
    double limit;
    std::string path;
};

// The four kinds a world's or item's textures come in.
std::vector<Image> &images()
{
    static std::vector<Image> all = {
        {"uncompressed 32-bit", 2, 32, 3.0, ""},
        {"uncompressed 24-bit", 2, 24, 3.0, ""},
        {"run-length 32-bit", 10, 32, 7.0, ""},
        {"colour-mapped 8-bit", 1, 8, 3.0, ""},
    };
    return all;
}

const std::string &image_file(Image &im)
{
    if (!im.path.empty())
        return im.path;
    im.path =
        temp_path((std::to_string(im.type) + "_" + std::to_string(im.depth) + ".tga").c_str());
    std::ofstream f(im.path, std::ios::binary);
    const bool mapped = im.type == 1;
    // A colour map of 256 entries of 24 bits where the image has one.
    unsigned char header[18] = {0,
                                (unsigned char)(mapped ? 1 : 0),
                                (unsigned char)im.type,
                                0,
                                0,
                                0,
                                (unsigned char)(mapped ? 1 : 0),
                                (unsigned char)(mapped ? 24 : 0),
                                0,
                                0,
                                0,
                                0,
                                0,
                                4,
                                0,
                                4,
                                (unsigned char)im.depth,
                                8};
    f.write((const char *)header, sizeof header);
    if (mapped) {
        std::string map(256 * 3, '\0');
        for (int i = 0; i < 256 * 3; i++)
            map[i] = (char)(i * 5);
        f.write(map.data(), (std::streamsize)map.size());
    }
    const int bytes = im.depth / 8;
    std::string row;
    for (int y = 0; y < SIDE; y++) {
        row.clear();
        if (im.type == 10) {
            // Runs of eight equal pixels beside eight raw ones, as a drawn
            // texture's flat areas and edges come.
            for (int x = 0; x < SIDE; x += 16) {
                row.push_back((char)0x87);
                for (int k = 0; k < bytes; k++)
                    row.push_back((char)(x + y + k));
                row.push_back((char)0x07);
                for (int i = 0; i < 8 * bytes; i++)
                    row.push_back((char)(x * 7 + y + i));
            }
        } else {
            for (int x = 0; x < SIDE * bytes; x++)
                row.push_back((char)(x * 7 + y));
        }
        f.write(row.data(), (std::streamsize)row.size());
    }
    return im.path;
}

// The floor: the pixels read in one call straight into an image buffer of
// the decoded size and blue and red swapped there. A colour-mapped image's
// floor reads its map and indices in one call each and looks every index
// up; a run-length image has no bulk form and is held to the floor of the
// pixels it decodes to.
__attribute__((noinline)) unsigned bulk_read_and_swap(const char *path, int comp, bool mapped)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return 0;
    const size_t pixels = (size_t)SIDE * SIDE;
    unsigned char *out = (unsigned char *)malloc(pixels * comp);
    unsigned char header[18];
    size_t got = fread(header, 1, sizeof header, f);
    if (mapped) {
        unsigned char map[256 * 3];
        got = fread(map, 1, sizeof map, f);
        std::unique_ptr<unsigned char[]> index(new unsigned char[pixels]);
        got = fread(index.get(), 1, pixels, f);
        for (size_t i = 0; i < got; i++) {
            const unsigned char *e = map + index[i] * 3;
            out[i * 3 + 0] = e[2];
            out[i * 3 + 1] = e[1];
            out[i * 3 + 2] = e[0];
        }
    } else {
        got = fread(out, 1, pixels * comp, f);
        for (unsigned char *q = out, *end = out + got; q + comp <= end; q += comp)
            std::swap(q[0], q[2]);
    }
    fclose(f);
    const unsigned keep = out[pixels * comp / 2];
    free(out);
    return keep;
}

__attribute__((noinline)) unsigned decode(const char *path)
{
    unsigned w, h, bpp;
    gl_texture_t *img = ReadTGAFile(path, w, h, bpp);
    if (!img)
        return 0;
    const unsigned keep = img->pixels[(size_t)w * h / 2];
    free_tga(img);
    return keep;
}

std::vector<double> decode_ratio(4, 0.0);

void BM_TgaDecodeAgainstBulkRead(benchmark::State &state)
{
    Image &im = images()[state.range(0)];
    const char *path = image_file(im).c_str();
    const int comp = im.depth == 32 ? 4 : 3;
    const bool mapped = im.type == 1;
    std::vector<double> ratios;
    // Warm both (the file in the page cache, the allocator's pools).
    benchmark::DoNotOptimize(bulk_read_and_swap(path, comp, mapped));
    benchmark::DoNotOptimize(decode(path));
    for (auto _ : state) {
        const double t0 = kvbench::thread_cpu_seconds();
        {
            kvbench::Counted part(kvbench::BASELINE);
            benchmark::DoNotOptimize(bulk_read_and_swap(path, comp, mapped));
        }
        const double t1 = kvbench::thread_cpu_seconds();
        {
            kvbench::Counted part(kvbench::MEASURED);
            benchmark::DoNotOptimize(decode(path));
            if (kvbench::slowed())
                kvbench::burn(im.limit * (t1 - t0));
        }
        const double t2 = kvbench::thread_cpu_seconds();
        ratios.push_back((t2 - t1) / (t1 - t0));
        state.SetIterationTime(t2 - t1);
    }
    decode_ratio[state.range(0)] = kvbench::median_of(ratios);
    state.counters["ratio"] = decode_ratio[state.range(0)];
    state.SetLabel(im.what);
}
BENCHMARK(BM_TgaDecodeAgainstBulkRead)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(31);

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

void digest_once(const char *path)
{
    FILE *f = fopen(path, "rb");
    unsigned char digest[16];
    char hex[33];
    mdfile(f, digest);
    fclose(f);
    store_digest(digest, hex);
    benchmark::DoNotOptimize(hex[0]);
}

void parse_once(const char *path)
{
    std::vector<shape_t> shapes;
    if (obj_load(shapes, path, "/tmp"))
        benchmark::DoNotOptimize(shapes.data());
}

double digest_ms = 0, parse_ms = 0;

template <void (*Work)(const char *)>
void timed(benchmark::State &state, double &ms, kvbench::Part counted)
{
    const char *path = model_file().c_str();
    for (int i = 0; i < 3; i++)
        Work(path);
    std::vector<double> each;
    for (auto _ : state) {
        const double t0 = kvbench::thread_cpu_seconds();
        {
            kvbench::Counted part(counted);
            Work(path);
            // The digest is the code measured; the parse its baseline.
            if (counted == kvbench::MEASURED && kvbench::slowed())
                kvbench::burn(parse_ms > 0 ? parse_ms * 1e-3 : 0.01);
        }
        const double t1 = kvbench::thread_cpu_seconds();
        each.push_back(t1 - t0);
        state.SetIterationTime(t1 - t0);
    }
    ms = kvbench::median_of(each) * 1e3;
}

void BM_ModelParse(benchmark::State &state)
{
    timed<parse_once>(state, parse_ms, kvbench::BASELINE);
}
BENCHMARK(BM_ModelParse)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

void BM_ModelDigest(benchmark::State &state)
{
    timed<digest_once>(state, digest_ms, kvbench::MEASURED);
}
BENCHMARK(BM_ModelDigest)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    // The allocator moves its thresholds up as large blocks are freed (the
    // decode's 4 MB images): fixed at their defaults, every case gets the
    // same allocator whatever ran before it, and its warm-up does the rest.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const char *floor = "the file read in bulk and its channels swapped (colour map looked up), "
                        "median of 31 alternating rounds, processor time";
    for (size_t i = 0; i < images().size(); i++) {
        if (decode_ratio[i] == 0)
            continue;
        const std::string what = std::string("TGA decode, ") + images()[i].what;
        kvbench::report_ratio(what.c_str(), floor, decode_ratio[i], images()[i].limit);
    }
    if (digest_ms > 0 && parse_ms > 0) {
        printf("model digest %.2f ms, parse %.2f ms\n", digest_ms, parse_ms);
        // The digest tells a model already parsed from one to read: it must
        // stay well below the parse it saves.
        kvbench::report_share("model digest",
                              "the parse of the same file; processor time, "
                              "medians of 50, each case after its own warm-up",
                              digest_ms / parse_ms, 0.2);
    }
    for (Image &im : images())
        if (!im.path.empty())
            remove(im.path.c_str());
    remove(model_file().c_str());
    return 0;
}
