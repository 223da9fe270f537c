// The facade's loaders of the per-player, world and script texture and
// model slots, and the hand-over of models parsed on worker threads.
#pragma once

class TinyOBJ;
class Texture2;
struct custom_obj_t;
struct custom_comicfx_t;

// ---- player textures: 0 on success, 1 on failure
int dsLoadBodyTexture(int player, int body, const char *dir);
int dsUnloadBodyTexture(int player, int body);
int dsLoadBodyBumpmapTexture(int player, int body, const char *dir);
int dsUnloadBodyBumpmapTexture(int player, int body);
int dsLoadJointTexture(int player, int joint, const char *dir);
int dsUnloadJointTexture(int player, int joint);
int dsLoadJointBumpmapTexture(int player, int joint, const char *dir);
int dsUnloadJointBumpmapTexture(int player, int joint);
int dsLoadIcon(int player, const char *name, const char *dir);
int dsLoadClanIcon(int player, const char *name, const char *dir);
int dsLoadGroundTexture(int player, const char *dir, const char *name);
void dsUnloadGroundTexture(int player);
int dsLoadDQTexture(int player, const char *dir, const char *name);
void dsUnloadDQTexture(int player);
int dsLoadBooster(int player, float *colour1, float *colour2);
int dsLoadBodyGradient(int player, int body, float *colour1, float *colour2);
// A comic-effect picture of dir, or one its group shares: 0 when the slot
// has one, 1 when none could be had, which turns the entry's setting to
// text in colour 7. settings (67 entries) is the record to mark; null
// marks the player's own.
int dsLoadComicfxTexture(int player, int entry, const char *dir,
                         custom_comicfx_t *settings = nullptr);
int dsUnloadComicfxTexture(int player, int entry);

// ---- item models from a given file (console commands)
int dsLoadBodyObjFile(int player, int body_slot, const char *path, int colorid, int alpha,
                      int textured, int dynamic, int partless, int shading);
int dsLoadJointObjFile(int player, int joint, const char *path, int colorid, float alpha,
                       int textured, int dynamic, int partless, int shading);
int dsLoadFloorObjFile(int player, int floor, const char *path);
void dsUnloadBodyObj(int player, int slot);
void dsUnloadJointObj(int player, int slot);
void dsUnloadFloorObj(int player, int floor);
void dsUnloadBeltObj(int player);
void dsUnloadFlagObj(int player);
void dsUnloadUsergroupObj(int player);

// ---- asynchronous hand-over
enum { OBJ_KIND_BODY, OBJ_KIND_JOINT, OBJ_KIND_FLOOR, OBJ_KIND_BELT, OBJ_KIND_FLAG };

struct ObjData {
    TinyOBJ *model;
    char dir[256];
    char name[256];
    int player;
    int part;
    int kind;
    Texture2 *texture;
    Texture2 *bump;
    custom_obj_t *item;
};

// Worker: parses one item model of the player's folder and queues it.
void dsPreloadObj(int player, int part, int kind);
// The same from dir with the item entry as the job saw it; writes no item
// record. 0 when the model is queued, 1 when it failed (the caller clears
// the entry).
int dsPreloadObjFrom(int player, int part, int kind, const char *dir, const custom_obj_t &item);
void dsQueueLoaderObj(ObjData *job);
void dsClearPlayerObjLoader(int player);
// Main thread: hands queued models to the renderer, newest first.
void dsLoadObjsAsync();
void dsLoadBodyGradientAsync(int player, int body, int colour1, int colour2);
void dsLoadGradientsAsync();
// Drops every queued model, gradient and texture upload; the graphics stop
// and the slot objects the jobs point into go away.
void dsClearAsyncQueues();
// Queued model jobs (for the frame budget and tests).
int dsObjQueueSize();

// ---- world and script models: 0 loaded (or nothing to load), 1 failure
int dsLoadEnvobjModel(int object);
void dsUnloadEnvobjModel(int object);
int dsLoadWorldModel();
void dsUnloadLuaobjModel(int slot);
