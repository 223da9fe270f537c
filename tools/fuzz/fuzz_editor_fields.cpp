// The world editor's typed fields: any text typed into any field of the
// object, object-joint, rules, advanced, figure and score pages is taken
// or refused without a crash, an overflow or undefined behaviour, and the
// world the editor then builds from its working copy stands.
//
// The input is a list of typed values, one a line: the line's first byte
// chooses the field, the rest is the text typed into it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <guichan/event.hpp>
#include <guichan/widgets/tabbedarea.hpp>
#include <guichan/widgets/textfield.hpp>

#include "beatdown.h"
#include "dirfiles.h"
#include "fuzz_util.h"
#include "game.h"
#include "gui/coregui.h"
#include "gui/modmaker.h"
#include "kv_displays_gui.h"
#include "kv_game.h"
#include "kv_network.h"
#include "options.h"
#include "rules.h"
#include "struct.h"
#include "world.h"

namespace
{

// A small world of the editor's own: two objects and a hinge between them.
const char WORLD[] = "#!/usr/bin/kavoslam\n"
                     "env_obj 1\n shape box\n pos 1 0 0.5\n sides 0.5 0.5 0.5\n mass 1\n"
                     "env_obj 2\n shape sphere\n pos 1 1 0.5\n sides 0.3 0 0\n mass 0.5\n"
                     "env_obj_joint 1 1 2\n pos 1 0.5 0.5\n axis 0 0 1\n";

ModMaker *mm = nullptr;

// A field and where it is shown: the tab area made visible, the tab of
// the first area, the first area's page.
struct Field {
    gcn::TextField *field;
    int area;
    int tab;
};
std::vector<Field> fields;

void setup()
{
    if (mm)
        return;
    mkdir("data", 0777);
    mkdir("data/mod", 0777);
    mkdir("replay", 0777);
    FILE *f = fopen("data/mod/fields.kvm", "w");
    if (f) {
        fputs(WORLD, f);
        fclose(f);
    }
    options[OPT_WIDTH].value = 1280;
    options[OPT_HEIGHT].value = 720;
    options[OPT_NEWMENU].value = 0;
    // The file lists live as long as the program (the list of them is
    // emptied at exit, its entries are not freed).
    static DirFiles lists[9];
    for (DirFiles &l : lists)
        dirfiles.push_back(&l);
    get_gamestate()->replay_version = 13;
    init_world();
    init_game_rules(0, &cfg_game_rules);
    get_gamestate()->game_type = 0;
    get_gamestate()->replay_mode = 0;
    new_client_game();
    coregui = new CoreGui();
    mm = coregui->modmaker;
    fields.push_back({mm->getObjectField(), 0, MM_PAGE_OBJECTS});
    for (int i = 0; i < 19; i++)
        fields.push_back({mm->getObjParam(i), 0, MM_PAGE_OBJECTS});
    for (int i = 0; i < 10; i++)
        fields.push_back({mm->getJointParam(i), 0, MM_PAGE_JOINT_OBJECTS});
    for (int i = 0; i < 11; i++)
        fields.push_back({mm->getRuleField(i), 0, MM_PAGE_RULES});
    fields.push_back({mm->getAdvObjectField(), 0, MM_PAGE_ADV});
    for (int i = 0; i < 19; i++)
        fields.push_back({mm->getAdvField(i), 0, MM_PAGE_ADV});
    for (int i = 0; i < 17; i++)
        fields.push_back({mm->getBodyField(i), 1, 0});
    for (int i = 0; i < 8; i++)
        fields.push_back({mm->getBadvField(i), 1, 0});
    for (int i = 0; i < 17; i++)
        fields.push_back({mm->getJointField(i), 1, 0});
    for (int i = 0; i < 3; i++)
        fields.push_back({mm->getBodyScoreField(i), 2, 0});
    for (int i = 0; i < 4; i++)
        fields.push_back({mm->getJointScoreField(i), 2, 0});
}

// Types text into the field as a player does: the field gains the focus
// (and empties), takes the text and loses the focus again.
void type(const Field &f, const std::string &text)
{
    if (!f.field)
        return;
    for (int a = 0; a < 3; a++)
        mm->getTabbedArea(a)->setVisible(a == f.area);
    if (f.area == 0)
        mm->getTabbedArea(0)->setSelectedTab((unsigned)f.tab);
    mm->focusGained(gcn::Event(f.field));
    f.field->setText(text);
    mm->focusLost(gcn::Event(f.field));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setup();
    // Each input starts from the same world: the editor opens it again.
    if (mm->isVisible())
        mm->close();
    unlink("data/mod/modmaker.kvm");
    snprintf(cfg_game_rules.mod, sizeof cfg_game_rules.mod, "%s", "fields.kvm");
    open_display(35);
    std::string in = kvfuzz::text(data, size);
    size_t at = 0;
    int typed = 0;
    while (at < in.size() && typed < 16) {
        size_t end = in.find('\n', at);
        if (end == std::string::npos)
            end = in.size();
        if (end > at) {
            const Field &f = fields[(unsigned char)in[at] % fields.size()];
            type(f, in.substr(at + 1, end - at - 1));
            typed++;
        }
        at = end + 1;
    }
    // The live world the editor built from what was typed: a few frames
    // of it, as the per-frame step runs them.
    worldstate_t *ws = get_worldstate();
    hit_button_step(0);
    for (int i = 0; i < 5 && ws->turn_frame != 0 && !ws->game_over; i++) {
        check_unfreeze();
        check_freeze();
        if (ws->ghost_mode == 0)
            step_game(0);
    }
    return 0;
}
