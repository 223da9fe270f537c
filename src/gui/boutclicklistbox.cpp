/*
 * Paints the visible rows of a player list from the live game state and turns mouse presses on
 * them into script calls. bout_row_look gathers one row's text, colour and marks without drawing,
 * and draw paints what it returned. Both it and right_click split the row number the same way:
 * below num_bouts it is a bout, from there on a spectator counted from 0. With OPT_NEWMENU off, a
 * press goes to KVClickListBox and a release does nothing.
 */
#include "gui/boutclicklistbox.h"

#include <cstdio>

#include <guichan/graphics.hpp>
#include <guichan/listmodel.hpp>
#include <guichan/mouseevent.hpp>

#include "gui/coregui.h"
#include "gui/kvuiimage.h"
#include "gui/truetypefont.h"
#include "kv_draw.h"
#include "kv_spectator.h"
#include "lua_wrapper.h"
#include "options.h"
#include "render.h"
#include "sdl.h"
#include "struct.h"
#include "texture.h"

// An index out of range leaves *out untouched, while a later failure has already reset it to the
// defaults, so callers must go by the result.
bool bout_row_look(int i, BoutRowLook *out)
{
    const gamestate_t *gs = get_gamestate();
    if (i < 0 || i >= gs->num_bouts + gs->num_specs)
        return false;
    *out = BoutRowLook{"", -1, 1.0f, false, false, 0, 0};
    if (i < gs->num_bouts) {
        const bout_t *b = get_bout(i);
        if (!b)
            return false;
        // The first matching test wins, so their order is the ranking: achievements of 1032 (1024
        // + 8) give palette 115, not 23. The net_id and the queue places 1 and 0 count when none
        // of the bits tested before them is set.
        const int a = b->rank.achievements;
        if (a & 1024)
            out->palette = 115;
        else if (a & 8)
            out->palette = 23;
        else if (a & (2048 | 64 | 512))
            out->palette = 34;
        else if (a & 256)
            out->palette = 14;
        else if (a & 128)
            out->palette = 16;
        else if (b->net_id == gs->net_id)
            out->palette = 10;
        else if (i == 1)
            out->palette = 5;
        else if (i == 0)
            out->palette = 3;
        out->legend = (a & 128) != 0;
        out->flag = options[OPT_FLAG].value != 0;
        const int c = b->rank.country_index;
        // Cells run on across two atlases of 256: country 300 is cell 44 of atlas 1. A negative
        // index or an empty name takes the first cell of atlas 0.
        if (c < 0 || !b->name[0]) {
            out->atlas = 0;
            out->cell = 0;
        } else {
            out->atlas = c >= 256 ? 1 : 0;
            out->cell = c >= 256 ? c - 256 : c;
        }
        char buf[256];
        // The legend icon stands in for the achievement mark, so the text leaves the mark out when
        // the icon is shown.
        snprintf(buf, sizeof buf, (b->rank.flags & 1) ? "%s%s(MC)" : "%s%s",
                 out->legend ? "" : b->rank.achievement_mark, b->name);
        out->text = buf;
        return true;
    }
    const int s = i - gs->num_bouts;
    const Spectator *sp = get_spectator();
    if (!sp || s >= NUM_SPECTATORS)
        return false;
    const int *f = sp->flags[s];
    out->alpha = 0.8f;
    // Tested in the order 3, 5, 6, 4: a spectator with both 4 and 5 set gets 34.
    out->palette = f[3] ? 115 : f[5] ? 34 : f[6] ? 23 : f[4] ? 14 : 8;
    out->legend = f[2] != 0;
    const char *form = f[0] && f[1] ? "%s(MC,afk)" : f[0] ? "%s(MC)" : f[1] ? "%s(afk)" : "%s";
    char buf[256];
    snprintf(buf, sizeof buf, form, sp->names[s]);
    out->text = buf;
    return true;
}

BoutClickListBox::BoutClickListBox()
{
    legend = new KVUiImage("data/textures/multiplayer/legend.tga");
    voice = new KVUiImage("data/textures/voicechat.tga");
}

BoutClickListBox::~BoutClickListBox()
{
    delete legend;
    delete voice;
}

void BoutClickListBox::draw(gcn::Graphics *graphics)
{
    int first, end;
    if (!beginRows(graphics, first, end))
        return;
    const int rh = (int)getRowHeight();
    const int fh = font->getHeight();
    legend->setSize(fh, fh);
    voice->setSize(fh, fh);
    const float scale = dpiScale > 0 ? dpiScale : 1.0f;
    const int screen_w = options[OPT_WIDTH].value;
    const gcn::ClipRectangle &clip = graphics->getCurrentClipArea();
    for (int i = first; i < end; i++) {
        BoutRowLook look;
        // A row without data stays blank; the others keep their places, since y comes from i.
        if (!bout_row_look(i, &look))
            continue;
        // The two factors multiply: an unselected spectator is drawn at 0.7 * 0.8 = 0.56, a
        // selected one at 0.8.
        const float a = (i == mSelected ? 1.0f : 0.7f) * look.alpha;
        if (look.palette >= 0)
            font->setColori(look.palette, a);
        else
            font->setColorgi(cur_color_text, a);
        const int w = look.flag ? (int)(22 * scale) : 0;
        const int y = i * rh;
        if (look.flag && flag_atlas[look.atlas]) {
            const int col = look.cell % 16, row = look.cell / 16;
            // Drawn in screen coordinates, hence the clip offset; drawString below takes a y
            // relative to the list.
            flag_atlas[look.atlas]->draw2d_guichan((float)(screen_w - w), (float)(clip.yOffset + y),
                                                   16 * scale, 16 * scale, col / 16.0f,
                                                   1.0f - (row + 1) / 16.0f, 1.0f / 16.0f);
        }
        // Right-aligned, ending w + 6 pixels left of the screen's edge: the
        // font's right alignment measures x from that edge, not from the
        // list's left side (which put the names left of the list, cut).
        font->drawString(graphics, look.text, w + 6, y, gcn::Graphics::RIGHT);
        if (look.legend) {
            const int tw = font->getWidth(look.text);
            legend->draw(clip.xOffset + getWidth() - w - tw - legend->getWidth() - 6,
                         clip.yOffset + y - 2);
        }
    }
}

void BoutClickListBox::right_click(gcn::MouseEvent &event, bool down)
{
    const gamestate_t *gs = get_gamestate();
    const int rh = (int)getRowHeight();
    const int count = gs->num_bouts + gs->num_specs;
    // Another button, or a place below the rows, clears the selection and reaches no script.
    // Testing rh here also guards the division below.
    if (event.getButton() != gcn::MouseEvent::RIGHT || rh <= 0 || event.getY() > count * rh) {
        setSelected(-1);
        return;
    }
    setSelected(event.getY() / rh);
    const int row = getSelected();
    double_clicked = false;
    last_clicked = row;
    if (row < 0)
        return;
    DIRodAvoruvo *lw = get_lua_wrapper();
    if (!lw)
        return;
    if (row < gs->num_bouts) {
        if (down)
            lw->bout_mouse_down_callback(row);
        else
            lw->bout_mouse_up_callback(row);
    } else if (down) {
        // With 5 bouts in the list, row 7 reaches the scripts as spectator 2.
        lw->spec_mouse_down_callback(row - gs->num_bouts);
    } else {
        lw->spec_mouse_up_callback(row - gs->num_bouts);
    }
}

void BoutClickListBox::mousePressed(gcn::MouseEvent &event)
{
    if (options[OPT_NEWMENU].value)
        right_click(event, true);
    else
        KVClickListBox::mousePressed(event);
}

void BoutClickListBox::mouseReleased(gcn::MouseEvent &event)
{
    if (options[OPT_NEWMENU].value)
        right_click(event, false);
}
