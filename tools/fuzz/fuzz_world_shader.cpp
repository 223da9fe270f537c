// World-shader files: any text read as one applies what its valid lines
// name, without a crash, an overflow or a hang, and the settings it leaves
// write out again.
#include <cstring>

#include "drawstuff.h"
#include "fuzz_util.h"
#include "render.h"
#include "world_shader.h"

namespace
{
struct NoSky : Render {
    NoSky() : Render(NoResources()) {}
    void InitSky() override {}
    void PrimitiveObjDump() override {}
} sky;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    render = &sky;
    if (!kvfuzz::as_file("fuzz.inc", data, size))
        return 0;
    load_world_shader("fuzz.inc");
    load_world_shader_newgame("fuzz.inc");
    export_world_shader("fuzz_out.inc");
    return 0;
}
