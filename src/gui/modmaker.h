// The in-game world editor (display 35). It edits the world in use and,
// after every change, writes the working copy data/mod/modmaker.kvm and
// loads it back into a fresh local match, so the world on screen is always
// the one being edited. Pages: Objects, Joint Objects and Rules; Test
// plays the edited world, Edit returns to it, Export and Import save and
// load worlds under data/mod/.
#pragma once

#include <guichan/actionlistener.hpp>
#include <guichan/focuslistener.hpp>
#include <guichan/keylistener.hpp>
#include <guichan/mouselistener.hpp>
#include <guichan/widgets/button.hpp>
#include <guichan/widgets/checkbox.hpp>
#include <guichan/widgets/container.hpp>
#include <guichan/widgets/label.hpp>
#include <guichan/widgets/radiobutton.hpp>
#include <guichan/widgets/scrollarea.hpp>
#include <guichan/widgets/slider.hpp>
#include <guichan/widgets/textbox.hpp>
#include <guichan/widgets/tabbedarea.hpp>
#include <guichan/widgets/textfield.hpp>
#include <guichan/widgets/window.hpp>

#include <string>
#include <vector>

#include "gui/gcnx/textfield.hpp"
#include "gui/gcnx/textinput.hpp"
#include "struct.h"
#include "noncopyable.h"

// A declaration is enough for these two because the header only holds or passes pointers to them.
// The clipboard, by contrast, holds an envObj_data_t by value, which needs the full type from an
// include. Holding a game_rules_t by value here would need the same.
class Explorer;
struct game_rules_t;

// The editor's catcher of the mouse and the keys over the 3D view: as
// large as the screen, behind the window, drawing nothing; typed text has
// no place in it.
class ViewPad : public gcn::Widget
{
  public:
    // Guichan widgets start out not focusable, and key events go to the widget that has the focus.
    // Without this call the pad could still receive the mouse, but it could never take the focus
    // and so would get no keys.
    ViewPad() { setFocusable(true); }
    // gcn::Widget declares draw as pure virtual, so an override is required before a ViewPad can
    // be created. The empty body leaves the 3D scene underneath visible.
    void draw(gcn::Graphics *) override {}
};

// These values index pages[] and tabs[], which are both sized by MM_NUM_PAGES, so valid pages run
// from 0 to 10. The numbers are written out by hand: a new page takes 11 and the count must then
// become 12, or the new index falls one past the end of both arrays.
enum {
    MM_PAGE_OBJECTS = 0,
    MM_PAGE_JOINT_OBJECTS = 1,
    MM_PAGE_RULES = 2,
    MM_PAGE_ADV = 3,
    MM_PAGE_BODY = 4,
    MM_PAGE_JOINT = 5,
    MM_PAGE_BODY2 = 6,
    MM_PAGE_MISC = 7,
    MM_PAGE_CONSOLE = 8,
    MM_PAGE_BODY_SCORE = 9,
    MM_PAGE_JOINT_SCORE = 10,
    MM_NUM_PAGES = 11,
};

// The highest object (0-based) that may move; later ones are static.
const int MM_LAST_DYNAMIC_OBJECT = 16;

// One object serves as the listener for every kind of event the editor takes, so a handler may
// have to tell pages apart by the event's source. It holds its widgets as raw pointers, and a copy
// would share them with the original; the NonCopyable base rules that out.
class ModMaker : public gcn::ActionListener,
                 public gcn::KeyListener,
                 public gcn::FocusListener,
                 public gcn::MouseListener,
                 public gcn::TextListener,
                 private NonCopyable
{
  public:
    ModMaker(gcn::Container *top, Explorer *explorer);
    ~ModMaker() override;

    void open();
    void close();
    bool isVisible();
    // Does nothing, so calling it leaves every caption as it was built.
    void localizeText() {}
    void update();
    bool isTesting() { return testing; }

    // The world's name without its first ".kvm"; one static buffer.
    const char *getModName();
    void initDefaultEnvironment();
    void refreshWorld();
    void refreshWorldFast();

    void action(const gcn::ActionEvent &event) override;
    void keyPressed(gcn::KeyEvent &event) override;
    void keyReleased(gcn::KeyEvent &event) override;
    void focusGained(const gcn::Event &event) override;
    void focusLost(const gcn::Event &event) override;
    // Guichan reports the two wheel directions through separate callbacks, while the wheel
    // handlers of the pages take the direction as an int argument. The two meet in wheel(), whose
    // second argument carries the direction.
    void mouseWheelMovedUp(gcn::MouseEvent &event) override;
    void mouseWheelMovedDown(gcn::MouseEvent &event) override;
    void textPressed(gcn::TextEvent &event) override;
    void mousePressed(gcn::MouseEvent &event) override;
    void mouseDragged(gcn::MouseEvent &event) override;
    void mouseReleased(gcn::MouseEvent &event) override;

    // Picking along a ray from P through Q at window point (x, y); true
    // when something was picked. The drag of the picked item by a mouse
    // offset in pixels from the press.
    bool pickRay(const double *P, const double *Q, int x, int y);
    // The offset counts from the press, not from the previous drag event, so successive calls must
    // not be summed. With a press at (100, 80), a pointer at (130, 70) gives (30, -10); moving on
    // to (140, 70) gives (40, -10), not (10, 0).
    void dragBy(int mx, int my);
    void addObjectAt(double x, double y, double z);

    // Import through the shared picker.
    void openExplorer(int kind, const char *caption, const char *folder, const char *extension);
    void explorerAction(const gcn::ActionEvent &event);
    void explorerKeyPressed(gcn::KeyEvent &event);
    void commit();
    void exportWorld();
    void startTest();
    void startEdit();

    // Objects page.
    void resetObj();
    void getObjectValues(int index);
    void setObjectParam(int id, float value, int ivalue);
    // The destination comes first, as in memcpy. With two non-const objects, swapped arguments
    // still compile and overwrite the source.
    void copyObj(envObj_data_t *to, const envObj_data_t *from);
    void objAction(const gcn::ActionEvent &event);
    void objFocusGained(const gcn::Event &event);
    void objFocusLost(const gcn::Event &event);
    void objKeyReleased(const gcn::KeyEvent &event);
    void objWheel(gcn::MouseEvent &event, int direction);

    // Joint Objects page.
    void getJointObjectValues(int index);
    // False when the value is refused (a high stop below the low stop).
    bool setJointObjectParam(int id, float value);
    void jntObjAction(const gcn::ActionEvent &event);
    void jntObjFocusGained(const gcn::Event &event);
    void jntObjFocusLost(const gcn::Event &event);
    void jntObjKeyReleased(const gcn::KeyEvent &event);
    void jntobjWheel(gcn::MouseEvent &event, int direction);

    // Adv page.
    void setAdvParam(int param, float value, int ivalue);
    void advAction(const gcn::ActionEvent &event);
    void advFocusGained(const gcn::Event &event);
    void advFocusLost(const gcn::Event &event);
    void advKeyReleased(const gcn::KeyEvent &event);
    void advWheel(gcn::MouseEvent &event, int direction);

    // Rules page and the rule sync.
    void initGamerules();
    void refreshGamerule();
    // Static, so it reads no editor state and works on any two rule sets. The destination comes
    // first, as in copyObj.
    static void copyGamerules(game_rules_t *dst, const game_rules_t *src);
    void rulesFocusGained(const gcn::Event &event);
    void rulesCommit(const gcn::Event &event, bool full);

    // Body, Body II and Joint pages: one body part or joint of the chosen
    // player ("You" or "Uke").
    int chosenPlayer();
    float heightOffset();
    void getBodyValues(int body);
    void setBodyParam(int param, float value, int intValue);
    // False when the value is refused (the field goes back).
    bool setBadvParam(int param, float value, int intValue);
    void getJointValues(int joint);
    bool setJointParam(int param, float value, int intValue);
    void bodyWheel(gcn::MouseEvent &event, int direction);
    void badvWheel(gcn::MouseEvent &event, int direction);
    void jointWheel(gcn::MouseEvent &event, int direction);
    void figureAction(const gcn::ActionEvent &event);
    // Here the source comes first, the reverse of copyObj and copyGamerules. Both arguments are
    // plain ints, so the compiler can't catch a swapped pair.
    void copyPlayer(int from, int to);

    // Misc, Console and score pages.
    bool miscAction(const gcn::ActionEvent &event);
    void scoreAction(const gcn::ActionEvent &event);
    // Takes a double because that is what gcn::Slider::getValue returns.
    void setTranslucency(double value);
    void showScores();
    void showConsole();
    void offsetUke();
    void offsetYou();
    // Source first, as in copyPlayer, with two ints that can be swapped unnoticed.
    void copyFigurePlace(int from, int to, float sign);

    // For tests and the dispatch.
    gcn::Window *getWindow() { return window; }
    // This getter and the other indexed ones read their arrays directly with no range check, so
    // the caller must stay within the declared size: 0 to 2 here, 0 to 18 for getObjParam, 0 to 10
    // for getPage. The returned pointers refer to the editor's own widgets and are not the
    // caller's to delete.
    gcn::TabbedArea *getTabbedArea(int i) { return tabbedAreas[i]; }
    gcn::Container *getPage(int i) { return pages[i]; }
    gcn::TextField *getModNameField() { return modNameField; }
    gcn::Button *getButton(const char *caption);
    gcn::TextField *getObjectField() { return objectField; }
    gcn::TextField *getObjParam(int i) { return objParams[i]; }
    gcn::CheckBox *getObjEnable() { return objEnableBox; }
    gcn::CheckBox *getObjVisible() { return objVisibleBox; }
    gcn::CheckBox *getTriggerBox() { return triggerBox; }
    gcn::RadioButton *getShapeRadio(int i) { return shapeRadios[i]; }
    gcn::RadioButton *getTriggerIdRadio(int i) { return trigIdRadios[i]; }
    gcn::CheckBox *getTriggerMaskBox(int i) { return trigMaskBoxes[i]; }
    gcn::RadioButton *getTriggerActRadio(int i) { return trigActRadios[i]; }
    gcn::Button *getCopyButton(int i) { return copyButtons[i]; }
    gcn::Button *getJointButton(int i) { return jointButtons[i]; }
    gcn::CheckBox *getJointEnable() { return jointEnableBox; }
    gcn::CheckBox *getJointVisible() { return jointVisibleBox; }
    gcn::CheckBox *getConnectedBox(int i) { return connectedBoxes[i]; }
    gcn::TextField *getJointParam(int i) { return jointParams[i]; }
    gcn::TextField *getRuleField(int i) { return ruleFields[i]; }
    gcn::CheckBox *getRuleBox(int i) { return ruleBoxes[i]; }
    gcn::RadioButton *getDojoRadio(int i) { return dojoTypeRadios[i]; }
    gcn::RadioButton *getRuleRadio(int i) { return ruleRadios[i]; }
    gcn::TextField *getBodyField(int i) { return bodyFields[i]; }
    gcn::TextField *getBadvField(int i) { return badvFields[i]; }
    gcn::TextField *getJointField(int i) { return jointFields[i]; }
    gcn::Button *getBodyButton(int i) { return bodyButtons[i]; }
    gcn::RadioButton *getBodyRadio(int i) { return bodyRadios[i]; }
    gcn::RadioButton *getJointRadio(int i) { return jointRadios[i]; }
    gcn::CheckBox *getBodyFlagBox(int i) { return bodyFlagBoxes[i]; }
    gcn::CheckBox *getBodyTriggerBox() { return bodyTriggerBox; }
    gcn::RadioButton *getBodyIdRadio(int i) { return bodyIdRadios[i]; }
    gcn::CheckBox *getBodyMaskBox(int i) { return bodyMaskBoxes[i]; }
    gcn::RadioButton *getBodyActionRadio(int i) { return bodyActionRadios[i]; }
    gcn::CheckBox *getJointTriggerBox() { return jointTriggerBox; }
    gcn::RadioButton *getJointIdRadio(int i) { return jointIdRadios[i]; }
    gcn::CheckBox *getJointMaskBox(int i) { return jointMaskBoxes[i]; }
    gcn::RadioButton *getJointActionRadio(int i) { return jointActionRadios[i]; }
    gcn::Widget *getViewField() { return viewField; }
    gcn::TextField *getAdvObjectField() { return advObjectField; }
    gcn::TextField *getAdvField(int i) { return advFields[i]; }
    gcn::CheckBox *getAdvFlagBox(int i) { return advFlagBoxes[i]; }
    gcn::RadioButton *getAdvPlayerRadio(int i) { return advPlayerRadios[i]; }
    gcn::Button *getUpgradeButton() { return upgradeButton; }
    gcn::CheckBox *getWireframeBox() { return wireframeBox; }
    gcn::Slider *getTranslucencySlider() { return translucencySlider; }
    gcn::CheckBox *getUseWorldModelBox() { return useWorldModelBox; }
    gcn::TextField *getMessageField() { return messageField; }
    gcn::TextBox *getConsoleBox() { return consoleBox; }
    gcn::ScrollArea *getConsoleArea() { return consoleArea; }
    gcn::Button *getBodyPointButton(int i) { return bodyPointButtons[i]; }
    gcn::RadioButton *getJointPointRadio(int i) { return jointPointRadios[i]; }
    gcn::TextField *getBodyScoreField(int i) { return bodyScoreFields[i]; }
    gcn::TextField *getJointScoreField(int i) { return jointScoreFields[i]; }
    gcn::CheckBox *getBodyScoreOnceBox() { return bodyScoreOnceBox; }
    gcn::CheckBox *getJointScoreOnceBox() { return jointScoreOnceBox; }
    int getCurrentBody() const { return currentBody; }
    int getCurrentJoint() const { return currentJoint; }
    int getCurrentObject() const { return currentObject; }
    int getCurrentObjectJoint() const { return currentObjectJoint; }
    // Returns a reference to the live clipboard, not a snapshot, so a later copy into it shows
    // through. Copy the value to compare before and after.
    const envObj_data_t &getClipboard() const { return objectClipboard; }

  private:
    void createEnvObjMenu();
    void createJointEnvObjMenu();
    void createGameruleMenu();
    void createBodyModMenu();
    void createBodyAdvMenu();
    void createJointModMenu();
    void placeFigureWidgets();
    // Bundles the places where a set of trigger widgets is stored, so that one builder can fill
    // different members. For the Joint page that would be &jointTriggerBox, jointIdRadios,
    // jointMaskBoxes and jointActionRadios. No lengths travel with the pointers; the matching
    // arrays in this class hold four entries each.
    struct TriggerWidgets {
        // The address of a single pointer member, not an array: only box[0] may be written.
        gcn::CheckBox **box;
        // Guichan keys radio groups by name across the whole GUI, not by container. Each page's
        // ids therefore need a group name of their own, or a choice on the Joint page would clear
        // the one on Body II.
        gcn::RadioButton **ids;
        // Check boxes belong to no group, so several masks can be on at once, unlike the ids and
        // acts.
        gcn::CheckBox **masks;
        // Needs a different group name from ids, or picking an action would unselect the id.
        gcn::RadioButton **acts;
    };
    // An array parameter is really a pointer, so the 3 in rows[3] is not enforced; the caller must
    // supply three labels, as jointTriggerLabels does.
    int addTriggerWidgets(gcn::Container *pg, int y, int before, int gap, const char *name,
                          const char *prefix, gcn::Label *const rows[3], const TriggerWidgets &t);
    // The bounds of 4 are likewise unenforced. Because colour is only a pointer to the first of
    // four consecutive entries, it can point into the middle of a longer field array.
    int addColourAndSoundRows(gcn::Container *pg, int y, gcn::Label *const labels[4],
                              gcn::TextField *const colour[4], gcn::Label *soundLabel,
                              gcn::TextField *sound);
    bool fromEditorField(gcn::Widget *src);
    void showArea(int area);
    void createAdvanceMenu();
    int advPlayer();
    void showAdvObject();
    void showAdvRules(const game_rules_t *R);
    void takeAdvRules(game_rules_t *C);
    void createMiscMenu();
    void createConsoleTab();
    void fitPages();
    void createPointBodiesMenu();
    void createPointJointsMenu();
    // n has to fit labels, ids and fields alike, since none of them carries a length: at most 3
    // for bodyScoreFields and 4 for jointScoreFields. The check box comes back through once, which
    // takes the address of a member.
    void addScoreFields(gcn::Container *pg, const char *const labels[], const char *const ids[],
                        int n, gcn::TextField *fields[], gcn::CheckBox **once);
    void fitConsole();
    void scoreCommit(gcn::TextField *f);
    bool isScoreField(gcn::Widget *src);
    bool fieldHasFocus();
    void wheel(gcn::MouseEvent &event, int d);
    void figureWheel(gcn::MouseEvent &event, int direction, int kind);
    bool figureCommit(gcn::TextField *f, int kind);
    bool setFigureParam(int kind, int param, float value, int ivalue);
    // Has three results: the field is the return value, while kind and index are passed back
    // through the pointers.
    gcn::TextField *focusedField(int *kind, int *index, const gcn::Event &event);
    void saveCamera();
    void restoreCamera();
    void reload(bool fast);
    void editLook();
    void clearTriggerWidgets();
    void selectObject(int index);
    bool modelExists(const char *model_name);
    int selectedTab(int area);
    gcn::Label *newLabel(const char *text);
    gcn::TextField *newField(const std::string &text, const char *id, const std::string &action,
                             bool wheel);
    // Lists a new widget in owned and hands back the same pointer with its own type, so creating,
    // listing and storing fit in one expression, as in objectField = own(new gcn::TextField()). T
    // must derive from gcn::Widget.
    template <class T> T *own(T *w)
    {
        // There is no check for duplicates or null. Passing the same widget twice lists it twice,
        // and deleting every entry would then delete it twice.
        owned.push_back(w);
        return w;
    }

    gcn::Container *topContainer;
    Explorer *explorer;
    gcn::Window *window;
    // The eleven pages are spread over these areas, and tab positions inside an area start again
    // at 0. A position from selectedTab is therefore not in general an MM_PAGE_ value.
    gcn::TabbedArea *tabbedAreas[3];
    gcn::Container *pages[MM_NUM_PAGES];
    gcn::Tab *tabs[MM_NUM_PAGES];
    gcn::TextField *modNameField;
    gcn::Button *importButton, *exportButton, *testButton, *editButton, *nextPageButton;
    ViewPad *viewField;
    // Guichan containers do not delete the widgets added to them, so the widgets passed through
    // own() are tracked here.
    std::vector<gcn::Widget *> owned;

    bool visible;
    // Holds at most 255 characters plus the terminating null; a longer name has to be cut before
    // it is stored.
    char modName[256];
    int savedDisplay;
    int currentObject, currentObjectJoint, currentBody, currentJoint;
    int page;
    float wheelStep;
    // Room for one view only: a second save before a restore replaces the first.
    struct {
        float lookat[3], lookfrom[3], angle[3];
        float hyp, height_offset, height;
    } savedCamera;
    char explorerExtension[256];
    gcn::Widget *explorerTarget;
    bool explorerListenersPending;
    bool explorerAttached;
    bool testing;
    char focusText[256];
    bool modelWarned;

    // Objects page.
    envObj_data_t objectClipboard;
    gcn::TextField *objectField;
    gcn::CheckBox *objEnableBox;
    gcn::TextField *objParams[19];
    gcn::RadioButton *shapeRadios[3];
    gcn::CheckBox *objVisibleBox;
    gcn::CheckBox *triggerBox;
    gcn::RadioButton *trigIdRadios[4];
    gcn::CheckBox *trigMaskBoxes[4];
    gcn::RadioButton *trigActRadios[4];
    gcn::Button *copyButtons[3];

    // Joint Objects page.
    gcn::Button *jointButtons[16];
    gcn::CheckBox *jointEnableBox;
    gcn::CheckBox *connectedBoxes[16];
    gcn::TextField *jointParams[10];
    gcn::CheckBox *jointVisibleBox;
    int connectedObjectA, connectedObjectB;

    // Rules page.
    gcn::Label *ruleLabels[17];
    gcn::TextField *ruleFields[11];
    gcn::CheckBox *ruleBoxes[5];
    gcn::RadioButton *dojoTypeRadios[2];
    gcn::RadioButton *ruleRadios[5];

    // Body page.
    gcn::Button *bodyButtons[21];
    gcn::RadioButton *bodyRadios[5];
    gcn::Label *bodyLabels[23];
    gcn::TextField *bodyFields[17];
    // Body II page.
    gcn::CheckBox *bodyFlagBoxes[5];
    gcn::CheckBox *bodyTriggerBox;
    gcn::Label *badvLabels[4];
    gcn::RadioButton *bodyIdRadios[4];
    gcn::CheckBox *bodyMaskBoxes[4];
    gcn::RadioButton *bodyActionRadios[4];
    gcn::Label *badvColorLabels[4];
    gcn::TextField *badvFields[8];
    gcn::Label *gripLabels[4];
    // Joint page.
    gcn::RadioButton *jointRadios[20];
    gcn::Label *jointLabels[16];
    gcn::TextField *jointFields[17];
    gcn::CheckBox *jointTriggerBox;
    gcn::Label *jointTriggerLabels[3];
    gcn::RadioButton *jointIdRadios[4];
    gcn::CheckBox *jointMaskBoxes[4];
    gcn::RadioButton *jointActionRadios[4];
    gcn::Label *jointColorLabels[4];
    gcn::Label *jointSoundLabel;

    // Picking and dragging.
    int pressX = 0, pressY = 0;
    // -1 means nothing is picked. Zero can't serve for that, because indexes start at 0 and 0 is a
    // real object.
    int pickedPlayer = -1, pickedObject = -1, pickedObjectJoint = -1;
    bool selectionChanged = false;
    int clickCount = 0;
    // Being unsigned, a difference from a newer tick count stays right when a 32-bit counter
    // wraps: a release at 4294967290 followed by one at 10 gives 16.
    unsigned lastReleaseTicks = 0;

    // Adv page.
    gcn::Label *advLabels[25];
    gcn::TextField *advObjectField;
    gcn::TextField *advFields[19];
    gcn::CheckBox *advFlagBoxes[4];
    gcn::Button *advModelButton;
    gcn::RadioButton *advPlayerRadios[2];
    gcn::Button *upgradeButton;

    // Misc, Console and score pages.
    gcn::CheckBox *wireframeBox;
    gcn::Slider *translucencySlider;
    gcn::CheckBox *useWorldModelBox;
    gcn::Button *worldModelButton, *worldShaderButton;
    gcn::TextField *messageField;
    gcn::TextBox *consoleBox;
    // The scroll position belongs to this area, while the text belongs to consoleBox inside it.
    // New text can change the height of the box, and so how far the area can scroll.
    gcn::ScrollArea *consoleArea;
    gcn::Button *bodyPointButtons[21];
    gcn::TextField *bodyScoreFields[3];
    gcn::CheckBox *bodyScoreOnceBox;
    gcn::RadioButton *jointPointRadios[20];
    gcn::TextField *jointScoreFields[4];
    gcn::CheckBox *jointScoreOnceBox;
};
