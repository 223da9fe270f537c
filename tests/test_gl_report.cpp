// The graphics report: the capability check against fake driver strings
// and the rule that keeps one copy of each line in data/stats.dat.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>

#include "gl_report.h"
#include "options.h"
#include "test_util.h"

namespace
{

// The driver answer that the tests share. A test fills it, fake_source hands out a copy, and the
// code under test reads that copy through the capability source that SetUp installs. Strings are
// held as pointers, so they must outlive the check.
GlCapabilities fake;

GlCapabilities fake_source()
{
    return fake;
}

// The options array is global, so the fixture saves each entry it or the check may change and puts
// it back afterwards.
class GlReport : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // OPT_SHADERS is saved here although SetUp does not set it: line() turns it on and a
        // failed check turns it off.
        for (int o : {OPT_REFLECTION, OPT_FLUID, OPT_SOFTSHADOW, OPT_RAYTRACING, OPT_SHADERS})
            saved[o] = options[o].value;
        options[OPT_REFLECTION].value = 1;
        options[OPT_FLUID].value = 1;
        options[OPT_SOFTSHADOW].value = 1;
        options[OPT_RAYTRACING].value = 0;
        set_gl_capability_source(fake_source);
    }
    void TearDown() override
    {
        // Without this, later tests in the same process would still get their answers from fake.
        set_gl_capability_source(nullptr);
        for (auto &s : saved)
            options[s.first].value = s.second;
    }
    // The line a start with these capabilities would build up to the
    // outcome, and the check's result.
    std::string line(int *result)
    {
        // Switched on again for each run, because a failed check leaves it at 0 and the next case
        // in a table would start from that.
        options[OPT_SHADERS].value = 1;
        // Order matters: the startup call writes the header, and the check then appends its tags
        // to the same buffer.
        zudi_problem_string_startup(buf, sizeof buf);
        *result = zudi_check_shader(buf, sizeof buf);
        return buf;
    }
    std::map<int, int> saved;
    char buf[4096];
};

// The extensions the check looks for. Lacking one of the first three adds a tag; lacking the
// framebuffer one adds no tag but makes the result 1.
const char *all = "GL_ARB_shader_objects GL_ARB_fragment_shader GL_ARB_vertex_shader "
                  "GL_EXT_framebuffer_object";

TEST_F(GlReport, TagsNameWhatTheDriverLacks)
{
    // The result is 0 when there is a GLSL version, the framebuffer extension, and either a true
    // last field or GL_ARB_vertex_shader. Without GLSL the check stops at once: that case has ray
    // tracing off, yet no NORAYTRACER follows NOGLSL.
    struct Case {
        const char *what;
        GlCapabilities caps;
        int raytracing;
        const char *tags;
        int result;
    } cases[] = {
        {"everything", {"GPU", all, "1.10", true}, 0, ",NORAYTRACER", 0},
        {"ray tracing on", {"GPU", all, "1.10", true}, 1, "", 0},
        {"no GLSL", {"GPU", all, nullptr, true}, 0, ",NOGLSL", 1},
        {"GL 2.0 alone",
         {"GPU", "GL_EXT_framebuffer_object", "1.10", true},
         0,
         ",NORAYTRACER,NOGLARB,NOGLARBFS,NOGLARBVS",
         0},
        {"vertex shaders alone",
         {"GPU", "GL_ARB_vertex_shader GL_EXT_framebuffer_object", "1.10", false},
         0,
         ",NOOGL20,NORAYTRACER,NOGLARB,NOGLARBFS",
         0},
        {"vertex shaders, no framebuffers",
         {"GPU", "GL_ARB_vertex_shader", "1.10", false},
         0,
         ",NOOGL20,NORAYTRACER,NOGLARB,NOGLARBFS",
         1},
        {"no shader extension",
         {"GPU", "GL_EXT_framebuffer_object", "1.10", false},
         0,
         ",NOOGL20,NORAYTRACER,NOGLARB,NOGLARBFS,NOGLARBVS",
         1},
        {"no framebuffers",
         {"GPU", "GL_ARB_shader_objects GL_ARB_fragment_shader", "1.10", true},
         0,
         ",NORAYTRACER,NOGLARBVS",
         1},
        {"no extension string",
         {"GPU", nullptr, "1.10", true},
         0,
         ",NORAYTRACER,NOGLARB,NOGLARBFS,NOGLARBVS",
         1},
    };
    for (const Case &c : cases) {
        fake = c.caps;
        options[OPT_RAYTRACING].value = c.raytracing;
        int result = -1;
        std::string got = line(&result);
        EXPECT_EQ("STAT_GRF 0;KV5.55,GPU,OSX,REF1,FLD1,SFT1" + std::string(c.tags), got) << c.what;
        EXPECT_EQ(c.result, result) << c.what;
        // A nonzero result must also clear the shader option, while 0 leaves the 1 that line()
        // stored.
        EXPECT_EQ(c.result ? 0 : 1, options[OPT_SHADERS].value) << c.what;
    }
}

TEST_F(GlReport, HeaderCarriesOptionsAndACleanRendererName)
{
    // Control characters are dropped, so "evil\r\nQUIT\t" becomes "evilQUIT" and the report stays
    // on one line. Commas in the name are kept, and a null name gives an empty field.
    struct Case {
        const char *renderer;
        int ref, fld, sft;
        const char *want;
    } cases[] = {
        {"Mesa, llvmpipe", 1, 0, 1, "STAT_GRF 0;KV5.55,Mesa, llvmpipe,OSX,REF1,FLD0,SFT1"},
        {"evil\r\nQUIT\t", 0, 1, 0, "STAT_GRF 0;KV5.55,evilQUIT,OSX,REF0,FLD1,SFT0"},
        {nullptr, 0, 0, 0, "STAT_GRF 0;KV5.55,,OSX,REF0,FLD0,SFT0"},
    };
    for (const Case &c : cases) {
        fake = {c.renderer, all, "1.10", true};
        options[OPT_REFLECTION].value = c.ref;
        options[OPT_FLUID].value = c.fld;
        options[OPT_SOFTSHADOW].value = c.sft;
        zudi_problem_string_startup(buf, sizeof buf);
        EXPECT_EQ(std::string(c.want), std::string(buf));
    }
}

TEST_F(GlReport, ALongRendererNameIsCutInsideTheBuffer)
{
    std::string huge(6000, 'g');
    fake = {huge.c_str(), "", "1.10", false};
    char small[64];
    memset(small, 'z', sizeof small);
    // The call is told 48 of the 64 bytes, so the last 16 keep their 'z' as a guard. The name
    // alone fills the space: 47 characters and the terminator, with no room left for tags.
    zudi_problem_string_startup(small, 48);
    zudi_check_shader(small, 48);
    EXPECT_EQ(47u, strlen(small));
    EXPECT_EQ('z', small[48]) << "nothing written past the buffer";
}

TEST_F(GlReport, EachDistinctLineIsKeptOnce)
{
    // The report is written to a path relative to the working directory. The locals are destroyed
    // in reverse order, so the ChangeDir goes before the directory it points into.
    kvtest::TempDir dir;
    kvtest::ChangeDir in(dir.path());
    mkdir("data", 0755);
    zudi_problem_string_write_to_file("STAT_GRF 0;KV5.55,A,OSX,REF1,FLD1,SFT1,SUCCESS\n");
    zudi_problem_string_write_to_file("STAT_GRF 0;KV5.55,A,OSX,REF1,FLD1,SFT1,SUCCESS\n");
    EXPECT_EQ("STAT_GRF 0;KV5.55,A,OSX,REF1,FLD1,SFT1,SUCCESS\n",
              kvtest::read_file("data/stats.dat"));
    // FLD0 makes this a new line. The write after it repeats the first line, which is no longer
    // the last in the file, so comparing with the last line alone would not be enough.
    zudi_problem_string_write_to_file("STAT_GRF 0;KV5.55,A,OSX,REF1,FLD0,SFT1,SUCCESS\n");
    zudi_problem_string_write_to_file("STAT_GRF 0;KV5.55,A,OSX,REF1,FLD1,SFT1,SUCCESS\n");
    EXPECT_EQ("STAT_GRF 0;KV5.55,A,OSX,REF1,FLD1,SFT1,SUCCESS\n"
              "STAT_GRF 0;KV5.55,A,OSX,REF1,FLD0,SFT1,SUCCESS\n",
              kvtest::read_file("data/stats.dat"));
}

} // namespace
