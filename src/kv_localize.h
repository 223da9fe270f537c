// Localised texts: one table of captions, labels and messages addressed by
// id, filled with the built-in English texts and replaced row by row from
// language files (data/language/<language>.txt).
#pragma once

#include <string>

// One row of a text table; row n has id n.
struct localize_t {
    int id;
    std::string key;  // the row's name in language files
    std::string text; // UTF-8, in display order
};

// Rows 0..243 hold texts; row 244 has an empty key and text and closes
// the table.
const int LOCALIZE_ROWS = 245;
const int LOCALIZE_TEXTS = LOCALIZE_ROWS - 1;

// The texts in use.
extern localize_t localize[LOCALIZE_ROWS];
// The built-in English texts; never changed.
extern localize_t default_local[LOCALIZE_ROWS];

// The current text of row id: a pointer into the table, valid until the
// next language change. An id outside 0..244 gives the empty text.
const char *getText(int id);
// A copy of the current text of row id.
std::string getString(int id);

// The language setting names a file of data/language/ and nothing else:
// "data/language/" and one file name that passes the shared path check.
bool language_file_allowed(const char *path);

class Localize
{
  public:
    Localize();
    ~Localize();

    // Reads a language file into the table: 0 when read, 1 when it cannot
    // be opened. Call defaultLocale first; open resets nothing.
    int open(const char *path);
    // Replaces the text of the row named key by text in display order
    // (at most 255 bytes): 1, or 0 when no row has that key.
    int setKey(const std::string &key, const std::string &text);
    // The row among 0..243 whose key is key, or null.
    localize_t *getLocalize(const std::string &key);
    // Back to the built-in English texts, font type 0, no file.
    void defaultLocale();

    // The loaded file's path; empty for the built-in English.
    const char *getFilename() const { return filename; }
    // The language's short name (the file name without folder and
    // extension); empty for the built-in English.
    const char *getLocale() const { return localename; }
    // Which font the texts need: 0 the default font, 1 a font with more
    // characters, 2 kana and CJK punctuation, 3 CJK ideographs and above.
    int getFontType() const { return fonttype; }

  private:
    void updateFontType(const std::string &text);

    char filename[256];
    char localename[256];
    int fonttype;
};

// The one instance, created by the main loop before the settings load.
extern Localize *localization;
