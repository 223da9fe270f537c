// Item records, item lines, item files, the flame cache and the ghost
// settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "custom_params.h"
#include "kv_comicfx.h"
#include "kv_custom.h"
#include "kv_money.h"
#include "sdl.h"
#include "string_util.h"
#include "struct.h"
#include "test_util.h"
#include "util.h"

namespace {

struct Record {
    custom_t c;
    Record() { memset(&c, 0, sizeof c); }
};

std::string line_of(const char *key, const custom_t &c)
{
    for (const custom_cmd_t *r = custom_cmds; r->key; r++)
        if (strcmp(r->key, key) == 0)
            return r->get(0, &c);
    return "";
}

int apply(const char *line, custom_t &c)
{
    testing::internal::CaptureStderr();
    int r = parse_custom(line, &c);
    testing::internal::GetCapturedStderr();
    return r;
}

} // namespace

TEST(FlameParams, DerivedValuesAndRawTruncation)
{
    struct Case {
        int index;
        float x;
        int raw;
        float derived;
    } cases[] = {
        {21, 12.7f, 12, 0.127f},             // size
        {5, 255, 255, 1.0f},                 // color_r
        {5, 300, 300, 300 / 255.0f},         // not clamped
        {31, -100, -100, -0.1f},             // gravity_x, a cube keeps the sign
        {1, 50, 50, 0.25f},                  // timestep squared
        {19, 50, 50, 1.5f},                  // emit_scale
        {43, 100, 100, 0.01f},               // gravitate_magnitude
        {51, 50, 50, 0.125f},                // sink_body_radius
        {45, INFINITY, 0, 0.0f},             // out of every range: none
        {45, NAN, 0, 0.0f},
        {45, 3e12f, 1000000000, 1e8f},       // kept to what the raw int holds
    };
    for (const Case &k : cases) {
        custom_flame_t f{};
        float d = set_flame(&f, k.index, k.x);
        EXPECT_EQ(f.raw[k.index], k.raw) << flames[k.index].name;
        EXPECT_NEAR(f.value[k.index], k.derived, 1e-6) << flames[k.index].name;
        EXPECT_EQ(d, f.value[k.index]);
    }
    custom_flame_t f{};
    EXPECT_EQ(set_flame(&f, 53, 5), 0);
    EXPECT_EQ(set_flame(&f, -1, 5), 0);
    EXPECT_STREQ(flames[53].name, "None");
    EXPECT_STREQ(flames_cat[6].name, "None");
    EXPECT_STREQ(hair_settings[16].name, "None");
    for (int i = 0; i < FLAME_PARAMS; i++)
        EXPECT_EQ(flames[i].id, i);
}

TEST(HairParams, DerivedValues)
{
    custom_hair_t h{};
    set_hair_setting(&h, 14, 99);
    EXPECT_EQ(h.blender, 0);
    set_hair_setting(&h, 14, 100);
    EXPECT_EQ(h.blender, 1);
    set_hair_setting(&h, 15, 50);
    EXPECT_NEAR(h.stiffness, 0.0025f, 1e-7);
    set_hair_setting(&h, 2, 180);
    EXPECT_NEAR(h.position_x, 3.14159265f, 1e-6);
    set_hair_setting(&h, 4, 90);
    EXPECT_EQ(h.angle, 90.0f);
    set_hair_setting(&h, 12, 200); // outside the palette
    EXPECT_EQ(h.raw[12], 200);
    EXPECT_EQ(h.colorid, 0);
}

TEST(ItemLines, TableOrderAndSize)
{
    int n = 0;
    while (custom_cmds[n].key)
        n++;
    ASSERT_EQ(n, 98);
    EXPECT_STREQ(custom_cmds[0].key, "TEXT");
    EXPECT_STREQ(custom_cmds[16].key, "FLAME0");
    EXPECT_STREQ(custom_cmds[37].key, "OBJ0");
    EXPECT_STREQ(custom_cmds[60].key, "OBJFLOOR0");
    EXPECT_STREQ(custom_cmds[64].key, "OBJJOINT0");
    EXPECT_STREQ(custom_cmds[89].key, "KC");
    EXPECT_STREQ(custom_cmds[97].key, "EFFECT3");
}

TEST(ItemLines, ColourAndFlagReaders)
{
    Record r;
    parse_bodcol_str("3 55 21 7 4 200", &r.c);
    EXPECT_EQ(r.c.body_colors[3], 55);
    EXPECT_EQ(r.c.body_colors[4], 0);
    EXPECT_EQ(r.c.changed, 1);
    // A negative colour is out of range; an unpaired last number is ignored.
    parse_bodcol_str("5 -1 6 9 7", &r.c);
    EXPECT_EQ(r.c.body_colors[5], 0);
    EXPECT_EQ(r.c.body_colors[6], 9);
    EXPECT_EQ(r.c.body_colors[7], 0);
    // A trailing blank is no further (0, 0) pair.
    parse_bodcol_str("0 12 ", &r.c);
    EXPECT_EQ(r.c.body_colors[0], 12);

    Record t;
    parse_trailcol_str("5 20", &t.c);
    for (int v : t.c.trail_colors)
        EXPECT_EQ(v, 0);
    EXPECT_EQ(t.c.changed, 1);

    Record f;
    for (int &v : f.c.tex_joint)
        v = 1;
    parse_texjoint_str(" 1 0 1", &f.c);
    EXPECT_EQ(f.c.tex_joint[1], 0);
    EXPECT_EQ(f.c.tex_joint[3], 1); // kept
    parse_bmapjoint_str("0 1", &f.c);
    EXPECT_EQ(f.c.bmap_joint[0], 0);
    EXPECT_EQ(f.c.bmap_joint[1], 1);
    f.c.tex_body[0] = 1;
    f.c.tex_body[1] = 1;
    parse_texbody_str(" 2", &f.c);
    EXPECT_EQ(f.c.tex_body[0], 0);
    EXPECT_EQ(f.c.tex_body[1], 1);
    parse_texbody_str(" 1 x 0", &f.c); // stops at the word
    EXPECT_EQ(f.c.tex_body[0], 1);
    EXPECT_EQ(f.c.tex_body[2], 0);
    EXPECT_EQ(f.c.changed, 0); // flag lines do not mark the record
}

TEST(ItemLines, ItemSpreadsJointColoursAndRanges)
{
    Record r;
    r.c.force_colors[20] = 33;
    // 21 values: blood, force, relax, replay, impact, ghost, 7, timex,
    // booster x2, 11, text, timer, 14, 15, bleed, 17, 18, 19, hair, gender.
    parse_item_str("4 150 12 0x10 -3 5 999 7 8 9 -11 10 11 12 13 14 -17 18 7 15 5", &r.c);
    EXPECT_EQ(r.c.blood_color, 4);
    for (int i = 0; i < 20; i++) {
        EXPECT_EQ(r.c.force_colors[i], 0);
        EXPECT_EQ(r.c.relax_colors[i], 12);
        EXPECT_EQ(r.c.replay_colors[i], 16); // "%i" reads hexadecimal
    }
    EXPECT_EQ(r.c.force_colors[20], 33);
    EXPECT_EQ(r.c.impact_color, 0);
    EXPECT_EQ(r.c.item_value_7, 999);
    EXPECT_EQ(r.c.item_value_11, -11);
    EXPECT_EQ(r.c.item_value_17, -17);
    EXPECT_EQ(r.c.item_value_19, 0);
    EXPECT_EQ(r.c.hair_color, 15);
    EXPECT_EQ(r.c.gender, 5);
    EXPECT_EQ(r.c.changed, 1);
    // A short line keeps the later values.
    parse_item_str("6", &r.c);
    EXPECT_EQ(r.c.blood_color, 6);
    EXPECT_EQ(r.c.hair_color, 15);
}

TEST(ItemLines, ObjectsHairEffectsTexts)
{
    Record r;
    parse_obj3_str(" 0 5 255 1 1 1 1", &r.c);
    custom_obj_t zero{};
    EXPECT_EQ(memcmp(&r.c.objs[3], &zero, sizeof zero), 0);
    EXPECT_EQ(r.c.changed, 1);
    parse_objflag_str(" 1 200 128 1 2 3 4 5 6", &r.c);
    EXPECT_EQ(r.c.obj_flag.colorid, 0);
    EXPECT_NEAR(r.c.obj_flag.alpha, 128 / 255.0f, 1e-6);
    EXPECT_EQ(r.c.obj_flag.extra, 4);
    EXPECT_EQ(r.c.obj_flag.shading, 5);
    EXPECT_EQ(r.c.obj_flag.extra2, 6);
    // Alphas beyond 0..255 read as opaque or clear, and write so.
    parse_obj4_str(" 1 3 2147483647 0 0 0 0", &r.c);
    EXPECT_EQ(r.c.objs[4].alpha, 1.0f);
    parse_obj5_str(" 1 3 -7 0 0 0 0", &r.c);
    EXPECT_EQ(r.c.objs[5].alpha, 0.0f);
    r.c.objs[6] = {1, 0, 0, 9e9f, 0, 0, 0, 0, 0};
    EXPECT_STREQ(get_obj6_str(0, &r.c), "OBJ6 0; 1 0 255 0 0 0 0\n");

    parse_hair2_str("1", &r.c);
    EXPECT_EQ(r.c.hair_slots[2].enabled, 1);
    EXPECT_EQ(r.c.hair_slots[2].segments, 0);

    parse_effect1_str(" 1 2 300 4 5", &r.c);
    EXPECT_EQ(r.c.effects[1].glow_color, 0);
    EXPECT_EQ(r.c.effects[1].dither_pixel_size, 5);

    parse_text_str("0 0 0 0 0 0 hi there", &r.c);
    EXPECT_STREQ(r.c.text, "hi there");
    parse_text_str("hello", &r.c);
    EXPECT_STREQ(r.c.text, "");
    EXPECT_EQ(line_of("TEXT", r.c), "TEXT 0;0 0 0 0 0 0 \n");
    parse_sig_str(std::string(40, 'a').c_str(), &r.c);
    EXPECT_EQ(strlen(r.c.text), 32u);

    parse_clan_str(("7 " + std::string(80, 'c')).c_str(), &r.c);
    EXPECT_EQ(r.c.clan_id, 7);
    EXPECT_EQ(strlen(r.c.clan_name), 64u);

    parse_decal_str("21 5 0 0 name", &r.c);
    parse_decal_str("-1 5 0 0 name", &r.c);
    for (int v : r.c.decal_values)
        EXPECT_EQ(v, 0);
    parse_decal_str("20 5 0 0 averylongdecalname", &r.c);
    EXPECT_EQ(r.c.decal_values[20], 5);
    EXPECT_STREQ(r.c.decal_names[20], "averylong");
}

TEST(ItemLines, ComicfxGroupsAndWriter)
{
    Record r;
    parse_comicfx_str(" 1 2 0 1 3 1", &r.c);
    for (int i = 0; i < COMICFX_ROWS; i++) {
        int g = comicfx_all[i].group;
        int want = g == 0 ? 2 : g == 1 ? 3 : 0;
        EXPECT_EQ(r.c.comicfx[i].color, want) << i;
    }
    EXPECT_EQ(comicfx_all[57].group, 8);
    std::string line = line_of("COMICFX", r.c);
    EXPECT_EQ(line, "COMICFX 0; 1 2 0 1 3 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
}

TEST(ItemLines, ParseCustomDispatch)
{
    Record r;
    struct Case {
        const char *line;
        int result;
        const char *message; // a part of stderr, or "" for none
    } cases[] = {
        {"# a comment\n", 0, ""},
        {"\n", 1, "parse_custom wrong start \n"},
        {"KC 0;5 5 5\n", 0, ""},
        {"NOPE 0;1\n", 1, "parse_custom no op found NOPE 0;1\n"},
        {"BELT 0 5\n", 1, ""},
        {"text 0;0 0 0 0 0 0 x\n", 1, "no op found"},
        {"BELT 3;5\n", 0, ""},
        // Near misses of the keys: each is a key of no row.
        {"OBJ 0;1\n", 1, "no op found"},
        {"FLAME5 0;1\n", 1, "no op found"},
        {"HAIR16 0;1\n", 1, "no op found"},
        {"KCC 0;1\n", 1, "no op found"},
        {"K 0;1\n", 1, "no op found"},
        {"BELT;5\n", 1, "no op found"},
    };
    for (const Case &k : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse_custom(k.line, &r.c), k.result) << k.line;
        std::string err = testing::internal::GetCapturedStderr();
        if (*k.message)
            EXPECT_NE(err.find(k.message), std::string::npos) << k.line << err;
        else
            EXPECT_EQ(err, "") << k.line;
    }
    EXPECT_EQ(r.c.belt, 5);
    std::string longword(300, 'A');
    longword += " 0;1\n";
    EXPECT_EQ(apply(longword.c_str(), r.c), 1);
    EXPECT_EQ(apply("TEXT 0;0 0 0 0 0 0 hi\n", r.c), 0);
    EXPECT_STREQ(r.c.text, "hi");
    EXPECT_EQ(line_of("TEXT", r.c), "TEXT 0;0 0 0 0 0 0 hi\n");
}

namespace {

// A record with a distinct value in every field the lines carry.
custom_t full_record()
{
    custom_t c;
    memset(&c, 0, sizeof c);
    c.blood_color = 3;
    c.impact_color = 4;
    c.ghost_color = 5;
    c.item_value_7 = -7;
    c.timex_color = 8;
    c.booster_colors[0] = 9;
    c.booster_colors[1] = 10;
    c.item_value_11 = 1100;
    c.text_color = 12;
    c.timer_color = 13;
    c.item_color_14 = 14;
    c.item_color_15 = 15;
    c.bleed_color = 16;
    c.item_value_17 = 17;
    c.item_value_18 = 18;
    c.item_value_19 = 4;
    c.hair_color = 20;
    for (int i = 0; i < 21; i++) {
        c.force_colors[i] = i + 1;
        c.relax_colors[i] = i + 30;
        c.replay_colors[i] = i + 60;
        c.body_colors[i] = i + 90;
        c.grad_pri_colors[i] = 139 - i;
        c.grad_sec_colors[i] = 100 + i;
        c.tex_body[i] = i % 2;
        c.bmap_body[i] = (i + 1) % 2;
    }
    for (int i = 0; i < 20; i++) {
        c.tex_joint[i] = i % 3 == 0;
        c.bmap_joint[i] = i % 4 == 0;
    }
    for (int i = 0; i < 4; i++) {
        c.trail_colors[i] = 40 + i;
        c.tex_trail[i] = i % 2;
        c.effects[i] = {1, i + 1, 50 + i, 7, 2};
    }
    c.tex_ground = 1;
    c.tex_flame = 1;
    c.tex_dq = 1;
    strcpy(c.text, "kiai");
    strcpy(c.belt_name, "Black belt");
    c.belt = 6;
    c.gender = 1;
    c.clan_id = 42;
    strcpy(c.clan_name, "the clan");
    for (int k = 0; k < 5; k++)
        for (int i = 0; i < FLAME_PARAMS; i++)
            set_flame(&c.flame_items[k], i, (float)((k * 7 + i * 3) % 201 - 100));
    for (int k = 0; k < 16; k++)
        for (int i = 0; i < HAIR_SETTINGS; i++)
            set_hair_setting(&c.hair_slots[k], i, (k + i * 5) % 101);
    auto obj = [](custom_obj_t &o, int n) {
        o.enabled = 1;
        o.colorid = n % 140;
        o.alpha = (float)(n % 256) / 255.0f;
        o.textured = n % 2;
        o.dynamic = (n + 1) % 2;
        o.partless = n % 3 == 0;
    };
    for (int i = 0; i < 23; i++) {
        obj(c.objs[i], i * 11);
        c.objs[i].shading = i % 4;
    }
    for (int i = 0; i < 20; i++) {
        obj(c.obj_joints[i], i * 13 + 1);
        c.obj_joints[i].shading = 2;
    }
    for (int i = 0; i < 4; i++)
        obj(c.obj_floors[i], i * 17 + 2);
    obj(c.obj_belt, 200);
    c.obj_belt.extra = 3;
    c.obj_belt.shading = 1;
    obj(c.obj_flag, 201);
    c.obj_flag.extra = 4;
    c.obj_flag.shading = 2;
    c.obj_flag.extra2 = 77;
    obj(c.obj_usergroup, 202);
    c.obj_usergroup.extra = 5;
    for (int r = 0; r < COMICFX_ROWS; r++) {
        int g = comicfx_all[r].group;
        c.comicfx[r] = g < 10 ? custom_comicfx_t{1, g + 2, g % 2} : custom_comicfx_t{0, 0, 0};
    }
    return c;
}

void expect_objs_equal(const custom_obj_t &a, const custom_obj_t &b, const char *what, int i)
{
    EXPECT_EQ(a.enabled, b.enabled) << what << i;
    EXPECT_EQ(a.colorid, b.colorid) << what << i;
    EXPECT_LE(std::fabs(a.alpha - b.alpha), 1.0f / 255 + 1e-6) << what << i;
    EXPECT_EQ(a.textured, b.textured) << what << i;
    EXPECT_EQ(a.dynamic, b.dynamic) << what << i;
    EXPECT_EQ(a.partless, b.partless) << what << i;
    EXPECT_EQ(a.shading, b.shading) << what << i;
    EXPECT_EQ(a.extra, b.extra) << what << i;
    EXPECT_EQ(a.extra2, b.extra2) << what << i;
}

} // namespace

TEST(ItemLines, EveryRowWrittenAndReadBack)
{
    custom_t in = full_record();
    custom_t out;
    memset(&out, 0, sizeof out);
    for (const custom_cmd_t *r = custom_cmds; r->key; r++)
        ASSERT_EQ(apply(r->get(0, &in), out), 0) << r->key;
    // Everything but the alphas, which come back within one step, and the
    // changed mark, is the record that was written.
    custom_t a = in, b = out;
    auto clear_alpha = [](custom_t &c) {
        for (auto &o : c.objs)
            o.alpha = 0;
        for (auto &o : c.obj_joints)
            o.alpha = 0;
        for (auto &o : c.obj_floors)
            o.alpha = 0;
        c.obj_belt.alpha = c.obj_flag.alpha = c.obj_usergroup.alpha = 0;
        c.changed = 0;
    };
    for (int i = 0; i < 23; i++)
        expect_objs_equal(in.objs[i], out.objs[i], "obj", i);
    for (int i = 0; i < 20; i++)
        expect_objs_equal(in.obj_joints[i], out.obj_joints[i], "joint", i);
    for (int i = 0; i < 4; i++)
        expect_objs_equal(in.obj_floors[i], out.obj_floors[i], "floor", i);
    expect_objs_equal(in.obj_flag, out.obj_flag, "flag", 0);
    clear_alpha(a);
    clear_alpha(b);
    EXPECT_EQ(out.changed, 1);
    EXPECT_STREQ(b.clan_name, "the clan");
    EXPECT_EQ(memcmp(a.flame_items, b.flame_items, sizeof a.flame_items), 0);
    EXPECT_EQ(memcmp(a.hair_slots, b.hair_slots, sizeof a.hair_slots), 0);
    EXPECT_EQ(memcmp(&a, &b, sizeof a), 0);
}

// ---- Files

namespace {

struct InFolder {
    kvtest::TempDir dir;
    kvtest::ChangeDir cd{dir.path()};
};

} // namespace

TEST(ItemFiles, SaveLoadSaveIsByteIdentical)
{
    InFolder f;
    custom_t in = full_record();
    ASSERT_EQ(save_customs("a.dat", &in), 0);
    std::string first = kvtest::read_file("a.dat");
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 99);
    EXPECT_EQ(first.rfind("#", 0), 0u);
    custom_t back;
    EXPECT_EQ(load_customs("a.dat", &back), 0);
    EXPECT_EQ(kvtest::read_file("a.dat"), first); // rewritten with every line
    ASSERT_EQ(save_customs("b.dat", &back), 0);
    EXPECT_EQ(kvtest::read_file("b.dat"), first);
    EXPECT_FALSE(kvtest::read_file("a.dat.tmp").size());
}

TEST(ItemFiles, FailedLinesLeaveTheFile)
{
    InFolder f;
    kvtest::write_file("item.dat", "#me 5\nBELT 0;3\nWHAT 0;1\nKC 0;1 2 3\nGENDER 0;1\n");
    custom_t c;
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_customs("item.dat", &c), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("load_customs failed to parse 'WHAT 0;1\n' in file item.dat"),
              std::string::npos);
    EXPECT_EQ(kvtest::read_file("item.dat"), "#me 5\nBELT 0;3\nKC 0;1 2 3\nGENDER 0;1\n");
    EXPECT_EQ(c.belt, 3);
    EXPECT_EQ(c.gender, 1);

    kvtest::write_file("head.dat", "#me 5\n");
    memset(&c, 1, sizeof c);
    EXPECT_EQ(load_customs("head.dat", &c), 0);
    custom_t zero;
    memset(&zero, 0, sizeof zero);
    EXPECT_EQ(memcmp(&c, &zero, sizeof c), 0);
    EXPECT_EQ(kvtest::read_file("head.dat"), "#me 5\n");

    memset(&c, 1, sizeof c);
    EXPECT_EQ(load_customs("missing.dat", &c), 1);
    EXPECT_EQ(memcmp(&c, &zero, sizeof c), 0);
}

TEST(ItemFiles, KcPassTakesTheAccountNumber)
{
    InFolder f;
    int old = master_userid;
    kvtest::write_file("item.dat", "#me 4321\nBELT 0;3\nKC 0;1 2 3\n\n");
    custom_t c;
    memset(&c, 0, sizeof c);
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_customs_kc_userid("item.dat", &c), 1); // the empty line
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("load_customs_kc_userid failed to parse"), std::string::npos);
    EXPECT_EQ(master_userid, 4321);
    EXPECT_EQ(c.belt, 0); // only the KC line is read
    master_userid = old;
}

TEST(ItemFiles, BalanceGoesThroughTheKcLine)
{
    InFolder f;
    money_t saved = *get_moneys();
    kvtest::write_file("item.dat", "#me 7\nKC 0;1500 2 3\n");
    custom_t c;
    memset(&c, 0, sizeof c);
    *get_moneys() = money_t{};
    EXPECT_EQ(load_customs_kc_userid("item.dat", &c), 0);
    EXPECT_EQ(get_moneys()->value1, 1500);
    EXPECT_EQ(get_moneys()->value2, 2);
    EXPECT_EQ(get_moneys()->value3, 3);
    EXPECT_EQ(get_moneys()->valid, 1);

    // The item pass leaves the balance alone; a save writes it back.
    get_moneys()->value1 = 2750;
    EXPECT_EQ(load_customs("item.dat", &c), 0);
    EXPECT_EQ(get_moneys()->value1, 2750);
    ASSERT_EQ(save_customs("item.dat", &c), 0);
    EXPECT_NE(kvtest::read_file("item.dat").find("\nKC 0;2750 2 3\n"), std::string::npos);
    *get_moneys() = saved;
}

TEST(ItemFiles, PlayerFolderRefusesUnsafeNicks)
{
    InFolder f;
    player_t *p = get_player(0);
    char old[sizeof p->nick];
    memcpy(old, p->nick, sizeof old);
    p->custom.belt = 9;
    strcpy(p->nick, "Kavo");
    EXPECT_EQ(player_save_custom(0), 0);
    EXPECT_NE(kvtest::read_file("custom/kavo/item.dat").find("BELT 0;9\n"), std::string::npos);
    for (const char *bad : {"..", "a/b", "", "."}) {
        strcpy(p->nick, bad);
        testing::internal::CaptureStderr();
        EXPECT_EQ(player_save_custom(0), 1) << bad;
        EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    }
    EXPECT_FALSE(kvtest::read_file("custom/item.dat").size());
    memcpy(p->nick, old, sizeof old);
    p->custom.belt = 0;
}

TEST(FlameCache, RecordsCountFromTheFirstLine)
{
    InFolder f;
    kvtest::write_file("flames.dat", "# flames\nFLAME0 0; 3 100\nbad\nFLAME 0;1 2\nFLAME1 0; 5 50\n");
    custom_flame_t recs[8];
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_cache_flame("flames.dat", recs, 8), 3);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("load_cache_flame failed to parse 'bad\n'"), std::string::npos);
    EXPECT_NE(err.find("no op found FLAME 0;1 2"), std::string::npos);
    EXPECT_EQ(recs[0].raw[0], 0);
    EXPECT_EQ(recs[1].raw[0], 3);
    EXPECT_EQ(recs[1].value[1], 1.0f);
    EXPECT_EQ(recs[2].raw[0], 5);
    EXPECT_EQ(recs[3].raw[0], 0);
    EXPECT_EQ(load_cache_flame("flames.dat", recs, 0), 0);
    EXPECT_EQ(load_cache_flame("nothing.dat", recs, 8), -1);
}

TEST(Equipment, GhostLineAndFile)
{
    InFolder f;
    equipment_t *e = get_equipment();
    *e = {{1, 2, 3}};
    EXPECT_STREQ(get_ghost_str(e), "GHOST 0;1 2 3\n");
    ASSERT_EQ(save_equipment("eq.dat"), 0);
    EXPECT_EQ(kvtest::read_file("eq.dat"), "GHOST 0;1 2 3\n");
    *e = {{9, 9, 9}};
    EXPECT_EQ(load_equipment("none.dat"), 1);
    EXPECT_EQ(e->ghost[0], 9); // a missing file keeps the settings
    kvtest::write_file("eq.dat", "GHOST 0;4 5\nOTHER 0;1\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_equipment("eq.dat"), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("load_equipment failed to parse OTHER"),
              std::string::npos);
    EXPECT_EQ(e->ghost[0], 4);
    EXPECT_EQ(e->ghost[1], 5);
    EXPECT_EQ(e->ghost[2], 0);
    EXPECT_EQ(parse_ghost_str("7", e), 1);
}

TEST(ShippedItems, FilesLoadWithoutFailures)
{
    for (const char *nick : {"kavo", "uke"}) {
        std::string path = std::string(KV_TEST_RESOURCES "/custom/") + nick + "/item.dat";
        std::string text = kvtest::read_file(path);
        ASSERT_FALSE(text.empty()) << path;
        custom_t c;
        memset(&c, 0, sizeof c);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            std::string line = text.substr(start, end - start + 1);
            EXPECT_EQ(apply(line.c_str(), c), 0) << line;
            start = end + 1;
        }
        EXPECT_NE(c.blood_color, 0) << nick;
        EXPECT_TRUE(c.hair_slots[0].enabled) << nick;
        EXPECT_NE(c.flame_items[0].raw[8], 0) << nick;
        EXPECT_EQ(c.tex_ground, 1) << nick;
        for (int t : c.trail_colors)
            EXPECT_NE(t, 0) << nick;
    }
    custom_flame_t recs[64];
    int n = load_cache_flame(KV_TEST_RESOURCES "/data/flames.dat", recs, 64);
    EXPECT_GE(n, 11);
}

// A NUL byte or a line past 2,047 bytes was read in pieces, and the
// rewrite glued the pieces to their neighbours: such a line is dropped
// whole and every other line stays as it was.
TEST(ItemFiles, UnreadableLinesAreDroppedWhole)
{
    InFolder f;
    const std::string head = "#me 5\nBELT 0;3\n", tail = "KC 0;1 2 3\nGENDER 0;1\n";
    const struct {
        const char *what;
        std::string bad;
    } cases[] = {
        {"a NUL byte", std::string("TEXT 0;ab\0cd\n", 13)},
        {"a line of 3000 bytes", "TEXT 0;" + std::string(3000, 'x') + "\n"},
        {"a line of 2048 bytes", "TEXT 0;" + std::string(2040, 'y') + "\n"},
        {"a NUL at the line start", std::string("\0GENDER 0;0\n", 12)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::write_file("item.dat", head + c.bad + tail);
        custom_t rec;
        testing::internal::CaptureStderr();
        EXPECT_EQ(load_customs("item.dat", &rec), 0);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("dropped an unreadable line"), std::string::npos) << err;
        EXPECT_EQ(kvtest::read_file("item.dat"), head + tail);
        EXPECT_EQ(rec.belt, 3);
        EXPECT_EQ(rec.gender, 1);
    }
    // A line of 2,047 bytes with its line end is still read.
    std::string longest = "#" + std::string(2045, 'z') + "\n";
    kvtest::write_file("item.dat", head + longest + tail);
    custom_t rec;
    EXPECT_EQ(load_customs("item.dat", &rec), 0);
    EXPECT_EQ(kvtest::read_file("item.dat"), head + longest + tail);
}

// A file larger than the reader's block: lines that cross from one block
// into the next come back whole, and a rewrite keeps every one of them.
TEST(ItemFiles, LinesAcrossTheReadersBlocksStayWhole)
{
    InFolder f;
    std::string good;
    for (int i = 0; i < 1200; i++)
        good += "# a comment line of the file, number " + std::to_string(i) + "\n";
    good += "BELT 0;3\n";
    kvtest::write_file("item.dat", good + "NOSUCHKEY 0;1\nGENDER 0;1\n");
    custom_t rec;
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_customs("item.dat", &rec), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(rec.belt, 3);
    EXPECT_EQ(rec.gender, 1);
    EXPECT_EQ(kvtest::read_file("item.dat"), good + "GENDER 0;1\n");
}

// The numbers of the item lines read as the library's readers read them:
// "%i" for the text line's six leading numbers, base 10 with a sign and
// clamped to an int for the lists.
TEST(ItemLines, NumbersReadAsTheLibraryReadsThem)
{
    const struct {
        const char *line, *text;
    } texts[] = {
        {"TEXT 0;0 0 0 0 0 0 hello\n", "hello"},
        {"TEXT 0;1 -2 +3 0x1f 010 6    spaced words\n", "spaced words"},
        {"TEXT 0;1 2 3 short\n", ""},
        {"TEXT 0;1 2 3 4 5 6\n", ""},
        {"TEXT 0;1 2 3 4 5 6 abcdefghijklmnopqrstuvwxyz0123456789\n",
         "abcdefghijklmnopqrstuvwxyz012345"},
    };
    for (const auto &t : texts) {
        Record r;
        EXPECT_EQ(apply(t.line, r.c), 0) << t.line;
        EXPECT_STREQ(r.c.text, t.text) << t.line;
    }
    Record r;
    EXPECT_EQ(apply("BODCOL 0;0 12 +1 13 2 -5 3 99999999999 4 007 5 0x20 6 9\n", r.c), 0);
    const int expected[7] = {12, 13, 0, 0, 7, 0, 0};
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(r.c.body_colors[i], expected[i]) << "part " << i;
}

namespace {

// The library's readers as the lists of the rows use them: base 10 with a
// sign, clamped to an int, and strtof; numbers until the line ends.
void library_ints(const char *p, int max, int *out)
{
    memset(out, 0, sizeof(int) * max);
    for (int n = 0; n < max && *p && *p != '\n' && *p != '\r'; n++) {
        char *end;
        const long v = strtol(p, &end, 10);
        if (end == p)
            break;
        out[n] = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int)v;
        p = end;
    }
}

void library_floats(const char *p, int max, float *out)
{
    memset(out, 0, sizeof(float) * max);
    for (int n = 0; n < max && *p && *p != '\n' && *p != '\r'; n++) {
        char *end;
        const float v = strtof(p, &end);
        if (end == p)
            break;
        out[n] = v;
        p = end;
    }
}

} // namespace

// Every row's numbers, whatever form they take, read as the library reads
// them: the usual few digits, signs, zeros, octal and hexadecimal forms,
// fractions, exponents, numbers past the int range, text glued on, and
// other blanks.
TEST(ItemLines, EveryNumberFormReadsAsTheLibraryReadsIt)
{
    const char *numbers[] = {
        "0",         "7",          "42",          "255",         "-0",        "+5",
        "-17",       "007",        "010",         "08",          "0x1F",      "0X",
        "123456789", "999999999",  "1234567890",  "99999999999", "2147483648", "-2147483649",
        "1.5",       "2.",         ".5",          "1e3",         "1e",        "12abc",
        "inf",       "nan",        "-",           "\t9",         "  3",       "\v4",
        "5\t6",      "x",          "",
    };
    for (const char *x : numbers) {
        SCOPED_TRACE(std::string("number '") + x + "'");
        const std::string payload = std::string(" ") + x + " 7 8\n";
        const char *pl = payload.c_str();
        Record r;

        apply(("FLAME0 0;" + payload).c_str(), r.c);
        float fv[FLAME_PARAMS];
        library_floats(pl, FLAME_PARAMS, fv);
        custom_flame_t flame;
        memset(&flame, 0, sizeof flame);
        for (int i = 0; i < FLAME_PARAMS; i++)
            set_flame(&flame, i, fv[i]);
        EXPECT_EQ(memcmp(&r.c.flame_items[0], &flame, sizeof flame), 0)
            << "flame raw " << r.c.flame_items[0].raw[0] << " value " << r.c.flame_items[0].value[0]
            << ", the library's " << flame.raw[0] << " " << flame.value[0];

        apply(("HAIR0 0;" + payload).c_str(), r.c);
        int hv[HAIR_SETTINGS];
        library_ints(pl, HAIR_SETTINGS, hv);
        custom_hair_t hair;
        memset(&hair, 0, sizeof hair);
        for (int i = 0; i < HAIR_SETTINGS; i++)
            set_hair_setting(&hair, i, hv[i]);
        EXPECT_EQ(memcmp(&r.c.hair_slots[0], &hair, sizeof hair), 0);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(r.c.hair_slots[0].raw[i], hv[i]) << "hair value " << i;

        apply(("OBJJOINT0 0;1 1" + payload).c_str(), r.c);
        int ov[9];
        library_ints((std::string("1 1") + payload).c_str(), 9, ov);
        const float alpha = (ov[2] < 0 ? 0 : ov[2] > 255 ? 255 : ov[2]) / 255.0f;
        EXPECT_EQ(r.c.obj_joints[0].alpha, alpha);
        EXPECT_EQ(r.c.obj_joints[0].textured, ov[3]);

        // The ITEM row and the flag rows read tokens as readInt does.
        apply(("ITEM 0;0 0 0 0 0 0" + payload).c_str(), r.c);
        int v = 0, failed = 0;
        readInt(pl, &v, &failed);
        EXPECT_EQ(r.c.item_value_7, failed ? 0 : v);
        apply(("TEXBODY 0;1" + payload).c_str(), r.c);
        EXPECT_EQ(r.c.tex_body[1], failed ? 0 : v == 1 ? 1 : 0);
        const char *after = readInt(pl, &v, &failed);
        readInt(after, &v, &failed);
        if (!failed) {
            EXPECT_EQ(r.c.tex_body[2], 0) << "a 7 is no flag";
        }

        // BELT, GENDER and CLAN as scanf's "%i" reads them.
        apply(("BELT 0;" + payload).c_str(), r.c);
        int belt = 0;
        sscanf(pl, "%i\n", &belt);
        EXPECT_EQ(r.c.belt, belt);
        apply(("CLAN 0;" + payload).c_str(), r.c);
        int clan = 0;
        char name[65] = "";
        sscanf(pl, "%i %64[^\n]", &clan, name);
        EXPECT_EQ(r.c.clan_id, clan);
        EXPECT_STREQ(r.c.clan_name, name);

        // The text row passes over six numbers as strtol in base 0 does.
        apply(("TEXT 0;1 2 3 4 5" + payload).c_str(), r.c);
        const std::string six = "1 2 3 4 5" + payload;
        const char *t = six.c_str();
        bool all = true;
        for (int i = 0; i < 6 && all; i++) {
            char *end;
            strtol(t, &end, 0);
            all = end != t;
            t = end;
        }
        std::string text;
        if (all) {
            while (isspace((unsigned char)*t))
                t++;
            text.assign(t, std::min(strcspn(t, "\n"), (size_t)32));
        }
        EXPECT_EQ(std::string(r.c.text), text);
    }
    // Names up to the line end, cut at 32 (the belt) and 64 (the clan).
    const std::string names[] = {"", " lead", "name with blanks ", std::string(40, 'n')};
    for (const std::string &n : names) {
        SCOPED_TRACE(n);
        Record r;
        apply(("BELTNAME 0;" + n + "\n").c_str(), r.c);
        char want[33] = "";
        sscanf((n + "\n").c_str(), "%32[^\n]", want);
        EXPECT_STREQ(r.c.belt_name, want);
    }
    std::string clan_line = "CLAN 0;12 \t" + std::string(70, 'c') + "\r\n";
    Record r;
    apply(clan_line.c_str(), r.c);
    EXPECT_EQ(r.c.clan_id, 12);
    EXPECT_EQ(std::string(r.c.clan_name), std::string(64, 'c'));
}
