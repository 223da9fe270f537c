// The drawing facade against a renderer that records what reaches it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "drawstuff.h"
#include "options.h"
#include "struct.h"
#include "texture.h"
#include "TinyOBJ.h"

namespace
{

// One renderer call. Scalars are widened to double so that floats, ints and bools compare in one
// vector. The ptrs entries are bare addresses: they are good for identity checks, but what they
// point to may be gone once the facade call has returned, so tests do not read through them.
struct Call {
    std::string op;
    std::vector<double> nums;
    std::vector<const void *> ptrs;
};

// Holds no GL resources; only the script-model slots get objects, so that
// the facade's slot checks have something to look at.
class RecordingRender : public Render
{
  public:
    // The base is built with NoResources(), then the three script-model arrays get an object in
    // each of slots 0 to 127. A new TinyOBJ counts as not loaded until a test writes its checksum,
    // so filling the slots does not by itself make any of them drawable.
    RecordingRender() : Render(NoResources())
    {
        for (int i = 0; i < 128; i++) {
            luaobj_model[i] = new TinyOBJ();
            luaobj_model_texture[i] = new Texture2();
            luaobj_model_bumpmap_texture[i] = new Texture2();
        }
    }
    // Frees what the constructor allocated but leaves the array entries as they were, so no slot
    // may be read after this runs. The fixture's TearDown() therefore calls ForgetRenderValues()
    // straight after the delete.
    ~RecordingRender() override
    {
        for (int i = 0; i < 128; i++) {
            delete luaobj_model[i];
            delete luaobj_model_texture[i];
            delete luaobj_model_bumpmap_texture[i];
        }
    }

    // Calls in the order they arrived. ops() and only() empty this list before they run something,
    // so a reference to an element holds only until the next of those calls.
    std::vector<Call> calls;

    // The vectors come in by value and are moved into the record, so overrides can pass brace
    // lists. Both default to empty: an override that leaves them out is checked by its name and by
    // how often it was called, not by its arguments.
    void rec(const char *op, std::vector<double> nums = {}, std::vector<const void *> ptrs = {})
    {
        calls.push_back({op, std::move(nums), std::move(ptrs)});
    }
    // Every float has an exact double value, so recorded floats can be compared with == as long as
    // the expected number is itself a float value.
    static std::vector<double> v(const float *p, int n) { return std::vector<double>(p, p + n); }

    void SetFov(float f) override { rec("SetFov", {f}); }
    void BeginFrame() override { rec("BeginFrame"); }
    void EndFrame() override { rec("EndFrame"); }
    // The vectors are kept as addresses here, unlike in Box(), which copies their contents. A test
    // that needs the numbers behind pos or R has to go through Box() or SphereHalf().
    void CappedCylinder(const float *pos, const float *lv, const float *av, const float *R,
                        float length, float radius, int type, Texture2 *t, Texture2 *b,
                        RENDEREFFECTS *e) override
    {
        rec("CappedCylinder", {length, radius, (double)type}, {pos, lv, av, R, t, b, e});
    }
    // Copies the contents, because the double overload of the facade has to pass converted floats
    // whose storage need not outlive the call. The 26 values lie in a fixed order: pos at 0, lv at
    // 3, av at 6, R at 9, sides at 21, type at 24 and gradient at 25. The test of double vectors
    // builds its expected list in the same order.
    void Box(const float *pos, const float *lv, const float *av, const float *R, const float *sides,
             int type, Texture2 *t, Texture2 *b, RENDEREFFECTS *e, bool gradient) override
    {
        std::vector<double> n = v(pos, 3);
        for (const float *a : {lv, av})
            n.insert(n.end(), a, a + 3);
        // R has three rows of four values, and the fourth of each row is recorded too. A
        // conversion that skipped the padding would shift or change these entries and be caught.
        n.insert(n.end(), R, R + 12);
        n.insert(n.end(), sides, sides + 3);
        n.push_back(type);
        n.push_back(gradient);
        rec("Box", n, {t, b, e});
    }
    void Sphere(const float *pos, const float *lv, const float *av, const float *R, float radius,
                int type, Texture2 *t, Texture2 *b, RENDEREFFECTS *e) override
    {
        rec("Sphere", {radius, (double)type}, {pos, lv, av, R, t, b, e});
    }
    void CappedCylinderOrtho(const float *, const float *, const float *, const float *, float,
                             float, int, Texture2 *, Texture2 *, RENDEREFFECTS *) override
    {
        rec("CappedCylinderOrtho");
    }
    void BoxOrtho(const float *, const float *, const float *, const float *, const float *, int,
                  Texture2 *, Texture2 *, RENDEREFFECTS *) override
    {
        rec("BoxOrtho");
    }
    // detail stands between the textures and the effects in the argument list, and it is the one
    // argument kept here.
    void SphereOrtho(const float *, const float *, const float *, const float *, float, int,
                     Texture2 *, Texture2 *, int detail, RENDEREFFECTS *) override
    {
        rec("SphereOrtho", {(double)detail});
    }
    void Line(const float *from, const float *to, float width) override
    {
        rec("Line", {width}, {from, to});
    }
    // Flattened like Box(), for the same reason: three values of pos, twelve of R, then radius,
    // type and joint, which makes 18.
    void SphereHalf(const float *pos, const float *R, float radius, int type, int joint, Texture2 *,
                    Texture2 *, RENDEREFFECTS *) override
    {
        std::vector<double> n = v(pos, 3);
        n.insert(n.end(), R, R + 12);
        n.insert(n.end(), {radius, (double)type, (double)joint});
        rec("SphereHalf", n);
    }
    void Square(float x, float y, float z, float ignored, float border, float size) override
    {
        rec("Square", {x, y, z, ignored, border, size});
    }
    // The texture is the second pointer, and the test of the ring without a texture reads it at
    // index 1.
    void Disk3d(const float *pos, float inner, float outer, int slices, int loops, float start,
                float sweep, int blend, Texture2 *t) override
    {
        rec("Disk3d", {inner, outer, (double)slices, (double)loops, start, sweep, (double)blend},
            {pos, t});
    }
    void BloodImpact(const float *pos, const float *vel, float size, float *colour,
                     float *rands) override
    {
        rec("BloodImpact", {size}, {pos, vel, colour, rands});
    }
    void GetBloodRand(float *out) override { rec("GetBloodRand", {}, {out}); }
    void BlobD(const double *pos, const double *vel, float radius, int flag) override
    {
        rec("BlobD", {radius, (double)flag}, {pos, vel});
    }
    void PrepareBloodDrawing() override { rec("PrepareBloodDrawing"); }
    void UnprepareBloodDrawing() override { rec("UnprepareBloodDrawing"); }
    void Disk(float x, float y, float inner, float outer, int slices, int loops, float start,
              float sweep, int blend) override
    {
        rec("Disk",
            {x, y, inner, outer, (double)slices, (double)loops, start, sweep, (double)blend});
    }
    void InitSky() override { rec("InitSky"); }
    void ClearBloodStains() override { rec("ClearBloodStains"); }
    void EnterBlob() override { rec("EnterBlob"); }
    void Quad(float x, float y, float z, float size) override { rec("Quad", {x, y, z, size}); }
    void SetTransform(const float *pos, const float *R) override
    {
        rec("SetTransform", {}, {pos, R});
    }
    void SetMaterialColor(float r, float g, float b, float a) override
    {
        rec("SetMaterialColor", {r, g, b, a});
    }
    void Tri(float *a, float *b, float *c) override { rec("Tri", {}, {a, b, c}); }
    void SetBackgroundColor(float r, float g, float b) override
    {
        rec("SetBackgroundColor", {r, g, b});
    }
    void EnterViewport(float *xy, float *size, float *target) override
    {
        rec("EnterViewport", {}, {xy, size, target});
    }
    void EnterOrtho() override { rec("EnterOrtho"); }
    void ExitOrtho() override { rec("ExitOrtho"); }
    void Square2D(float x1, float y1, float x2, float y2) override
    {
        rec("Square2D", {x1, y1, x2, y2});
    }
    void FilledSquare2D(float x1, float y1, float x2, float y2) override
    {
        rec("FilledSquare2D", {x1, y1, x2, y2});
    }
    void Line2D(float x1, float y1, float x2, float y2, float width) override
    {
        rec("Line2D", {x1, y1, x2, y2, width});
    }
    void SetHighlightColor(float r, float g, float b) override
    {
        rec("SetHighlightColor", {r, g, b});
    }
    void SetColor(float r, float g, float b) override { rec("SetColor", {r, g, b}); }
    void SetColorAlpha(float r, float g, float b, float a) override
    {
        rec("SetColorAlpha", {r, g, b, a});
    }
    void SetColorKeepAlpha(float r, float g, float b) override
    {
        rec("SetColorKeepAlpha", {r, g, b});
    }
    void ScreenCoords(float x, float y, float z, double *out) override
    {
        rec("ScreenCoords", {x, y, z}, {out});
    }
    void WorldCoords(float x, float y, double *n, double *f) override
    {
        rec("WorldCoords", {x, y}, {n, f});
    }
    // Of the root vector only x is kept, and the matrix is not recorded at all, so a change in
    // either of those two would not show in the record.
    void Hair(HairPoint *points, custom_hair_t *hair, int colour, float alpha, int player,
              VECTOR root, MATRIX, int stride, int count, bool shadow) override
    {
        rec("Hair",
            {(double)colour, alpha, (double)player, root.x, (double)stride, (double)count,
             (double)shadow},
            {points, hair});
    }
    void ClearStainVertex() override { rec("ClearStainVertex"); }
    void DrawBodyObj(int player, int body, const float *pos, const float *R, const float *scale,
                     Texture2 *t, Texture2 *b, bool ghost, bool shadow) override
    {
        rec("DrawBodyObj", {(double)player, (double)body, (double)ghost, (double)shadow},
            {pos, R, scale, t, b});
    }
    void DrawFloorObj(int player, int slot, const float *, const float *, const float *, Texture2 *,
                      Texture2 *, bool shadow) override
    {
        rec("DrawFloorObj", {(double)player, (double)slot, (double)shadow});
    }
    void DrawJointObj(int player, int joint, const float *, const float *, const float *,
                      Texture2 *, Texture2 *, bool ghost, bool shadow) override
    {
        rec("DrawJointObj", {(double)player, (double)joint, (double)ghost, (double)shadow});
    }
    void DrawBeltObj(int player, const float *, const float *, const float *, Texture2 *,
                     Texture2 *, bool) override
    {
        rec("DrawBeltObj", {(double)player});
    }
    void LoadBeltObj(int player, TinyOBJ *, int row, float row_height, bool) override
    {
        rec("LoadBeltObj", {(double)player, (double)row, row_height});
    }
    void DrawFlagObj(int player, const float *, const float *, const float *, Texture2 *,
                     Texture2 *, bool) override
    {
        rec("DrawFlagObj", {(double)player});
    }
    void DrawUsergroupObj(int player, const float *, const float *, const float *, Texture2 *,
                          Texture2 *, bool) override
    {
        rec("DrawUsergroupObj", {(double)player});
    }
    void CappedCylinderEnvModel(int index, const float *, const float *, const float *,
                                const float *, float, float, int, Texture2 *, Texture2 *,
                                bool) override
    {
        rec("CappedCylinderEnvModel", {(double)index});
    }
    void BoxEnvModel(int index, const float *, const float *, const float *, const float *,
                     const float *, int, Texture2 *, Texture2 *, bool) override
    {
        rec("BoxEnvModel", {(double)index});
    }
    void SphereEnvModel(int index, const float *, const float *, const float *, const float *,
                        float, int, Texture2 *, Texture2 *, bool) override
    {
        rec("SphereEnvModel", {(double)index});
    }
    void DrawWorldModel(Texture2 *t, bool shadow) override
    {
        rec("DrawWorldModel", {(double)shadow}, {t});
    }
    // The facade call names a slot and passes no textures, so t and b show what it looked up for
    // that slot. They are pointers 0 and 1, which the slot test compares with the slot's own
    // texture objects.
    void BoxLuaModel(int index, const float *, const float *, const float *, const float *,
                     const float *, int type, Texture2 *t, Texture2 *b, bool flag,
                     RENDEREFFECTS *e) override
    {
        rec("BoxLuaModel", {(double)index, (double)type, (double)flag}, {t, b, e});
    }
    void BoxLuaModelOrtho(int index, const float *, const float *, const float *, const float *,
                          const float *, int, Texture2 *t, Texture2 *b, bool,
                          RENDEREFFECTS *) override
    {
        rec("BoxLuaModelOrtho", {(double)index}, {t, b});
    }
    // The texture arrives by reference, and its address is stored so that a test can tell which
    // texture object was drawn.
    void draw3d(const Texture2 &t, float x, float y, float z, float scale, bool multiply) override
    {
        rec("draw3d", {x, y, z, scale, (double)multiply}, {&t});
    }
    void CappedCylinderEnv(const float *, const float *, const float *, const float *, float, float,
                           int, Texture2 *, Texture2 *, bool flag, RENDEREFFECTS *) override
    {
        rec("CappedCylinderEnv", {(double)flag});
    }
    void BoxEnv(const float *, const float *, const float *, const float *, const float *, int,
                Texture2 *, Texture2 *, bool flag, RENDEREFFECTS *) override
    {
        rec("BoxEnv", {(double)flag});
    }
    void SphereEnv(const float *, const float *, const float *, const float *, float, int,
                   Texture2 *, Texture2 *, bool flag, RENDEREFFECTS *) override
    {
        rec("SphereEnv", {(double)flag});
    }
    void PrimitiveObjDump() override { rec("PrimitiveObjDump"); }
};

// Puts a fresh recorder behind the global render pointer for each test. A test makes facade calls
// through ops() or only() and then looks at what was recorded, so no GL context is needed.
class FacadeTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The order matters: the recorder must exist with its slots filled, and render must point
        // to it, before ValuesFromRender() reads from it.
        rr = new RecordingRender();
        render = rr;
        ValuesFromRender();
    }
    void TearDown() override
    {
        // The global pointer is cleared before the object goes, so it does not point to freed
        // memory. ForgetRenderValues() comes last and drops what ValuesFromRender() took over in
        // SetUp().
        render = nullptr;
        delete rr;
        ForgetRenderValues();
    }
    // The operations reached by one facade call.
    std::vector<std::string> ops(const std::function<void()> &call)
    {
        // Emptied first so that the result holds nothing from earlier calls. An empty result means
        // the facade stopped the call before it reached the renderer, which is how the slot and
        // texture tests recognise a refusal.
        rr->calls.clear();
        call();
        std::vector<std::string> out;
        for (const Call &c : rr->calls)
            out.push_back(c.op);
        return out;
    }
    // Runs one facade call that must reach the renderer exactly once, and gives back its record.
    // The reference points into rr->calls, so read it before the next ops() or only(), which
    // clears that list.
    const Call &only(const std::function<void()> &call)
    {
        rr->calls.clear();
        call();
        EXPECT_EQ(rr->calls.size(), 1u);
        return rr->calls.back();
    }
    // The same object as render, kept under its own type so that tests can get at calls. The
    // fixture owns it.
    RecordingRender *rr = nullptr;
};

// Runs each facade function alone and compares the whole list of operations with a list of one. A
// call that goes missing, is doubled or reaches a different operation fails under the facade name
// of its row.
TEST_F(FacadeTest, EveryDrawingOperationReachesItsRendererOperation)
{
    // The lambdas in the table capture these by reference and run later in the loop, so the arrays
    // must live in the test's own scope. The float and double sets also choose the overload: f3
    // and f12 select the float versions, d3 and d12 the double ones.
    float f3[3] = {1, 2, 3}, f12[12] = {0}, out_f[16] = {0};
    double d3[3] = {1, 2, 3}, d12[12] = {0}, out_d[3] = {0}, out_d2[3] = {0};
    VECTOR root = {0, 0, 0};
    MATRIX m = {{0}};
    // The two script-model rows draw from slot 2, and a slot with an empty checksum draws nothing.
    // One character is enough to make it count as loaded.
    luaobj_model[2]->checksum[0] = 'a';

    // The facade text is only a label for failure messages, which is why it can tell overloads
    // apart, as in "dsDrawBoxD float" and "dsDrawBoxD".
    struct Row {
        const char *facade;
        std::function<void()> call;
        const char *op;
    };
    // Names do not always match across the facade: setColor reaches SetMaterialColor while
    // dsSetColor reaches SetColor, and dsDrawLineD reaches Line. A new drawing function needs its
    // own row here, because nothing finds it automatically.
    const Row rows[] = {
        {"setColor", [] { setColor(1, 1, 1, 1); }, "SetMaterialColor"},
        {"dsSetTransform", [&] { dsSetTransform(f3, f12); }, "SetTransform"},
        {"dsSetColor", [] { dsSetColor(1, 0, 0); }, "SetColor"},
        {"dsSetColorAlpha", [] { dsSetColorAlpha(1, 0, 0, 0.5f); }, "SetColorAlpha"},
        {"dsSetColorKeepAlpha", [] { dsSetColorKeepAlpha(1, 0, 0); }, "SetColorKeepAlpha"},
        {"dsSetHighlightColor", [] { dsSetHighlightColor(1, 0, 0); }, "SetHighlightColor"},
        {"dsSetBackgroundColor", [&] { dsSetBackgroundColor(f3); }, "SetBackgroundColor"},
        {"dsSetFov", [] { dsSetFov(70); }, "SetFov"},
        {"dsEnterViewport", [&] { dsEnterViewport(f3, f3, f3); }, "EnterViewport"},
        {"dsEnterOrtho", [] { dsEnterOrtho(); }, "EnterOrtho"},
        {"dsExitOrtho", [] { dsExitOrtho(); }, "ExitOrtho"},
        {"dsScreenCoords", [&] { dsScreenCoords(1, 2, 3, out_d); }, "ScreenCoords"},
        {"dsWorldCoords", [&] { dsWorldCoords(1, 2, out_d, out_d2); }, "WorldCoords"},
        {"dsInitSky", [] { dsInitSky(); }, "InitSky"},
        {"dsClearBloodStains", [] { dsClearBloodStains(); }, "ClearBloodStains"},
        {"dsClearStainVertex", [] { dsClearStainVertex(); }, "ClearStainVertex"},
        {"dsBloodImpactD", [&] { dsBloodImpactD(f3, f3, 1, out_f, out_f); }, "BloodImpact"},
        {"dsGetBloodRands", [&] { dsGetBloodRands(out_f); }, "GetBloodRand"},
        {"dsPrepareBloodDrawing", [] { dsPrepareBloodDrawing(); }, "PrepareBloodDrawing"},
        {"dsUnPrepareBloodDrawing", [] { dsUnPrepareBloodDrawing(); }, "UnprepareBloodDrawing"},
        {"dsEnterBlob", [] { dsEnterBlob(); }, "EnterBlob"},
        {"dsDrawBlobD", [&] { dsDrawBlobD(d3, d3, 1, 0); }, "BlobD"},
        {"dsDrawQuad", [] { dsDrawQuad(1, 2, 3, 4); }, "Quad"},
        {"dsDrawSquare", [] { dsDrawSquare(1, 2, 3, 4, 5, 6); }, "Square"},
        {"dsDrawDisk", [] { dsDrawDisk(1, 2, 3, 4, 5, 6, 7, 8, 9); }, "Disk"},
        {"dsDrawDisk3d", [&] { dsDrawDisk3d(f3, 1, 2, 3, 4, 5, 6, 7); }, "Disk3d"},
        {"dsDrawDisk3d+texture", [&] { dsDrawDisk3d(f3, 1, 2, 3, 4, 5, 6, 7, nullptr); }, "Disk3d"},
        {"dsDrawTri", [&] { dsDrawTri(f3, f3, f3); }, "Tri"},
        {"dsDrawLineD", [&] { dsDrawLineD(f3, f3, 2); }, "Line"},
        {"dsDrawSquare2D", [] { dsDrawSquare2D(1, 2, 3, 4); }, "Square2D"},
        {"dsDrawFilledSquare2D", [] { dsDrawFilledSquare2D(1, 2, 3, 4); }, "FilledSquare2D"},
        {"dsDrawLine2D", [] { dsDrawLine2D(1, 2, 3, 4, 5); }, "Line2D"},
        {"dsDrawBoxD float",
         [&] { dsDrawBoxD(f3, f3, f3, f12, f3, 0, nullptr, nullptr, nullptr, false); }, "Box"},
        {"dsDrawCappedCylinderD float",
         [&] { dsDrawCappedCylinderD(f3, f3, f3, f12, 1, 1, 0, nullptr, nullptr, nullptr); },
         "CappedCylinder"},
        {"dsDrawSphereD float",
         [&] { dsDrawSphereD(f3, f3, f3, f12, 1, 0, nullptr, nullptr, nullptr); }, "Sphere"},
        {"dsDrawBoxD",
         [&] { dsDrawBoxD(d3, d3, d3, d12, d3, 0, nullptr, nullptr, nullptr, false); }, "Box"},
        {"dsDrawCappedCylinderD",
         [&] { dsDrawCappedCylinderD(d3, d3, d3, d12, 1, 1, 0, nullptr, nullptr, nullptr); },
         "CappedCylinder"},
        {"dsDrawSphereD", [&] { dsDrawSphereD(d3, d3, d3, d12, 1, 0, nullptr, nullptr, nullptr); },
         "Sphere"},
        {"dsDrawBoxDOrtho",
         [&] { dsDrawBoxDOrtho(d3, d3, d3, d12, d3, 0, nullptr, nullptr, nullptr); }, "BoxOrtho"},
        {"dsDrawCappedCylinderDOrtho",
         [&] { dsDrawCappedCylinderDOrtho(d3, d3, d3, d12, 1, 1, 0, nullptr, nullptr, nullptr); },
         "CappedCylinderOrtho"},
        {"dsDrawSphereDOrtho",
         [&] { dsDrawSphereDOrtho(d3, d3, d3, d12, 1, 0, nullptr, nullptr, 2, nullptr); },
         "SphereOrtho"},
        {"dsDrawSphereHalfD",
         [&] { dsDrawSphereHalfD(d3, d12, 1, 0, 2, nullptr, nullptr, nullptr); }, "SphereHalf"},
        {"dsDrawBoxEnvD",
         [&] { dsDrawBoxEnvD(d3, d3, d3, d12, d3, 0, nullptr, nullptr, true, nullptr); }, "BoxEnv"},
        {"dsDrawCappedCylinderEnvD",
         [&] {
             dsDrawCappedCylinderEnvD(d3, d3, d3, d12, 1, 1, 0, nullptr, nullptr, true, nullptr);
         },
         "CappedCylinderEnv"},
        {"dsDrawSphereEnvD",
         [&] { dsDrawSphereEnvD(d3, d3, d3, d12, 1, 0, nullptr, nullptr, true, nullptr); },
         "SphereEnv"},
        {"dsDrawBoxEnvModelD",
         [&] { dsDrawBoxEnvModelD(3, d3, d3, d3, d12, d3, 0, nullptr, nullptr, false); },
         "BoxEnvModel"},
        {"dsDrawCappedCylinderEnvModelD",
         [&] {
             dsDrawCappedCylinderEnvModelD(3, d3, d3, d3, d12, 1, 1, 0, nullptr, nullptr, false);
         },
         "CappedCylinderEnvModel"},
        {"dsDrawSphereEnvModelD",
         [&] { dsDrawSphereEnvModelD(3, d3, d3, d3, d12, 1, 0, nullptr, nullptr, false); },
         "SphereEnvModel"},
        {"dsDrawBoxLuaModelD",
         [&] { dsDrawBoxLuaModelD(2, d3, d3, d3, d12, d3, 0, false, nullptr); }, "BoxLuaModel"},
        {"dsDrawBoxLuaModelDOrtho",
         [&] { dsDrawBoxLuaModelDOrtho(2, d3, d3, d3, d12, d3, 0, false, nullptr); },
         "BoxLuaModelOrtho"},
        {"dsDrawHair", [&] { dsDrawHair(nullptr, nullptr, 0, 1, 0, root, m, 10, 2, true); },
         "Hair"},
        {"dsDrawBodyObj", [&] { dsDrawBodyObj(1, 3, f3, f12, f3, nullptr, nullptr, true, false); },
         "DrawBodyObj"},
        {"dsDrawJointObj",
         [&] { dsDrawJointObj(1, 3, f3, f12, f3, nullptr, nullptr, true, false); }, "DrawJointObj"},
        {"dsDrawFloorObj", [&] { dsDrawFloorObj(1, 2, f3, f12, f3, nullptr, nullptr, true); },
         "DrawFloorObj"},
        {"dsDrawBeltObj", [&] { dsDrawBeltObj(1, f3, f12, f3, nullptr, nullptr, true); },
         "DrawBeltObj"},
        {"dsDrawFlagObj", [&] { dsDrawFlagObj(1, f3, f12, f3, nullptr, nullptr, true); },
         "DrawFlagObj"},
        {"dsDrawUsergroupObj", [&] { dsDrawUsergroupObj(1, f3, f12, f3, nullptr, nullptr, true); },
         "DrawUsergroupObj"},
        {"dsDrawWorldModel", [] { dsDrawWorldModel(nullptr, true); }, "DrawWorldModel"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ops(row.call), std::vector<std::string>{row.op}) << row.facade;
}

TEST_F(FacadeTest, ArgumentsPassUnchangedAndInOrder)
{
    // Nine different values, so a swap of any two arguments changes the list.
    const Call &disk = only([] { dsDrawDisk(1, 2, 3, 4, 5, 6, 7, 8, 9); });
    EXPECT_EQ(disk.nums, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    float from[3] = {1, 2, 3}, to[3] = {4, 5, 6};
    const Call &line = only([&] { dsDrawLineD(from, to, 2.5f); });
    EXPECT_EQ(line.nums, std::vector<double>{2.5});
    // The addresses must be the caller's own arrays: the float version passes them on without a
    // copy.
    EXPECT_EQ(line.ptrs, (std::vector<const void *>{from, to}));

    const float rgb[3] = {0.25f, 0.5f, 0.75f};
    // One array of three floats becomes three separate arguments. Quarters are exact in binary, so
    // == holds between the float and double forms.
    EXPECT_EQ(only([&] { dsSetBackgroundColor(rgb); }).nums,
              (std::vector<double>{0.25, 0.5, 0.75}));

    // Without a texture argument the ring gets none.
    float pos[3] = {0, 0, 0};
    const Call &ring = only([&] { dsDrawDisk3d(pos, 1, 2, 32, 1, 0, 360, 1); });
    EXPECT_EQ(ring.ptrs[1], nullptr);
}

TEST_F(FacadeTest, DoubleVectorsReachTheRendererAsFloatsInTheirOrder)
{
    // These values and the whole numbers in R are exact as floats. Only sides, with 0.1, 0.2 and
    // 0.3, loses precision on the way, so sides alone needs a cast in the expected list.
    double pos[3] = {0.5, -1.25, 2}, lv[3] = {3, 4, 5}, av[3] = {6, 7, 8};
    double R[12], sides[3] = {0.1, 0.2, 0.3};
    for (int i = 0; i < 12; i++)
        R[i] = 10 + i; // the fourth value of each row included
    const Call &box =
        only([&] { dsDrawBoxD(pos, lv, av, R, sides, 2, nullptr, nullptr, nullptr, true); });
    std::vector<double> want;
    for (const double *a : {pos, lv, av})
        want.insert(want.end(), a, a + 3);
    want.insert(want.end(), R, R + 12);
    // The facade narrows 0.1 to float before the recorder widens it again, so the expected value
    // must take the same trip. Comparing with the double 0.1 would fail.
    for (double s : sides)
        want.push_back((float)s);
    // The type 2, then the gradient flag true, which is recorded as 1.
    want.push_back(2);
    want.push_back(1);
    // Stops the test if the lengths differ, since the loop below indexes both vectors with the
    // same i.
    ASSERT_EQ(box.nums.size(), want.size());
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(box.nums[i], want[i]) << "value " << i;

    // box must not be used from here on, because only() clears the list it points into.
    const Call &half =
        only([&] { dsDrawSphereHalfD(pos, R, 0.5f, 1, 3, nullptr, nullptr, nullptr); });
    std::vector<double> want_half(pos, pos + 3);
    want_half.insert(want_half.end(), R, R + 12);
    want_half.insert(want_half.end(), {0.5, 1, 3});
    EXPECT_EQ(half.nums, want_half);
}

// Takes slot 7 from never loaded to loaded and back to unloaded, and tries indexes outside the
// array. The checksum decides whether a slot may draw: the model object is there in all three
// states.
TEST_F(FacadeTest, ScriptModelsDrawOnlyFromLoadedSlotsInRange)
{
    double d3[3] = {0, 0, 0}, R[12] = {0};
    auto draw = [&](int slot) {
        return ops([&] { dsDrawBoxLuaModelD(slot, d3, d3, d3, R, d3, 0, true, nullptr); });
    };
    const std::vector<std::string> none;
    EXPECT_EQ(draw(7), none) << "never loaded";
    // -1 and 128 are the nearest indexes on either side of the valid range 0 to 127. They must be
    // turned away before the array is read.
    EXPECT_EQ(draw(-1), none);
    EXPECT_EQ(draw(128), none);
    EXPECT_EQ(ops([&] { dsDrawBoxLuaModelDOrtho(200, d3, d3, d3, R, d3, 0, true, nullptr); }),
              none);

    // 32 characters and the terminator, a checksum of full length. From here the slot counts as
    // loaded although its model has no shapes.
    strcpy(luaobj_model[7]->checksum, "0123456789abcdef0123456789abcdef");
    const Call &c = only([&] { dsDrawBoxLuaModelD(7, d3, d3, d3, R, d3, 0, true, nullptr); });
    EXPECT_EQ(c.ptrs[0], luaobj_model_texture[7]);
    EXPECT_EQ(c.ptrs[1], luaobj_model_bumpmap_texture[7]);

    // Emptying the checksum alone is enough to stop the slot from drawing. The model and its
    // textures stay allocated.
    luaobj_model[7]->ClearChecksum();
    EXPECT_EQ(draw(7), none) << "unloaded";
}

// A row of the shared texture table can hold no texture, so the image functions must look before
// they use it. The test fills row 4, draws from it, empties it again and then expects silence.
TEST_F(FacadeTest, SharedTextureRowsAreCheckedBeforeUse)
{
    Texture2 indicator;
    // The table points to an object on this test's stack, so the entry has to be cleared before
    // the function returns.
    textures[4].texture = &indicator;
    const Call &c = only([] { dsDrawImage3d(4, 1, 2, 3, true); });
    // The call gives an id, a position and a flag. The fourth recorded value, the scale 1.0, is
    // added by the facade, and the last is the flag as 1.
    EXPECT_EQ(c.nums, (std::vector<double>{1, 2, 3, 1.0, 1}));
    EXPECT_EQ(c.ptrs[0], &indicator);
    textures[4].texture = nullptr;

    const std::vector<std::string> none;
    for (int id : {-1, 4, 9, 10}) {
        EXPECT_EQ(ops([&] { dsDrawImage3d(id, 0, 0, 0, false); }), none) << id;
        // Nothing is compared for these two. They are here to show that an id outside the table or
        // a row without a texture lets them return normally.
        dsDrawGuichanImage2d(id, 0, 0);
        dsDrawScaledImage2d(id, 0, 0, 1);
    }
}

// Prepares a named slot whose files do not exist and an unnamed slot with leftover shapes. After
// the reload both must be empty, while the name in slot 5 survives.
TEST_F(FacadeTest, ReloadEmptiesScriptSlotsWhoseModelCannotComeBack)
{
    luaobj_name[5] = "data/script/gone";
    // Makes slot 5 look fully loaded, with a checksum, shapes and both textures, so that each
    // check after the reload sees a real change.
    strcpy(luaobj_model[5]->checksum, "0123456789abcdef0123456789abcdef");
    luaobj_model[5]->shapes.resize(2);
    luaobj_model_texture[5]->loaded = true;
    luaobj_model_bumpmap_texture[5]->loaded = true;
    luaobj_model[6]->shapes.resize(1);

    dsReloadLuaObj();

    EXPECT_EQ(luaobj_model[5]->checksum[0], 0);
    EXPECT_TRUE(luaobj_model[5]->shapes.empty());
    EXPECT_FALSE(luaobj_model_texture[5]->isLoaded());
    EXPECT_FALSE(luaobj_model_bumpmap_texture[5]->isLoaded());
    EXPECT_EQ(luaobj_name[5], "data/script/gone") << "kept for the next restart";
    EXPECT_TRUE(luaobj_model[6]->shapes.empty()) << "an unnamed slot is emptied too";
    // The name is the one thing the reload keeps, so the test removes it by hand to leave the
    // table as it was for later tests.
    luaobj_name[5].clear();
}

// The step callback and what it sees of the frame.
static std::vector<bool> steps_skipping;
// A plain function cannot capture anything, so it leaves its result in the vector above. The
// length of that vector is the number of steps taken, and each entry is the skip flag as the step
// saw it.
static void record_step(int)
{
    steps_skipping.push_back(dsFrameSkip());
}

// Runs one frame at three frame rates. The callback draws nothing, so the recorded operations are
// just the start and end of the frame, and the number of steps is read from steps_skipping.
TEST_F(FacadeTest, FrameBracketsTheStepAndStepsTwiceAtThirtyFps)
{
    dsFunctions fns = {};
    fns.step = record_step;
    int saved = options[OPT_FRAMERATE].value;
    // A recognisable value: GetPrevTimex() must return the same 17 after the frames.
    get_worldstate()->match_frame = 17;

    struct Case {
        int framerate;
        std::vector<bool> steps;
    };
    // At 30 the callback runs twice in one frame, first with the skip flag off and then with it
    // on. At 60 and 75 it runs once with the flag off.
    for (const Case &c : {Case{60, {false}}, Case{30, {false, true}}, Case{75, {false}}}) {
        options[OPT_FRAMERATE].value = c.framerate;
        steps_skipping.clear();
        EXPECT_EQ(ops([&] { dsDrawFrame(1, 1, &fns, 0); }),
                  (std::vector<std::string>{"BeginFrame", "EndFrame"}))
            << c.framerate;
        EXPECT_EQ(steps_skipping, c.steps) << c.framerate;
        // The flag has to be down again after the frame, or code that runs between frames would
        // still see it from the second step.
        EXPECT_FALSE(dsFrameSkip());
    }
    EXPECT_EQ(rr->GetPrevTimex(), 17);

    options[OPT_FRAMERATE].value = saved;
    get_worldstate()->match_frame = 0;
}

} // namespace

// A belt model shows the band of its wearer's belt: the item record's belt
// value is the player's Qi, and the texture holds the 21 belts as bands.
TEST_F(FacadeTest, BeltModelTakesTheBandOfThePlayersQi)
{
    // The belt value is changed on the real player record, because the job carries only a player
    // number.
    player_t *pl = get_player(1);
    const int saved_belt = pl->custom.belt;
    // Rows count down as Qi goes up: 0 gives the last of the 21 bands, number 20, and 15000 gives
    // number 4. A row of -1 says that no band is chosen.
    struct Case {
        int qi, shading, row;
    } cases[] = {
        {0, 0, 20},     // White
        {120, 0, 17},   // Green
        {15000, 0, 4},  // Master
        {15000, 1, -1}, // shaded: the file's own coordinates
    };
    for (const Case &k : cases) {
        pl->custom.belt = k.qi;
        custom_obj_t item{};
        item.enabled = 1;
        item.shading = k.shading;
        Texture2 texture;
        // 210 pixels over 21 bands makes each band 10 high, so the expected band height is 10 /
        // 210, about 0.0476 of the texture.
        texture.height = 210;
        TinyOBJ model;
        // The job is on the heap and is not freed here after queueing. The model, texture and item
        // it points to live on the stack of this iteration, so the load must be finished before
        // the iteration ends.
        ObjData *job = new ObjData{};
        job->model = &model;
        job->player = 1;
        job->kind = OBJ_KIND_BELT;
        job->texture = &texture;
        job->item = &item;
        rr->calls.clear();
        // Queueing and loading are separate steps, and the record is read right after the second.
        // The list is cleared before both, so a call made by either would be counted.
        dsQueueLoaderObj(job);
        dsLoadObjsAsync();
        ASSERT_EQ(rr->calls.size(), 1u) << k.qi;
        EXPECT_EQ(rr->calls[0].op, "LoadBeltObj");
        EXPECT_EQ(rr->calls[0].nums[1], k.row) << k.qi;
        // A shaded item uses the coordinates of its own file, so the band height means nothing
        // there and is not compared.
        if (k.row >= 0) {
            EXPECT_FLOAT_EQ((float)rr->calls[0].nums[2], 10.0f / 210.0f);
        }
    }
    pl->custom.belt = saved_belt;
}
