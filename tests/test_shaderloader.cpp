// The choice of programs after a load, from which rows linked: the options
// switched off and the virtual slots filled. No GL: the rows' loaded flags
// and program ids are set by hand, as a driver's load would leave them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kv_shaderloader.h"
#include "options.h"

namespace
{

// Each test starts with all rows linked and the listed options at 0 except OPT_SHADERS. It then
// sets its options, refuses some rows and calls choose(). The shader table, the options and the
// virtual slots are globals, so TearDown puts back the options and empties the rows for whatever
// runs next.
class ShaderChoice : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        for (int id : ids)
            saved.push_back(options[id].value);
        for (int id : ids)
            options[id].value = 0;
        options[OPT_SHADERS].value = 1;
        // Every row linked, each with a program id of its own.
        unsigned next = 1;
        // The table ends at a row without a name. Ids count up from 1 because 0 stands for no
        // program, and as they all differ, comparing a slot with an id tells exactly which program
        // was chosen.
        for (shader_entry_t *row = shaders; row->name; row++) {
            row->loaded = 1;
            *row->program = next++;
        }
        // The choice leaves these two slots alone when bump mapping fails, so an id from an
        // earlier test would otherwise show up as a result.
        vir_difftex_bump = vir_difftex_tcgen_bump = 0;
        testing::internal::CaptureStderr();
    }
    void TearDown() override
    {
        // Ends the capture that SetUp or the last choose() left open; googletest allows one stderr
        // capture at a time.
        testing::internal::GetCapturedStderr();
        // SetUp appends to saved, so after a second SetUp in one test the list is longer than ids.
        // The first entries are still the original values, which is why indexing by ids is right.
        for (size_t i = 0; i < ids.size(); i++)
            options[ids[i]].value = saved[i];
        for (shader_entry_t *row = shaders; row->name; row++) {
            row->loaded = 0;
            *row->program = 0;
        }
        // Depth-of-field support is kept outside the options, and a test that refuses
        // sh_depthfilter leaves it off.
        support_dof(1);
    }
    // Leaves the named rows as a failed link would: not loaded and with program 0. A name that
    // matches no row changes nothing, so the spelling must be that of the table.
    static void refuse(const std::vector<const char *> &names)
    {
        for (const char *name : names)
            for (shader_entry_t *row = shaders; row->name; row++)
                if (!strcmp(row->name, name)) {
                    row->loaded = 0;
                    *row->program = 0;
                }
    }
    // Runs the assessment and the choice; what they said.
    static std::string choose()
    {
        assess_features();
        perform_shader_virtualization();
        // Reading the text ends the capture, so a new one is started at once for TearDown or a
        // further call.
        std::string said = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        return said;
    }

    // An option that a test changes has to be listed here, or its value carries over into later
    // tests.
    const std::vector<int> ids = {OPT_SHADERS,       OPT_SOFTSHADOW,  OPT_FLUID,
                                  OPT_AMBIENTOCCLUSION, OPT_BUMPMAPPING, OPT_MOTIONBLUR,
                                  OPT_DEPTHOFFIELD,  OPT_ANAGLYPHIC,  OPT_RAYTRACING};
    std::vector<int> saved;
};

TEST_F(ShaderChoice, AmbientOcclusionLevelsAloneAndWithBumpMapping)
{
    // Levels are tried in the order 12, 6, 4, and one counts only if its programs linked together.
    // In the second row sh_diff_ao12 is fine but its sphere-mapped partner is refused, so both
    // slots drop to level 6. The slots are pointers, read after the choice; nullptr means the bump
    // slot stays 0.
    struct Case {
        int ao, bump;
        std::vector<const char *> refused;
        const char *says;
        unsigned *diff, *tcgen, *tcgen_bump;
        int ao_after, bump_after;
    } cases[] = {
        {1, 0, {}, "Ambient Occlusion supported (level 12 of 12)\n", &sh_diff_ao12,
         &sh_difftex_tcgen_ao12, nullptr, 1, 0},
        {1, 0, {"sh_difftex_tcgen_ao12"}, "Ambient Occlusion supported (level 6 of 12)\n",
         &sh_diff_ao6, &sh_difftex_tcgen_ao6, nullptr, 1, 0},
        // Level 4 has its sphere-mapped program too.
        {1, 0, {"sh_difftex_tcgen_ao12", "sh_difftex_tcgen_ao6"},
         "Ambient Occlusion supported (level 4 of 12)\n", &sh_diff_ao4, &sh_difftex_tcgen_ao4,
         nullptr, 1, 0},
        {1, 0, {"sh_difftex_tcgen_ao12", "sh_difftex_tcgen_ao6", "sh_difftex_tcgen_ao4"},
         "Ambient Occlusion not supported (level 0 of 12)\n", &sh_diff, &sh_difftex_tcgen, nullptr,
         0, 0},
        {1, 1, {"sh_difftex_tcgen_ao12_bump"},
         "Ambient Occlusion + Bumpmapping supported (level 6 of 12)\n", &sh_diff_ao6,
         &sh_difftex_tcgen_ao6, &sh_difftex_tcgen_ao6_bump, 1, 1},
        {1,
         1,
         {"sh_difftex_tcgen_ao12_bump", "sh_difftex_tcgen_ao6_bump", "sh_difftex_tcgen_ao4_bump"},
         "Ambient Occlusion + Bumpmapping (together) not supported (level 0 of 12) - try "
         "enabling 1 by 1\n",
         &sh_diff, &sh_difftex_tcgen, nullptr, 0, 0},
        {0, 1, {"sh_difftex_tcgen_bump"}, "Bumpmapping not supported\n", &sh_diff,
         &sh_difftex_tcgen, nullptr, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.says);
        // Gives each row a fresh table, since the rows refused and the options switched off by the
        // row before would carry over.
        TearDown();
        SetUp();
        options[OPT_AMBIENTOCCLUSION].value = c.ao;
        options[OPT_BUMPMAPPING].value = c.bump;
        refuse(c.refused);
        std::string said = choose();
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_EQ(vir_diff, *c.diff);
        EXPECT_EQ(vir_difftex_tcgen, *c.tcgen);
        EXPECT_NE(vir_difftex_tcgen, 0u) << "sphere-mapped objects always have a program";
        // A failed combination leaves the bump-mapped slots as they were.
        EXPECT_EQ(vir_difftex_tcgen_bump, c.tcgen_bump ? *c.tcgen_bump : 0u);
        EXPECT_EQ(vir_objdiff, sh_diff) << "models never take an occlusion program";
        EXPECT_EQ(options[OPT_AMBIENTOCCLUSION].value, c.ao_after);
        EXPECT_EQ(options[OPT_BUMPMAPPING].value, c.bump_after);
    }
}

TEST_F(ShaderChoice, FeaturesWhoseProgramsFailedAreSwitchedOff)
{
    options[OPT_SOFTSHADOW].value = 0;
    options[OPT_FLUID].value = 1;
    options[OPT_MOTIONBLUR].value = 1;
    options[OPT_ANAGLYPHIC].value = 1;
    options[OPT_RAYTRACING].value = 1;
    options[OPT_DEPTHOFFIELD].value = 1;
    refuse({"sh_blood", "sh_blood_1", "sh_final", "sh_anaglyph", "sh_raytraceboxes",
            "sh_depthfilter"});
    std::string said = choose();
    // The refused rows belong to single features, so the shader renderer itself stays on.
    EXPECT_EQ(options[OPT_SHADERS].value, 1);
    EXPECT_EQ(options[OPT_FLUID].value, 0);
    EXPECT_EQ(options[OPT_MOTIONBLUR].value, 0);
    EXPECT_EQ(options[OPT_ANAGLYPHIC].value, 0);
    EXPECT_EQ(options[OPT_RAYTRACING].value, 0) << "one ray-trace row is enough";
    EXPECT_EQ(options[OPT_DEPTHOFFIELD].value, 0);
    EXPECT_FALSE(dof_supported());
    EXPECT_EQ(vir_depthfilter, 0u);
    EXPECT_EQ(vir_anaglyph, 0u);
    // Without soft shadows the plain floor, whatever loaded.
    EXPECT_EQ(vir_ground, sh_ground);
    // The occlusion programs of the floor did link here; with soft shadows off they are still not
    // used and the count stays 0.
    EXPECT_EQ(groundao_count, 0);
    for (const char *line : {"Motion Blur not supported!\n", "Anaglyphic rendering not supported!\n",
                             "Depth of field not supported!\n"})
        EXPECT_NE(said.find(line), std::string::npos) << line;
}

TEST_F(ShaderChoice, ABasicRowNoPassUsesStillStopsTheShaderRenderer)
{
    refuse({"sh_texture3d"});
    std::string said = choose();
    // One missing basic program clears this flag and turns OPT_SHADERS off, though all other rows
    // linked.
    EXPECT_EQ(basic, 0);
    EXPECT_EQ(options[OPT_SHADERS].value, 0);
    EXPECT_NE(said.find("Unable to support shaders at all."), std::string::npos);
    // The depth-of-field line comes on every start.
    EXPECT_NE(said.find("Depth of field supported!\n"), std::string::npos);
}

TEST_F(ShaderChoice, TheFloorTakesTheHighestOcclusionProgram)
{
    options[OPT_SOFTSHADOW].value = 1;
    refuse({"sh_ground_ao12"});
    choose();
    // Level 12 is refused, so the floor falls to level 6, and groundao_count has to name the same
    // level as the program in the slot.
    EXPECT_EQ(vir_ground, sh_ground_ao6);
    EXPECT_EQ(groundao_count, 6);
}

} // namespace
