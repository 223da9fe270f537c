// Textures and models as the GL side sees them: images read back from the
// texture they were uploaded into, the texture manager's slots, item
// models drawn by the item-drawing strategy, the ground texture on the
// dojo, world and script models parsed once per file, and worker threads
// loading players' items while the main thread uploads.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstring>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <ode/ode.h>

#include "BoolFunc.h"
#include "BoolFuncDisable.h"
#include "BoolFuncEnable.h"
#include "RenderBasic.h"
#include "TinyOBJ.h"
#include "camera.h"
#include "drawstuff.h"
#include "player_customs.h"
#include "drawstuff_slots.h"
#include "gl_fixture.h"
#include "kv_custom.h"
#include "kv_game.h"
#include "options.h"
#include "palette.h"
#include "string_util.h"
#include "rules.h"
#include "struct.h"
#include "test_util.h"
#include "texman.h"
#include "texture.h"
#include "tga.h"
#include "tga_fixture.h"
#include "world.h"
#include "ZudiColor.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace
{

// The window opens at this size, each frame is drawn at it, and at() hands H to window_pixel, so
// every part of a test must use the same pair.
const int W = 400, H = 300;
using kvtest::Pixel;

// The texels of level 0 of a GL texture, RGBA.
std::vector<unsigned char> texels(unsigned id, int w, int h)
{
    // glGetTexImage writes the whole level whatever the vector holds, so w and h must be the size
    // really uploaded or it runs past the end. Four bytes a texel also keep rows on GL's default
    // 4-byte packing. The cast comes first so that the product is computed in size_t.
    std::vector<unsigned char> out((size_t)w * h * 4);
    glBindTexture(GL_TEXTURE_2D, id);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// One texel in the byte order texels() returns, so a 1x1 texture can be compared whole.
std::vector<unsigned char> rgba(int r, int g, int b, int a)
{
    return {(unsigned char)r, (unsigned char)g, (unsigned char)b, (unsigned char)a};
}

// dsFunctions takes a plain function pointer, which cannot carry captures; step() forwards to the
// closure kept here.
std::function<void()> frame_body;
void step(int)
{
    // Calling an empty std::function throws, and the slot is empty whenever scene() is not
    // running.
    if (frame_body)
        frame_body();
}

// A cube of side 2 centred on the origin: scaled by an item's geometry or
// drawn at its own size.
const char *CUBE_OBJ = "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
                       "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                       "vn 0 0 -1\nvn 0 0 1\nvn 0 -1 0\nvn 0 1 0\nvn -1 0 0\nvn 1 0 0\n"
                       "f 1//1 3//1 2//1\nf 1//1 4//1 3//1\nf 5//2 6//2 7//2\nf 5//2 7//2 8//2\n"
                       "f 1//3 2//3 6//3\nf 1//3 6//3 5//3\nf 4//4 7//4 3//4\nf 4//4 8//4 7//4\n"
                       "f 1//5 5//5 8//5\nf 1//5 8//5 4//5\nf 2//6 3//6 7//6\nf 2//6 7//6 6//6\n";

// A new game in the built-in world under the fixed-function renderer; file
// work happens in a temporary folder entered after the renderer started.
class TextureTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(gl.open("texture test", W, H, true));
        // Taken before anything below changes a value, since TearDown puts back what was kept
        // here.
        saved.keep({OPT_WIDTH, OPT_HEIGHT, OPT_SHADERS, OPT_GLEEINIT, OPT_BUMPMAPPING,
                    OPT_BODYTEXTURES, OPT_FLOORTEXTURE, OPT_BRUISE, OPT_FIXEDFRAMERATE, OPT_BLOOD,
                    OPT_PARTICLES, OPT_TRAILS});
        for (int id :
             {OPT_BUMPMAPPING, OPT_BODYTEXTURES, OPT_BRUISE, OPT_BLOOD, OPT_PARTICLES, OPT_TRAILS})
            options[id].value = 0;
        saved_sky = zudiColor;
        ASSERT_NO_FATAL_FAILURE(kvtest::start_fixed_renderer(W, H));
        // Drains what the renderer's start queued; the tests count queue entries and expect to
        // begin from none.
        LoadQueuedTextures();
        // new_game and several tests write to the global game_rules, the mod name above all, so
        // the copy has to be taken before init_world and new_game.
        saved_rules = game_rules;
        init_world();
        game_rules_t rules;
        memset(&rules, 0, sizeof rules);
        init_game_rules(0, &rules);
        rules.dojotype = 0;
        rules.dojosize = 0;
        n_strncpyz(cur_mod, rules.mod, sizeof cur_mod);
        new_game(0, 0, &rules, 0);
        // The new game's item loaders finish before the tests set items.
        join_customs_threads();
        // Must follow the join: draining while a loader still runs could leave a late entry in the
        // queue. It stays on this thread, which holds the GL context.
        dsLoadAsyncGraphics();
        // With every item entry zeroed, a test sees only the items it switches on itself.
        for (int i = 0; i < MAX_PLAYERS; i++)
            memset(&get_player(i)->custom, 0, sizeof(custom_t));
        saved_gs = *get_gamestate();
        get_gamestate()->selected_player = -1;
        // Entered last, because the steps above still work from the folder the renderer was
        // started in. From here on the relative paths in the tests land in the temporary folder.
        cd = new kvtest::ChangeDir(tmp.path());
    }
    void TearDown() override
    {
        // Goes first, so the temporary folder is no longer in use when the member tmp is destroyed
        // after TearDown. If SetUp stopped early cd is still null, and deleting null does nothing.
        delete cd;
        // scene() normally clears this itself. If a frame is left by an exception, the closure
        // would keep a reference to a draw argument that no longer exists.
        frame_body = nullptr;
        *get_gamestate() = saved_gs;
        // kv_world is global and outlives the fixture, so a flag left set would make the next
        // test's world look for a model in a folder that is gone.
        for (int i = 0; i < 128; i++)
            kv_world.env_objects[i].use_model = 0;
        kv_world.use_model = 0;
        // The teardown runs against the order of SetUp: the world, then the graphics, then the
        // saved settings, and the window last, so the renderer is stopped while its GL context
        // still exists.
        destroy_ode_world();
        dsStopGraphics();
        game_rules = saved_rules;
        saved.restore();
        zudiColor = saved_sky;
        for (int i = 0; i < 3; i++)
            lookat[i] = lookfrom[i] = 0.0f;
        gl.close();
    }

    // Writes a text file, making its parent folders first. The ASSERT inside leaves only this
    // helper; the calling test runs on.
    void file(const std::string &path, const std::string &text)
    {
        // Without a slash rfind gives npos and substr returns the whole path, so dir equals path
        // and no folder is made. "cube.obj" skips the mkdir, while "data/x.tga" makes "data".
        std::string dir = path.substr(0, path.rfind('/'));
        if (dir != path) {
            ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
        }
        kvtest::write_file(path, text);
    }
    void solid(const std::string &path, int w, int h, int r, int g, int b, int a)
    {
        // The empty file is written only for the folders file() creates on the way;
        // write_solid_tga then fills in the image.
        file(path, "");
        kvtest::write_solid_tga(path, w, h, r, g, b, a);
    }

    // One frame seen from eye towards target; draw runs inside the scene.
    void scene(const float *eye, const float *target, std::function<void()> draw)
    {
        for (int i = 0; i < 3; i++) {
            lookfrom[i] = eye[i];
            lookat[i] = target[i];
        }
        // Holding draw by reference is sound because step() runs inside dsDrawFrame, before
        // scene() returns, and the closure is dropped right after.
        frame_body = [&draw]() {
            render->BeginAll();
            draw();
            render->EndAll();
        };
        // Zeroed so that every callback other than step is null.
        dsFunctions fns = {};
        fns.step = step;
        dsDrawFrame(W, H, &fns, 0);
        frame_body = nullptr;
    }
    // The window pixel where a world point showed in the last frame.
    Pixel at(const float *p)
    {
        // The projection belongs to the last frame drawn, so call scene() first. The point need
        // not be visible: the pixel shows whatever surface is in front of it.
        double out[3];
        dsScreenCoords(p[0], p[1], p[2], out);
        return kvtest::window_pixel((int)out[0], (int)out[1], H);
    }
    // The model is static, so the pointer handed to the renderer stays valid after the caller
    // returns. EXPECT is used because ASSERT cannot appear in a function that returns a value.
    TinyOBJ *cube()
    {
        file("cube.obj", CUBE_OBJ);
        static TinyOBJ model;
        EXPECT_TRUE(obj_load(model.shapes, "cube.obj", "."));
        return &model;
    }

    kvtest::GlWindow gl;
    kvtest::SavedOptions saved;
    kvtest::TempDir tmp;
    // A pointer rather than a plain member, as the folder may only be entered at the end of SetUp
    // and must be left at the start of TearDown.
    kvtest::ChangeDir *cd = nullptr;
    ZudiColor saved_sky;
    gamestate_t saved_gs;
    game_rules_t saved_rules;
};

// ---- the upload queue

TEST_F(TextureTest, QueuedImagesUploadAsDecoded)
{
    // One record serves all the loads below: each upload goes to the same GL name and replaces the
    // image before it. The loaders return 0 on success and 1 on failure.
    Texture2 t;
    unsigned w, h, bpp;
    kvtest::TgaHeader h16;
    h16.depth = 16;
    // The two bytes form the little-endian word 0x7FFF: all fifteen colour bits set, the top bit
    // clear. Each 5-bit channel is 31, and 31 * 8 = 248, hence 248 and not 255 below.
    kvtest::write_tga("c16.tga", h16, {0xFF, 0x7F});
    ASSERT_EQ(loadTGATextureAsync(&t.id, "c16.tga", w, h, bpp, false, -1, -1), 0);
    LoadQueuedTextures();
    EXPECT_EQ(texels(t.id, 1, 1), rgba(248, 248, 248, 255));

    // Alpha over white divides by 256: transparent and opaque white both
    // end at 254. Images without alpha are left alone.
    solid("clear.tga", 1, 1, 100, 50, 0, 0);
    // The true asks for the blend over white. With alpha 0 only the white is left: 255 * 255 / 256
    // = 65025 / 256, cut to 254.
    ASSERT_EQ(loadTGATextureAsync(&t.id, "clear.tga", w, h, bpp, true, -1, -1), 0);
    LoadQueuedTextures();
    EXPECT_EQ(texels(t.id, 1, 1), rgba(254, 254, 254, 255));
    solid("white.tga", 1, 1, 255, 255, 255, 255);
    // The direct loader uploads at once, so no drain stands between it and the read-back.
    ASSERT_EQ(loadTGATexture(&t.id, "white.tga", w, h, bpp, true), 0);
    EXPECT_EQ(texels(t.id, 1, 1), rgba(254, 254, 254, 255));
    kvtest::TgaHeader h24;
    h24.depth = 24;
    // TGA stores blue first, so these bytes are blue 0, green 50, red 100, and come back as 100,
    // 50, 0.
    kvtest::write_tga("c24.tga", h24, {0, 50, 100});
    ASSERT_EQ(loadTGATextureAsync(&t.id, "c24.tga", w, h, bpp, true, -1, -1), 0);
    LoadQueuedTextures();
    EXPECT_EQ(texels(t.id, 1, 1), rgba(100, 50, 0, 255));

    // Newest first: the older image, uploaded last, is what stays.
    solid("red.tga", 1, 1, 255, 0, 0, 255);
    solid("blue.tga", 1, 1, 0, 0, 255, 255);
    loadTGATextureAsync(&t.id, "red.tga", w, h, bpp, false, -1, -1);
    loadTGATextureAsync(&t.id, "blue.tga", w, h, bpp, false, -1, -1);
    // Two uploads for the same texture are both kept; the second does not replace the first in the
    // queue.
    EXPECT_EQ(texture_queue_size(), 2);
    LoadQueuedTextures();
    EXPECT_EQ(texture_queue_size(), 0);
    EXPECT_EQ(texels(t.id, 1, 1), rgba(255, 0, 0, 255));

    testing::internal::CaptureStdout();
    // A missing file is reported by the call itself, not later when the queue is drained.
    EXPECT_EQ(loadTGATextureAsync(&t.id, "none.tga", w, h, bpp, false, -1, -1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Texture fail: none.tga\n");
}

TEST_F(TextureTest, PurgeDropsOnePlayersUploadsAndTheNextLoadReadsAgain)
{
    solid("custom/a/head.tga", 1, 1, 255, 0, 0, 255);
    Texture2 p0, p1, none;
    // The fourth argument is the player an upload belongs to, -1 for nobody. It is what
    // clearPlayerTexturesQueue(1) goes by, so of these three entries only p1's is dropped.
    ASSERT_TRUE(p0.loadTexture("custom/a", "head", 0, 0, 0));
    ASSERT_TRUE(p1.loadTexture("custom/a", "head", 0, 1, 0));
    ASSERT_TRUE(none.loadTexture("custom/a", "head", 0, -1, 0));
    clearPlayerTexturesQueue(1);
    EXPECT_EQ(texture_queue_size(), 2);
    EXPECT_FALSE(p1.isLoaded());
    EXPECT_STREQ(p1.name, "");
    // A record counts as loaded as soon as its image is queued; nothing has been uploaded at this
    // point.
    EXPECT_TRUE(p0.isLoaded());
    // The purged record reads its file again instead of answering at once.
    ASSERT_TRUE(p1.loadTexture("custom/a", "head", 0, 1, 0));
    EXPECT_EQ(texture_queue_size(), 3);
    LoadQueuedTextures();
    EXPECT_EQ(texels(p1.id, 1, 1), rgba(255, 0, 0, 255));

    // A record going away takes its queued upload with it.
    Texture2 *gone = new Texture2();
    // The queue was just drained, so this load is its single entry. Were it to outlive the record,
    // a later drain would upload for a texture nobody owns.
    ASSERT_TRUE(gone->loadTexture("custom/a", "head", 0, 2, 0));
    delete gone;
    EXPECT_EQ(texture_queue_size(), 0);
}

TEST_F(TextureTest, RecordLoadsByFolderAndName)
{
    solid("data/x.tga", 2, 3, 0, 255, 0, 255);
    Texture2 t;
    // The file is looked up in lower case, data/x.tga, while the record's name keeps the spelling
    // it was asked with.
    ASSERT_TRUE(t.loadTexture("Data", "X", 0, -1, -1));
    EXPECT_STREQ(t.name, "Data/X");
    EXPECT_EQ(t.width, 2u);
    EXPECT_EQ(t.height, 3u);
    EXPECT_EQ(t.bpp, 32u);
    // Loaded under that key: nothing is read, even with the file gone.
    remove("data/x.tga");
    EXPECT_TRUE(t.loadTexture("Data", "X", 0, -1, -1));
    // Still the one entry from the first load: the repeated call answered from the name alone.
    EXPECT_EQ(texture_queue_size(), 1);
    // Another spelling of the key, or an unloaded record, reads the file.
    EXPECT_FALSE(t.loadTexture("data", "x", 0, -1, -1));
    EXPECT_STREQ(t.name, "");
    LoadQueuedTextures();

    // The clan tag of a player folder is not part of the file's path.
    solid("custom/player/head.tga", 1, 1, 9, 9, 9, 255);
    // "[ABC]" is cut and the rest put in lower case, giving custom/player/head.tga.
    EXPECT_TRUE(t.loadTexture("custom/[ABC]Player", "Head", 0, -1, -1));
    LoadQueuedTextures();

    testing::internal::CaptureStderr();
    Texture2 missing("data", "nothing");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("failed to load texture data/nothing"), std::string::npos);
    EXPECT_FALSE(missing.isLoaded());
    // A record whose file could not be read carries the tint 1, 0, 1, which is magenta.
    EXPECT_EQ(missing.r, 1.0f);
    EXPECT_EQ(missing.g, 0.0f);
    EXPECT_EQ(missing.b, 1.0f);
}

TEST_F(TextureTest, BoosterAndSharedNames)
{
    Texture2 t;
    // The 1.5 lies above the colour range on purpose: it must be clamped to 255, not wrap round.
    const float red[3] = {1.5f, 0, 0}, blue[3] = {0, 0, 1};
    t.generateBooster(red, blue);
    EXPECT_TRUE(t.isLoaded());
    std::vector<unsigned char> px = texels(t.id, 128, 128);
    // Texels 63 and 64 of the first row lie on either side of the middle of the 128, so the colour
    // must change exactly there: red up to 63, blue from 64.
    EXPECT_EQ(std::vector<unsigned char>(px.begin() + 63 * 4, px.begin() + 64 * 4),
              rgba(255, 0, 0, 255));
    EXPECT_EQ(std::vector<unsigned char>(px.begin() + 64 * 4, px.begin() + 65 * 4),
              rgba(0, 0, 255, 255));

    Texture2 borrower;
    const unsigned own = borrower.id;
    // Nothing has been borrowed yet, so giving back must leave the record's own name in place.
    borrower.unloadSharedTexture();
    EXPECT_EQ(borrower.id, own);
    borrower.loadSharedTexture((int)t.id);
    EXPECT_EQ(borrower.id, t.id);
    borrower.unloadSharedTexture();
    EXPECT_EQ(borrower.id, own);
    {
        // A borrower going away leaves the lender's texture alone.
        Texture2 other;
        other.loadSharedTexture((int)t.id);
    }
    EXPECT_TRUE(glIsTexture(t.id));
}

// ---- the texture manager

TEST_F(TextureTest, ManagerSlotsAreSharedCountedAndBounded)
{
    solid("a.tga", 1, 1, 1, 2, 3, 255);
    TexMan tm;
    int a = tm.load_texture("a.tga");
    ASSERT_GE(a, 0);
    EXPECT_TRUE(tm.get_texture(a)->isLoaded());
    // The second request returns the same slot and raises its count to two, which the two unloads
    // further down rely on.
    EXPECT_EQ(tm.load_texture("a.tga"), a);
    // Another spelling takes its own slot; the file read is the same.
    int upper = tm.load_texture("A.tga");
    EXPECT_NE(upper, a);
    EXPECT_TRUE(tm.get_texture(upper)->isLoaded());
    // A missing file keeps one slot however often it is asked for.
    int missing = tm.load_texture("gone");
    EXPECT_FALSE(tm.get_texture(missing)->isLoaded());
    EXPECT_EQ(tm.load_texture("gone"), missing);

    // Two holders of "a": the first to let go leaves it to the other.
    tm.unload_texture(a);
    ASSERT_NE(tm.get_texture(a), nullptr);
    tm.unload_texture(a);
    EXPECT_EQ(tm.get_texture(a), nullptr);
    // The freed slot is handed out again. No file called "new" exists, but a name takes a slot
    // whether or not its image loads.
    EXPECT_EQ(tm.load_texture("new"), a);
    // Indices outside the table give null, and unloading one does nothing.
    EXPECT_EQ(tm.get_texture(-1), nullptr);
    EXPECT_EQ(tm.get_texture(384), nullptr);
    tm.unload_texture(384);

    tm.unload_all();
    EXPECT_EQ(tm.get_texture(upper), nullptr);
    // unload_all lets the textures go but keeps the names, so reload_all can rebuild each one in
    // its old slot and the indices held by callers stay valid.
    tm.reload_all();
    ASSERT_NE(tm.get_texture(upper), nullptr);
    EXPECT_TRUE(tm.get_texture(upper)->isLoaded());

    testing::internal::CaptureStdout();
    int last = -2;
    // None of these files exists, yet each name uses up a slot until the table answers -1. The
    // limit of 400 ends the loop if that never happens, and last starts at -2 so as not to look
    // like a full table.
    for (int i = 0; last != -1 && i < 400; i++)
        last = tm.load_texture(("p" + std::to_string(i)).c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(tm.load_texture("one more"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Texture slots full\n");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(last, -1);
    EXPECT_STREQ(tm.names[upper], "A.tga");
}

// ---- item models and the ground texture

bool near_colour(Pixel p, int r, int g, int b)
{
    // Lit from one side, a face keeps its hue: the strongest channel.
    int want = r > g && r > b ? 0 : g > b ? 1 : 2;
    int c[3] = {p.r, p.g, p.b};
    // Only the strongest channel of the wanted colour counts, not its brightness. For red, 200,
    // 40, 30 passes, as 200 is over 60 and over twice 40; 90, 50, 40 fails, as 90 is not over 100.
    return c[want] > 60 && c[want] > 2 * c[(want + 1) % 3] && c[want] > 2 * c[(want + 2) % 3];
}

TEST_F(TextureTest, BodySlotModelsDrawInTheirEntrysColour)
{
    TinyOBJ *model = cube();
    player_t *p = get_player(0);
    custom_t &c = p->custom;
    // The same cube goes into the head, left hand and left grab slots, so only the colour of the
    // entry tells which one was drawn.
    render->LoadBodyObj(0, 0, model, false);
    render->LoadBodyObj(0, 12, model, false);
    render->LoadBodyObj(0, 21, model, false);
    auto entry = [&](int s, int colour) {
        c.objs[s] = custom_obj_t{};
        c.objs[s].enabled = 1;
        c.objs[s].colorid = colour;
        c.objs[s].alpha = 1.0f;
        c.objs[s].dynamic = 1;
    };
    entry(0, 2);   // head: red
    entry(21, 10); // left grab: green
    entry(12, 4);  // left hand: blue
    c.objs[12].enabled = 0;
    float colour[3];
    get_color(2, colour);

    BoolFuncEnable enable;
    BoolFuncDisable disable;
    // Indexed by the second argument of look(): 0 draws nothing, 1 draws the items.
    BoolFunc *funcs[2] = {&disable, &enable};
    // Draws the items seen from 1.2 units in front of a body part, a little to one side and above,
    // and returns the pixel over the part's centre, where the model's near face shows.
    auto look = [&](int body, int which) {
        const dReal *b = dBodyGetPosition(p->body_ids[body]);
        const float target[3] = {(float)b[0], (float)b[1], (float)b[2]};
        const float eye[3] = {target[0] + 0.2f, target[1] - 1.2f, target[2] + 0.2f};
        scene(eye, target, [&]() { funcs[which]->DrawBodyObj(0, 1.0f, false); });
        return at(target);
    };
    float g[3], bl[3];
    get_color(10, g);
    get_color(4, bl);
    Pixel head = look(0, 1);
    EXPECT_TRUE(
        near_colour(head, (int)(colour[0] * 255), (int)(colour[1] * 255), (int)(colour[2] * 255)))
        << head;
    // The same view with the drawing switched off: it proves that the red above came from the
    // model and not from the figure behind it.
    Pixel nothing = look(0, 0);
    EXPECT_FALSE(near_colour(nothing, 255, 0, 0)) << nothing;

    // The left hand grips: its grab model shows; else the hand's own,
    // though the hand's entry is off.
    p->grips[2] = 1;
    // Slot 21, the grab model, replaces slot 12 while this grip is set, so the pixel over the hand
    // turns from blue to green.
    Pixel gripping = look(12, 1);
    EXPECT_TRUE(near_colour(gripping, (int)(g[0] * 255), (int)(g[1] * 255), (int)(g[2] * 255)))
        << gripping;
    p->grips[2] = 0;
    Pixel open = look(12, 1);
    EXPECT_TRUE(near_colour(open, (int)(bl[0] * 255), (int)(bl[1] * 255), (int)(bl[2] * 255)))
        << open;
}

TEST_F(TextureTest, FlagModelShowsItsAtlasCell)
{
    // An atlas of 16 x 16 cells, 4 texels each: cell 17 (second column,
    // second row from the top) green, every other cell red.
    kvtest::TgaHeader h;
    h.width = h.height = 64;
    std::vector<unsigned char> body;
    for (int y = 0; y < 64; y++) { // bottom row first
        for (int x = 0; x < 64; x++) {
            // Rows y = 56 to 59 give (63 - y) / 4 = 1 and x = 4 to 7 give column 1, so 4 x 4
            // texels are green. Counted along the rows that is cell 1 * 16 + 1 = 17.
            int row_from_top = (63 - y) / 4, column = x / 4;
            bool green = row_from_top == 1 && column == 1;
            // Blue, green, red, alpha, as TGA stores them.
            body.insert(body.end(), {0, (unsigned char)(green ? 255 : 0),
                                     (unsigned char)(green ? 0 : 255), 255});
        }
    }
    file("flags/atlas.tga", "");
    kvtest::write_tga("flags/atlas.tga", h, body);
    Texture2 atlas;
    ASSERT_TRUE(atlas.loadTextureCleanName("flags", "atlas", 0));

    // An upright square facing the eye at negative y, its texture coordinates running from 0 to 1.
    // Drawn with a cell, the whole square has to show that cell alone.
    file("quad.obj", "v -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                     "vn 0 -1 0\nf 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n");
    TinyOBJ quad;
    ASSERT_TRUE(obj_load(quad.shapes, "quad.obj", "."));
    // The identity in ODE's layout of three rows of four, the fourth number in each row being
    // padding.
    const float R[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const float pos[3] = {0, 0, 1}, scale[3] = {1, 1, 1};
    const float eye[3] = {0, -3, 1}, target[3] = {0, 0, 1};
    // -1 chooses no cell. The expected centre is then red, like all of the atlas but one cell.
    for (int cell : {17, -1}) {
        render->LoadFlagObj(0, &quad, cell, false);
        scene(eye, target, [&]() {
            // White, so that the texture's own colours reach the window untinted.
            dsSetColorAlpha(1, 1, 1, 1);
            render->DrawFlagObj(0, pos, R, scale, &atlas, nullptr, false);
        });
        Pixel centre = at(target);
        if (cell == 17)
            EXPECT_TRUE(near_colour(centre, 0, 255, 0)) << centre;
        else
            EXPECT_TRUE(near_colour(centre, 255, 0, 0)) << centre;
    }
}

TEST_F(TextureTest, GroundTextureLiesOnTheDojoCentre)
{
    // The texture that ships for player 0's folder.
    std::string res = KV_TEST_RESOURCES;
    // The path starts at the resource folder because the current folder is the temporary one,
    // which holds no shipped items.
    ASSERT_EQ(dsLoadGroundTexture(0, (res + "/custom/kavo").c_str(), "ground"), 0);
    dsLoadAsyncGraphics();
    const float centre[3] = {1.0f, -0.1f, 0.0f};
    const float eye[3] = {1.0f, -0.6f, 2.5f};
    options[OPT_FLOORTEXTURE].value = 1;
    // The draw step is empty: the floor is drawn by the renderer's own begin and end of the frame.
    scene(eye, centre, [] {});
    Pixel on = at(centre);
    options[OPT_FLOORTEXTURE].value = 0;
    scene(eye, centre, [] {});
    Pixel off = at(centre);
    // Given these numbers, near_colour asks only for a clearly blue pixel.
    EXPECT_TRUE(near_colour(on, 40, 60, 160)) << on;
    EXPECT_FALSE(near_colour(off, 40, 60, 160)) << off;
    dsUnloadGroundTexture(0);
}

// ---- world and script models

TEST_F(TextureTest, EnvironmentModelsShareOneParsePerFile)
{
    file("data/mod_assets/boxes/crate.obj", CUBE_OBJ);
    solid("data/mod_assets/boxes/crate.tga", 1, 1, 9, 9, 9, 255);
    // The world's name without its ending, "boxes", is the folder under data/mod_assets where the
    // models are looked up.
    n_strncpyz(game_rules.mod, "boxes.kvm", sizeof game_rules.mod);
    for (int i = 0; i < 10; i++) {
        envObj_data_t &o = kv_world.env_objects[i];
        o.defined = 1;
        o.use_model = 1;
        n_strncpyz(o.model_name, "crate", sizeof o.model_name);
    }
    // The counter runs on through the whole program, so only differences from this value mean
    // anything.
    int before = obj_parse_count();
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(dsLoadEnvobjModel(i), 0) << i;
    // The first of the ten objects parses the file and the other nine reuse the result; the second
    // round parses nothing at all.
    EXPECT_EQ(obj_parse_count(), before + 1);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(dsLoadEnvobjModel(i), 0) << i;
    EXPECT_EQ(obj_parse_count(), before + 1);
    EXPECT_NE(static_cast<RenderBasic *>(render)->envobj_model_list[9], 0u);
    EXPECT_TRUE(envobj_model_texture[9]->isLoaded());

    // A missing model shows the object's plain shape.
    envObj_data_t &o = kv_world.env_objects[11];
    o.defined = 1;
    o.use_model = 1;
    // Hidden beforehand, so that the check for visible further down shows the failed load turned
    // it on.
    o.visible = 0;
    n_strncpyz(o.model_name, "none", sizeof o.model_name);
    testing::internal::CaptureStderr();
    EXPECT_EQ(dsLoadEnvobjModel(11), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "boxes: Model not found (none)\n");
    EXPECT_EQ(o.use_model, 0);
    // Names that would leave the world's folder are refused.
    o.use_model = 1;
    n_strncpyz(o.model_name, "../../x", sizeof o.model_name);
    testing::internal::CaptureStderr();
    EXPECT_EQ(dsLoadEnvobjModel(11), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(o.visible, 1);

    // A file that no longer parses does not keep the old checksum.
    file("data/mod_assets/boxes/crate.obj", "f 1 2 3\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(dsLoadEnvobjModel(0), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(envobj_model[0]->checksum[0], 0);
}

TEST_F(TextureTest, WorldModelReadsItsFilesFromTheWorldsFolder)
{
    file("data/mod_assets/dojo/arena.obj", CUBE_OBJ);
    solid("data/mod_assets/dojo/arena_bump.tga", 1, 1, 128, 128, 255, 255);
    solid("data/mod_assets/dojo/dojo.tga", 1, 1, 200, 0, 0, 255);
    solid("data/mod_assets/dojo/arena.tga", 1, 1, 0, 200, 0, 255);
    n_strncpyz(game_rules.mod, "dojo.kvm", sizeof game_rules.mod);
    kv_world.use_model = 1;
    n_strncpyz(kv_world.model_name, "arena", sizeof kv_world.model_name);
    // SetUp switched bump mapping off; without it the _bump image would not be expected.
    options[OPT_BUMPMAPPING].value = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(dsLoadWorldModel(), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("data/mod_assets/dojo//arena_bump.tga 1x1"), std::string::npos) << out;
    EXPECT_NE(out.find("data/mod_assets/dojo//dojo.tga 1x1"), std::string::npos) << out;
    // Both images exist, but the one named after the world wins over the one named after the
    // model. The search cannot hit the bump map's line, as "arena.tga" is not part of
    // "arena_bump.tga".
    EXPECT_EQ(out.find("arena.tga"), std::string::npos) << out;
    EXPECT_NE(static_cast<RenderBasic *>(render)->world_model_list, 0u);
    EXPECT_TRUE(world_model_texture->isLoaded());
    EXPECT_TRUE(world_model_bumpmap_texture->isLoaded());
}

TEST_F(TextureTest, ScriptModelsCopyAParsedFileAndCheckTheirSlot)
{
    file("data/script/orb.obj", CUBE_OBJ);
    int before = obj_parse_count();
    EXPECT_EQ(dsLoadLuaobjModel(7, "data/script/orb"), 0);
    // Slot 3 gets a copy of what slot 7 parsed, hence one parse and equal checksums for the two.
    EXPECT_EQ(dsLoadLuaobjModel(3, "data/script/orb"), 0);
    EXPECT_EQ(obj_parse_count(), before + 1);
    EXPECT_STREQ(luaobj_model[3]->checksum, luaobj_model[7]->checksum);
    EXPECT_EQ(luaobj_model[3]->shapes.size(), 1u);
    EXPECT_EQ(luaobj_name[3], "data/script/orb");
    // 128 and -1 lie just outside the slots, 0 to 127, and are refused although the file is good.
    EXPECT_EQ(dsLoadLuaobjModel(128, "data/script/orb"), 1);
    EXPECT_EQ(dsLoadLuaobjModel(-1, "data/script/orb"), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(dsLoadLuaobjModel(4, "data/script/none"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Model not found (data/script/none.obj), 4\n");
    // Unloading slot 3 clears its own model and name; slot 7 is released separately below.
    dsUnloadLuaobjModel(3);
    EXPECT_EQ(luaobj_model[3]->checksum[0], 0);
    EXPECT_TRUE(luaobj_name[3].empty());
    dsUnloadLuaobjModel(7);
}

// ---- console model loaders and the hand-over

TEST_F(TextureTest, CommandLoadersCheckTheirArguments)
{
    file("thing.obj", CUBE_OBJ);
    custom_obj_t &e = get_player(1)->custom.objs[4];
    // A colour set beforehand, to show that the accepted call with -1 leaves it alone.
    e.colorid = 7;
    // Four refusals, each with one argument out of range: colour 140, colour -5, player 4 and slot
    // 23. None of them may switch the entry on.
    EXPECT_EQ(dsLoadBodyObjFile(1, 4, "thing.obj", 140, 255, 0, 1, 0, 0), 1);
    EXPECT_EQ(dsLoadBodyObjFile(1, 4, "thing.obj", -5, 255, 0, 1, 0, 0), 1);
    EXPECT_EQ(dsLoadBodyObjFile(4, 4, "thing.obj", 3, 255, 0, 1, 0, 0), 1);
    EXPECT_EQ(dsLoadBodyObjFile(1, 23, "thing.obj", 3, 255, 0, 1, 0, 0), 1);
    EXPECT_EQ(e.enabled, 0);
    // -1 is the one negative colour allowed and means keep the present one. The 255 is the alpha
    // in bytes, stored as 255 / 255 = 1.0.
    EXPECT_EQ(dsLoadBodyObjFile(1, 4, "thing.obj", -1, 255, 0, 1, 0, 0), 0);
    EXPECT_EQ(e.enabled, 1);
    EXPECT_EQ(e.colorid, 7);
    EXPECT_FLOAT_EQ(e.alpha, 1.0f);
    EXPECT_NE(static_cast<RenderBasic *>(render)->body_obj_list[1][4], 0u);
    dsUnloadBodyObj(1, 4);
    EXPECT_EQ(e.enabled, 0);
    // Joint slot 20 and floor slot 4 are out of range in the same way, though the file can be
    // read.
    EXPECT_EQ(dsLoadJointObjFile(0, 20, "thing.obj", 3, 1.0f, 0, 0, 0, 0), 1);
    EXPECT_EQ(dsLoadFloorObjFile(0, 4, "thing.obj"), 1);
}

// Four workers load four players' item models and textures while the main
// thread uploads; ThreadSanitizer runs this one too.
TEST_F(TextureTest, FourWorkersLoadWhileTheMainThreadDrains)
{
    for (int p = 0; p < 4; p++) {
        std::string nick = "tp" + std::to_string(p);
        // dsPreloadObj is given only a player and a slot, so the nick is what leads it to the
        // folder custom/tp0 to custom/tp3.
        n_strncpyz(get_player(p)->nick, nick.c_str(), sizeof get_player(p)->nick);
        std::string dir = "custom/" + nick + "/";
        file(dir + "head.obj", CUBE_OBJ);
        file(dir + "j_neck.obj", CUBE_OBJ);
        solid(dir + "head_obj.tga", 8, 8, 255, 0, 0, 255);
        solid(dir + "j_neck_obj.tga", 8, 8, 0, 255, 0, 255);
        solid(dir + "ground.tga", 8, 8, 0, 0, 255, 255);
        custom_t &c = get_player(p)->custom;
        c.objs[0].enabled = c.objs[0].textured = 1;
        c.obj_joints[0].enabled = c.obj_joints[0].textured = 1;
    }
    options[OPT_FIXEDFRAMERATE].value = 0;
    // Set to four before any thread starts; counting up from inside the workers could let the loop
    // below end before the first one ran.
    std::atomic<int> running{4};
    std::vector<std::thread> workers;
    for (int p = 0; p < 4; p++) {
        // Each player's leftover loads are dropped before that player's worker starts, so they
        // cannot remove anything the worker queues.
        dsClearPlayerObjLoader(p);
        clearPlayerTexturesQueue(p);
        // p is copied because the loop goes on changing it. running is shared by reference and
        // outlives the threads, which are joined in this function.
        workers.emplace_back([p, &running] {
            std::string dir = "custom/tp" + std::to_string(p);
            // Loading the same items three times makes new requests meet earlier ones that may be
            // queued, half drained or already uploaded.
            for (int round = 0; round < 3; round++) {
                dsPreloadObj(p, 0, OBJ_KIND_BODY);
                dsPreloadObj(p, 0, OBJ_KIND_JOINT);
                dsLoadGroundTexture(p, dir.c_str(), "ground");
                dsLoadBodyGradientAsync(p, 1, 3, 4);
            }
            running--;
        });
    }
    // The workers only read and queue; the GL uploads happen here, on the thread that holds the
    // context.
    while (running > 0)
        dsLoadAsyncGraphics();
    for (std::thread &t : workers)
        t.join();
    // A worker may queue its last item after the loop's final pass and before the count reaches
    // zero, so one more drain is needed once all have been joined.
    dsLoadAsyncGraphics();
    EXPECT_EQ(dsObjQueueSize(), 0);
    EXPECT_EQ(texture_queue_size(), 0);
    RenderBasic *rb = static_cast<RenderBasic *>(render);
    for (int p = 0; p < 4; p++) {
        EXPECT_NE(rb->body_obj_list[p][0], 0u) << p;
        EXPECT_NE(rb->joint_obj_list[p][0], 0u) << p;
        EXPECT_TRUE(body_obj_texture[p][0]->isLoaded()) << p;
        EXPECT_TRUE(ground_texture[p]->isLoaded()) << p;
        EXPECT_TRUE(body_textures[p][1]->isLoaded()) << p;
        // The first byte is the red of head_obj.tga, so the image that arrived is the right one
        // and not the green joint or blue ground texture.
        EXPECT_EQ(texels(body_obj_texture[p][0]->id, 8, 8)[0], 255) << p;
        EXPECT_EQ(get_player(p)->custom.objs[0].enabled, 1);
    }
    // A model that fails to parse switches its item off.
    file("custom/tp0/head.obj", "f 9 9 9\n");
    testing::internal::CaptureStderr();
    dsPreloadObj(0, 0, OBJ_KIND_BODY);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_player(0)->custom.objs[0].enabled, 0);
    EXPECT_EQ(get_player(0)->custom.objs[0].textured, 0);
}

} // namespace
