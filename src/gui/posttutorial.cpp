#include "gui/posttutorial.h"

#include "config.h"
#include "font.h"
#include "gui/kvbutton.h"
#include "gui/truetypefont.h"
#include "kv_console.h"
#include "options.h"
#include "sdl.h"
#include "string_util.h"

const char *const post_tutorial_page_keys[3] = {"communityforum", "communitybeginners",
                                                "communitychat"};

static const char *captions[3] = {"Join The Community!", "Beginner Sanctuary", "Kavoslam Discord"};

PostTutorial::PostTutorial(gcn::Container *parent_) : KVWindow(parent_)
{
    const int id = KV_FONTS ? KV_FONTS->slot[MEDIUM] : (int)MEDIUM;
    font = new TrueTypeFont(id);
    font->setColor(gcn::Color(0, 0, 0, 255));
    highlight_font = new TrueTypeFont(id);
    highlight_font->setColor(gcn::Color(209, 99, 99, 255));

    panel = new gcn::Window("");
    panel->setTitleBarHeight(1);
    panel->setMovable(false);
    panel->setBaseColor(gcn::Color(0, 0, 0, 0));
    int y = 0;
    for (int i = 0; i < 3; i++) {
        buttons[i] = new KVButton();
        buttons[i]->setCaption(captions[i]);
        buttons[i]->setHighLightCaption(captions[i]);
        buttons[i]->setFont(font);
        buttons[i]->setHighlightFont(highlight_font);
        buttons[i]->adjustSize();
        buttons[i]->setActionEventId(post_tutorial_page_keys[i]);
        buttons[i]->addActionListener(this);
        panel->add(buttons[i], 0, y);
        y += buttons[i]->getHeight();
    }
    panel->resizeToContent();
    // Centred in the panel's inside: the panel's own width holds its frame
    // padding, and the widest button then stuck out past the right edge.
    const int inside = panel->getChildrenArea().width;
    for (KVButton *b : buttons)
        b->setX((inside - b->getWidth()) / 2);
}

// The container may be gone already; a dying widget leaves its container
// by itself.
PostTutorial::~PostTutorial()
{
    for (KVButton *b : buttons)
        delete b;
    delete panel;
    delete font;
    delete highlight_font;
}

void PostTutorial::open()
{
    if (visible)
        return;
    attach(panel, (options[OPT_WIDTH].value - panel->getWidth()) / 2,
           options[OPT_HEIGHT].value / 2 + 100);
}

void PostTutorial::close()
{
    if (visible)
        detach(panel);
}

// Each page's address is a setting; with none set the button says so and
// opens nothing.
void PostTutorial::action(const gcn::ActionEvent &event)
{
    for (int i = 0; i < 3; i++) {
        if (event.getSource() != buttons[i])
            continue;
        char url[CONFIG_FIELD] = "";
        if (!config || config->getKey(post_tutorial_page_keys[i], url, sizeof url) != 0 ||
            !url[0]) {
            console_print(va("No address is set for %s", post_tutorial_page_keys[i]), 0);
            return;
        }
        LaunchWebPageIngame(url, nullptr);
    }
}

void PostTutorial::setFontsAlpha(float alpha)
{
    for (TrueTypeFont *f : {font, highlight_font}) {
        gcn::Color c = f->getColor();
        c.a = (int)(alpha * 255);
        f->setColor(c);
    }
}
