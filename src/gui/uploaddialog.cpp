/*
 * Runs a modal upload dialog from layout to the start of the post. The texts and data are set
 * first, then open sizes the panel around them, and commit has the subclass's post() start the
 * transfer on the shared web client. upload_state is -1 for nothing, 2 once a post has started,
 * and 0 or 1 when an answer is stored through SetUploadState. That state and the client are used
 * under download_mutex, because the download side works with them too.
 */
#include "gui/uploaddialog.h"

#include <cstdio>
#include <mutex>

#include "OVCurl.h"
#include "downloader.h"
#include "font.h"
#include "gui/kvtextbox.h"
#include "gui/truetypefont.h"
#include "kv_chat.h"
#include "kv_displays_gui.h"
#include "kv_localize.h"
#include "options.h"

UploadDialog::UploadDialog(gcn::Container *top, CloseDisplay close_display)
    : KVDialog(top, close_display), has_data{false, false, false, false}, upload_state(-1), error_code(0)
{
    const gcn::Color white(255, 255, 255, 255), red(172, 0, 0, 255);
    small_font = new TrueTypeFont(KV_FONTS ? KV_FONTS->slot[SMALL] : SMALL);
    small_font->setColor(white);
    medium_font = new TrueTypeFont(KV_FONTS ? KV_FONTS->slot[MEDIUM] : MEDIUM);
    medium_font->setColor(white);

    cancel_button = makeButton("cancel", "cancel", medium_font, red);
    ok_button = makeButton("ok", "ok", medium_font, red);
    // OK takes the width of Cancel so that the pair looks even.
    ok_button->setWidth(cancel_button->getWidth());

    text_box = new KVTextBox("Test", gcn::Graphics::CENTER);
    text_box->setOpaque(false);
    text_box->setFont(medium_font);
    text_box->setEditable(false);
    text_box->setEnabled(false);

    panel = new gcn::Window("");
    panel->setTitleBarHeight(1);
    panel->setBaseColor(gcn::Color(172, 0, 0, 250));
    panel->add(text_box, 20, 20);
    panel->add(cancel_button, 30, 80);
    panel->add(ok_button, 20, 80);
}

UploadDialog::~UploadDialog()
{
    // The panel must leave its parent before it and its widgets are deleted.
    if (visible)
        detach(panel);
    delete text_box;
    delete cancel_button;
    delete ok_button;
    delete panel;
    delete medium_font;
    delete small_font;
}

void UploadDialog::open()
{
    std::lock_guard<std::recursive_mutex> lock(download_mutex);
    // State 2 alone does not block reopening; the client must also still be running.
    if (visible || (upload_state == 2 && curl && curl->IsRunning()))
        return;
    set_modal(1);
    set_mouse_modal(1);
    // The buttons sit 20 pixels below the text, whatever its height, so setText must come before
    // open.
    const int by = text_box->getY() + text_box->getHeight() + 20;
    cancel_button->setY(by);
    ok_button->setY(by);
    // Two buttons 80 wide need 200. A text 150 wide is narrower, so OK goes to 30 + 80 + 30 = 140
    // and the text to (140 + 80 - 150 + 20) / 2 = 45.
    const int pair = cancel_button->getWidth() + ok_button->getWidth() + 40;
    if (text_box->getWidth() < pair) {
        ok_button->setX(cancel_button->getX() + cancel_button->getWidth() + 30);
        text_box->setX((ok_button->getX() + ok_button->getWidth() - text_box->getWidth() + 20) / 2);
    } else {
        text_box->setX(20);
        // A text 300 wide stays at 20 and OK goes to 20 + 300 - 80 - 10 = 230, just inside its
        // right edge.
        ok_button->setX(text_box->getX() + text_box->getWidth() - ok_button->getWidth() - 10);
    }
    panel->resizeToContent();
    // Adds a right margin equal to the text's left one; the width must be final before the panel
    // is centred.
    panel->setWidth(panel->getWidth() + 20);
    attach(panel, options[OPT_WIDTH].value / 2 - panel->getWidth() / 2,
           options[OPT_HEIGHT].value / 2 - panel->getHeight() / 2);
    // Clears the previous answer, so a reader does not take it for this upload's.
    upload_state = -1;
    error_code = 0;
}

void UploadDialog::close()
{
    if (visible)
        detachModal(panel, true);
}

void UploadDialog::setText(const char *text)
{
    text_box->setText(text ? text : "");
}

// The texts are copied: the caller's may go before OK is pressed.
void UploadDialog::setData(const char *a, const char *b, const char *c, const char *d)
{
    const char *in[4] = {a, b, c, d};
    for (int i = 0; i < 4; i++) {
        // Remembers null apart from an empty string, since data[i] is empty in both cases.
        has_data[i] = in[i] != nullptr;
        data[i] = in[i] ? in[i] : "";
    }
}

int UploadDialog::GetUploadState()
{
    std::lock_guard<std::recursive_mutex> lock(download_mutex);
    return upload_state;
}

int UploadDialog::GetErrorCode()
{
    std::lock_guard<std::recursive_mutex> lock(download_mutex);
    return error_code;
}

void UploadDialog::SetUploadState(int state, int code)
{
    std::lock_guard<std::recursive_mutex> lock(download_mutex);
    // Any other value, even 2, is stored as -1, so only commit can mark an upload as started.
    upload_state = state == 0 || state == 1 ? state : -1;
    error_code = code;
}

void UploadDialog::commit()
{
    {
        // Held across the check, the post and the state change, so an answer arriving through
        // SetUploadState cannot be overwritten by the 2. The block ends before closeDisplay, which
        // runs after this lock is released.
        std::lock_guard<std::recursive_mutex> lock(download_mutex);
        if (!curl) {
            fputs(noClientMessage(), stderr);
            return;
        }
        // A running download is never replaced: the player tries again.
        if (curl->IsRunning()) {
            // Returning here leaves the dialog open with its data, ready for another OK.
            push_chat_message("Upload not started: a download is still running, try again shortly",
                              4);
            return;
        }
        // A refused post still closes the dialog; only the chat message tells the player.
        if (post())
            upload_state = 2;
        else
            push_chat_message("Upload refused: the file is not a replay", 4);
    }
    closeDisplay();
}
void UploadDialog::localizeText()
{
    cancel_button->setCaption(getString(25));
    ok_button->setCaption(getString(26));
}
